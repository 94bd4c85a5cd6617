/*
 * Appends bytes to a file and reports success only when every stage has worked: folder, open,
 * write, flush, disk sync and, for a new file, a sync of its folder.
 */
#include "platform/ArquivoDuravel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kapro {

namespace {

bool paraODisco(int descritor) {
#ifdef _WIN32
    return _commit(descritor) == 0;
#else
    return ::fsync(descritor) == 0;
#endif
}

// A new file's name is durable only once its folder is (not needed, nor possible, on Windows).
bool pastaParaODisco(const QString& pasta) {
#ifdef _WIN32
    Q_UNUSED(pasta);
    return true;
#else
    const int descritor = ::open(QFile::encodeName(pasta).constData(), O_RDONLY | O_DIRECTORY);
    if (descritor < 0)
        return false;
    const bool ok = ::fsync(descritor) == 0;
    ::close(descritor);
    return ok;
#endif
}

} // namespace

bool acrescentarDuravel(const QString& caminho, const QByteArray& dados) {
    const QFileInfo info(caminho);
    // Taken before the open below, which creates the file; asked later, a new file would look old
    // and its folder would not be synced.
    const bool novo = !info.exists();
    if (novo && !QDir().mkpath(info.absolutePath()))
        return false;
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    // flush() comes before the sync because fsync cannot see bytes still in Qt's buffer.
    if (arquivo.write(dados) != dados.size() || !arquivo.flush() || !paraODisco(arquivo.handle()))
        return false;
    return !novo || pastaParaODisco(info.absolutePath());
}

} // namespace kapro
