/*
 * Reads a whole file through Qt as UTF-8 text and turns a failed open into an exception.
 */
#include "platform/Resources.h"

#include <QFile>
#include <stdexcept>

namespace kapro {

QString resourceText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Recurso não encontrado: %1").arg(path).toStdString());
    return QString::fromUtf8(f.readAll());
}

} // namespace kapro
