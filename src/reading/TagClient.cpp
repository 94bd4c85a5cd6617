/*
 * Turns operations on tags into calls through function pointers looked up in a library loaded at
 * run time. load() hands out one shared client per library file, so users of the same file also
 * share its mutex. Connections, groups and items are plain integers passed straight through, with
 * no bookkeeping here. Each operation takes the lock, checks its pointer through entry() and makes
 * one library call; tag values cross the boundary in a KaproTagVariant.
 */
#include "reading/TagClient.h"

#include "platform/DynamicLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <cstring>
#include <map>
#include <memory>

namespace kapro {

namespace {

#ifdef _WIN32
// Entry points are exported with their stdcall decoration: name, '@', bytes of arguments.
const std::map<QByteArray, int> kArgumentBytes = {
    {"_ConnectOPC", 12},    {"_AddOPCGroup", 16},   {"_AddOPCItem", 12},
    {"_WriteOPCItem", 20},  {"_ReadOPCItem", 24},   {"_ConvertFileTimeToVBDate", 8},
    {"_RemoveOPCItem", 12}, {"_RemoveOPCGroup", 8}, {"_DisconnectOPC", 4}};
// The number is the total size of the arguments in a 32-bit build and has to follow the signatures
// in TagClientAbi.h: six 4-byte arguments make _ReadOPCItem@24, one 64-bit argument makes
// _ConvertFileTimeToVBDate@8. A name without a row in the table makes at() throw
// std::out_of_range.
QByteArray exportName(const char* name) {
    return QByteArray(name) + '@' + QByteArray::number(kArgumentBytes.at(name));
}
#else
QByteArray exportName(const char* name) {
    return QByteArray(name);
}
#endif

// The cast is unchecked: Fn must match the exported function's real signature and calling
// convention.
template <class Fn> Fn resolve(void* library, const char* name) {
    return reinterpret_cast<Fn>(resolveSymbol(library, exportName(name).constData()));
}

} // namespace

QByteArray tagText(const QString& text) {
    QByteArray out;
    const QString cut = text.left(100);
    out.reserve(cut.size());
    // Dropping the high byte keeps Latin-1 characters intact (U+00E3 becomes E3) but changes
    // others (U+20AC becomes AC).
    for (QChar c : cut)
        out.append(static_cast<char>(c.unicode() & 0xFF));
    return out;
}

QString TagClient::libraryPath(const QString& folder) {
    return QDir(folder).filePath(sharedLibraryFileName(QStringLiteral("WTClient")));
}

TagClient& TagClient::load(const QString& folder) {
    // Loaded once per process and never unloaded while the module is loaded.
    static std::mutex loadLock;
    static std::map<QString, std::unique_ptr<TagClient>> loaded;
    const QString path = libraryPath(folder);
    if (!QFileInfo::exists(path))
        throw TagClientError(QStringLiteral("Ocorreu uma falha na carga da biblioteca dinâmica \"%1\"!")
                                 .arg(QFileInfo(path).fileName())
                                 .toStdString());
    std::lock_guard guard(loadLock);
    // Keyed by canonical path, so different spellings of one folder reach the same client. When
    // loading fails the new slot stays null, and the next call tries again.
    auto& client = loaded[QFileInfo(path).canonicalFilePath()];
    if (!client) {
        QString error;
        void* library = loadSharedLibrary(path, &error);
        if (!library)
            throw TagClientError(error.toStdString());
        client.reset(new TagClient(library));
    }
    return *client;
}

// A pointer that is missing stays null until entry() meets it, so a library lacking one function
// can still serve the others.
TagClient::TagClient(void* library)
    : m_connect(resolve<ConnectOPCFn>(library, "_ConnectOPC")),
      m_addGroup(resolve<AddOPCGroupFn>(library, "_AddOPCGroup")),
      m_addItem(resolve<AddOPCItemFn>(library, "_AddOPCItem")),
      m_write(resolve<WriteOPCItemFn>(library, "_WriteOPCItem")),
      m_read(resolve<ReadOPCItemFn>(library, "_ReadOPCItem")),
      m_convert(resolve<ConvertFileTimeToVBDateFn>(library, "_ConvertFileTimeToVBDate")),
      m_removeItem(resolve<RemoveOPCItemFn>(library, "_RemoveOPCItem")),
      m_removeGroup(resolve<RemoveOPCGroupFn>(library, "_RemoveOPCGroup")),
      m_disconnect(resolve<DisconnectOPCFn>(library, "_DisconnectOPC")) {}

// The operations call this with m_lock held; a throw unwinds through their lock_guard and releases
// the mutex.
template <class Fn> Fn TagClient::entry(Fn fn, const char* name) const {
    if (!fn)
        throw TagClientError(QStringLiteral("Função %1 não encontrada na biblioteca de tags")
                                 .arg(QLatin1String(name))
                                 .toStdString());
    return fn;
}

std::int32_t TagClient::connect(const QByteArray& machine, const QByteArray& server, std::int32_t buffering) {
    std::lock_guard guard(m_lock);
    return entry(m_connect, "_ConnectOPC")(machine.constData(), server.constData(), buffering);
}

std::int32_t TagClient::addGroup(std::int32_t connection, const QByteArray& group, std::int32_t* rate,
                                 float* deadband) {
    std::lock_guard guard(m_lock);
    return entry(m_addGroup, "_AddOPCGroup")(connection, group.constData(), rate, deadband);
}

std::int32_t TagClient::addItem(std::int32_t connection, std::int32_t group, const QByteArray& item) {
    std::lock_guard guard(m_lock);
    return entry(m_addItem, "_AddOPCItem")(connection, group, item.constData());
}

void TagClient::write(std::int32_t connection, std::int32_t group, std::int32_t item, const QString& value) {
    KaproTagVariant v{};
    v.kind = 2;
    // At most 255 bytes are copied into the zeroed 256-byte buffer, so a terminator always follows
    // the text.
    const QByteArray text = value.toUtf8().left(sizeof v.text - 1);
    std::memcpy(v.text, text.constData(), static_cast<size_t>(text.size()));
    std::lock_guard guard(m_lock);
    entry(m_write, "_WriteOPCItem")(connection, group, item, &v, 0);
}

QString TagClient::read(std::int32_t connection, std::int32_t group, std::int32_t item,
                        std::int64_t* fileTime, std::int32_t* quality) {
    KaproTagVariant v{};
    std::int32_t result = 0;
    {
        // The lock covers only the library call; v is local, so decoding it needs no protection.
        std::lock_guard guard(m_lock);
        result = entry(m_read, "_ReadOPCItem")(connection, group, item, &v, fileTime, quality);
    }
    if (result != 0)
        throw TagClientError("falha na leitura da tag");
    // Gives fromUtf8 an end inside the buffer even if the library filled all 256 bytes.
    v.text[sizeof v.text - 1] = '\0';
    switch (v.kind) {
    case 1:
        return QString::number(v.integer);
    case 2:
        return QString::fromUtf8(v.text);
    // Kind 0 and unknown kinds come back as a null string rather than an error.
    default:
        return QString();
    }
}

double TagClient::convertFileTime(std::int64_t fileTime) {
    std::lock_guard guard(m_lock);
    return entry(m_convert, "_ConvertFileTimeToVBDate")(fileTime);
}

void TagClient::removeItem(std::int32_t connection, std::int32_t group, std::int32_t item) {
    std::lock_guard guard(m_lock);
    entry(m_removeItem, "_RemoveOPCItem")(connection, group, item);
}

void TagClient::removeGroup(std::int32_t connection, std::int32_t group) {
    std::lock_guard guard(m_lock);
    entry(m_removeGroup, "_RemoveOPCGroup")(connection, group);
}

void TagClient::disconnect(std::int32_t connection) {
    std::lock_guard guard(m_lock);
    entry(m_disconnect, "_DisconnectOPC")(connection);
}

} // namespace kapro
