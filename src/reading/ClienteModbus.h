#pragma once
// The PLC tag client of a conveyor that speaks Modbus TCP (libmodbus). The PLC parameter row names
// the protocol "MODBUS"; its server is "HOST:PORT" (":502" when left out) or "HOST:PORT/UNIT" (unit 1
// by default), and its tags are holding-register addresses, 0-based: the identifier and the
// acknowledgement one register each, the reading 32 registers from the address given, one character
// code each (NAME[i] is register NAME + i). A register holding 0 reads as a tag without value.
// Process-wide, like the tag library; every call is serialised by one lock.
#include "reading/ClienteTags.h"

#include <map>
#include <memory>
#include <mutex>

namespace kapro {

class ClienteModbus final : public ClienteTags {
public:
    static ClienteModbus& instancia();

    std::int32_t connect(const QByteArray& machine, const QByteArray& server,
                         std::int32_t buffering) override;
    std::int32_t addGroup(std::int32_t connection, const QByteArray& group, std::int32_t* rate,
                          float* deadband) override;
    std::int32_t addItem(std::int32_t connection, std::int32_t group, const QByteArray& item) override;
    void write(std::int32_t connection, std::int32_t group, std::int32_t item, const QString& value) override;
    QString read(std::int32_t connection, std::int32_t group, std::int32_t item, std::int64_t* fileTime,
                 std::int32_t* quality) override;
    void removeItem(std::int32_t connection, std::int32_t group, std::int32_t item) override;
    void removeGroup(std::int32_t connection, std::int32_t group) override;
    void disconnect(std::int32_t connection) override;

    // The register of a tag name ("100", "0[7]" is 7); throws TagClientError for any other text.
    static int registrador(const QByteArray& item);

private:
    ClienteModbus() = default;
    struct Conexao;
    Conexao& conexao(std::int32_t connection); // throws TagClientError for an unknown handle

    std::mutex m_lock; // guards every member and every call on a connection
    std::map<std::int32_t, std::unique_ptr<Conexao>> m_conexoes;
    std::map<std::int32_t, int> m_itens; // item handle -> register
    std::int32_t m_proximo = 1;          // next connection or item handle
};

} // namespace kapro
