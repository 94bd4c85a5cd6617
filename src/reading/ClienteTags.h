#pragma once
// What the PLC exchange of a conveyor line needs of its tag client: connect to a server, name the
// items (tags) once, read and write their values as text, release them. Two clients stand behind
// it: the run-time loaded OPC tag library (TagClient) and a Modbus TCP connection (ClienteModbus),
// so the acknowledgement protocol and its error codes live once, in the reading thread.
// Implementations serialise their own calls; every call may come from the UI or the reading thread.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <stdexcept>

namespace kapro {

// A call the client could not make (no such entry point, a failed read or write).
class TagClientError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ClienteTags {
public:
    virtual ~ClienteTags() = default;
    // A connection handle, or -1 when the server could not be reached.
    virtual std::int32_t connect(const QByteArray& machine, const QByteArray& server,
                                 std::int32_t buffering) = 0;
    virtual std::int32_t addGroup(std::int32_t connection, const QByteArray& group, std::int32_t* rate,
                                  float* deadband) = 0;
    virtual std::int32_t addItem(std::int32_t connection, std::int32_t group, const QByteArray& item) = 0;
    virtual void write(std::int32_t connection, std::int32_t group, std::int32_t item,
                       const QString& value) = 0;
    // The value as text (an integer as its decimal text; empty for a tag without value).
    virtual QString read(std::int32_t connection, std::int32_t group, std::int32_t item,
                         std::int64_t* fileTime, std::int32_t* quality) = 0;
    virtual void removeItem(std::int32_t connection, std::int32_t group, std::int32_t item) = 0;
    virtual void removeGroup(std::int32_t connection, std::int32_t group) = 0;
    virtual void disconnect(std::int32_t connection) = 0;
};

} // namespace kapro
