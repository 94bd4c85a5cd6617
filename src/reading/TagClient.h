#pragma once
// The PLC tag client: the entry points of the run-time loaded tag library, each call serialised
// by one process-wide lock (the library is not re-entrant, and the UI thread writes the
// acknowledgement tag while the reading thread reads). An entry point that did not resolve makes
// its operation fail with TagClientError.
#include "reading/ClienteTags.h"
#include "reading/TagClientAbi.h"

#include <QByteArray>
#include <QString>
#include <mutex>

namespace kapro {

// Text buffer of the library: at most 100 single-byte characters, each UTF-16 unit as its low byte.
QByteArray tagText(const QString& text);

class TagClient final : public ClienteTags {
public:
    // The library's file in the host program's folder ("WTClient.DLL" on Windows, "WTClient.so" elsewhere).
    static QString libraryPath(const QString& folder);
    // Loads the library (kept loaded for the life of the process) and resolves its entry points.
    // Fails with "Ocorreu uma falha na carga da biblioteca dinâmica "<file>"!" when the file is
    // missing, and with the system's message when loading fails.
    static TagClient& load(const QString& folder);

    std::int32_t connect(const QByteArray& machine, const QByteArray& server,
                         std::int32_t buffering) override;
    std::int32_t addGroup(std::int32_t connection, const QByteArray& group, std::int32_t* rate,
                          float* deadband) override;
    std::int32_t addItem(std::int32_t connection, std::int32_t group, const QByteArray& item) override;
    void write(std::int32_t connection, std::int32_t group, std::int32_t item, const QString& value) override;
    // Reads a tag's value as text (an integer value is returned as its decimal text); a read the
    // library reports as failed (non-zero result) throws TagClientError.
    QString read(std::int32_t connection, std::int32_t group, std::int32_t item, std::int64_t* fileTime,
                 std::int32_t* quality) override;
    double convertFileTime(std::int64_t fileTime);
    void removeItem(std::int32_t connection, std::int32_t group, std::int32_t item) override;
    void removeGroup(std::int32_t connection, std::int32_t group) override;
    void disconnect(std::int32_t connection) override;

private:
    explicit TagClient(void* library);
    template <class Fn> Fn entry(Fn fn, const char* name) const;

    std::mutex m_lock; // guards every call into the library
    ConnectOPCFn m_connect;
    AddOPCGroupFn m_addGroup;
    AddOPCItemFn m_addItem;
    WriteOPCItemFn m_write;
    ReadOPCItemFn m_read;
    ConvertFileTimeToVBDateFn m_convert;
    RemoveOPCItemFn m_removeItem;
    RemoveOPCGroupFn m_removeGroup;
    DisconnectOPCFn m_disconnect;
};

} // namespace kapro
