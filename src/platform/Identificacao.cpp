/*
 * Supplies the version fixed at build time and a file's SHA-256, which the hash reads from the
 * open file itself.
 */
#include "platform/Identificacao.h"

#include <QCryptographicHash>
#include <QFile>

namespace kapro {

QString versaoSoftware() {
    return QStringLiteral(KAPRO_VERSION);
}

QString sha256DoArquivo(const QString& caminho) {
    QFile arquivo(caminho);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!arquivo.open(QIODevice::ReadOnly) || !hash.addData(&arquivo))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace kapro
