/*
 * Serves the tag interface over Modbus TCP: connect yields a connection handle, addItem turns a
 * register name into an item handle, and read and write combine the two to reach one holding
 * register. Both kinds of handle come from one counter and live in two maps under one lock, which
 * stays held during the network exchange of a read or write. Built without libmodbus, connect,
 * read and write throw.
 */
#include "reading/ClienteModbus.h"

#include <QRegularExpression>
#include <QString>

#ifdef KAPRO_HAVE_MODBUS
#include <cerrno>
#include <modbus/modbus.h>
#endif

namespace kapro {

namespace {

[[noreturn]] void falhar(const QString& mensagem) {
    throw TagClientError(mensagem.toStdString());
}

} // namespace

#ifdef KAPRO_HAVE_MODBUS

struct ClienteModbus::Conexao {
    modbus_t* contexto = nullptr;
    // Runs when the map entry is erased and also when connect returns early, so no failure path
    // has to release the context itself.
    ~Conexao() {
        modbus_close(contexto);
        modbus_free(contexto);
    }
};

namespace {

QString erroModbus() {
    return QString::fromUtf8(modbus_strerror(errno));
}

} // namespace

std::int32_t ClienteModbus::connect(const QByteArray&, const QByteArray& server, std::int32_t) {
    // Host, optional port, optional unit: "plc1:1502/3" gives port 1502 and unit 3. The host may
    // hold no colon, so an IPv6 address does not match and gives -1.
    static const QRegularExpression forma(QStringLiteral(R"(^\s*([^:/\s]+)(?::(\d+))?(?:/(\d+))?\s*$)"));
    const QRegularExpressionMatch m = forma.match(QString::fromLatin1(server));
    if (!m.hasMatch())
        return -1;
    const int porta = m.captured(2).isEmpty() ? MODBUS_TCP_DEFAULT_PORT : m.captured(2).toInt();
    const int unidade = m.captured(3).isEmpty() ? 1 : m.captured(3).toInt();
    auto c = std::make_unique<Conexao>();
    c->contexto = modbus_new_tcp(m.captured(1).toLatin1().constData(), porta);
    if (!c->contexto)
        return -1;
    // A PLC that restarts or a cable pulled for a moment: the next call reconnects.
    modbus_set_error_recovery(c->contexto, static_cast<modbus_error_recovery_mode>(
                                               MODBUS_ERROR_RECOVERY_LINK | MODBUS_ERROR_RECOVERY_PROTOCOL));
    // One second at most for a response; read and write hold the lock while they wait.
    modbus_set_response_timeout(c->contexto, 1, 0);
    if (modbus_set_slave(c->contexto, unidade) == -1 || modbus_connect(c->contexto) == -1)
        return -1;
    // Locked only now, so that a slow connection attempt does not hold up calls on other
    // connections.
    std::lock_guard guard(m_lock);
    const std::int32_t handle = m_proximo++;
    m_conexoes[handle] = std::move(c);
    return handle;
}

void ClienteModbus::write(std::int32_t connection, std::int32_t, std::int32_t item, const QString& value) {
    bool ok = false;
    const int numero = value.trimmed().toInt(&ok);
    // A register is 16 bits unsigned: "65535" passes, while "-1", "70000" and an empty text throw
    // before anything is sent.
    if (!ok || numero < 0 || numero > 0xFFFF)
        falhar(QStringLiteral("valor \"%1\" não cabe num registrador Modbus").arg(value));
    std::lock_guard guard(m_lock);
    const auto it = m_itens.find(item);
    if (it == m_itens.end())
        falhar(QStringLiteral("item Modbus %1 desconhecido").arg(item));
    // The item supplies only the register. Nothing ties it to the connection it was added for, so
    // the caller must pass the matching pair.
    if (modbus_write_register(conexao(connection).contexto, it->second, numero) == -1)
        falhar(QStringLiteral("escrita no registrador %1: %2").arg(it->second).arg(erroModbus()));
}

QString ClienteModbus::read(std::int32_t connection, std::int32_t, std::int32_t item, std::int64_t* fileTime,
                            std::int32_t* quality) {
    std::lock_guard guard(m_lock);
    const auto it = m_itens.find(item);
    if (it == m_itens.end())
        falhar(QStringLiteral("item Modbus %1 desconhecido").arg(item));
    std::uint16_t valor = 0;
    if (modbus_read_registers(conexao(connection).contexto, it->second, 1, &valor) != 1)
        falhar(QStringLiteral("leitura do registrador %1: %2").arg(it->second).arg(erroModbus()));
    if (fileTime)
        *fileTime = 0;
    if (quality)
        *quality = 192; // good
    return valor == 0 ? QString() : QString::number(valor);
}

#else

// Completes the type, which the map's unique_ptr needs for its destructor even though this build
// makes no connection.
struct ClienteModbus::Conexao {};

std::int32_t ClienteModbus::connect(const QByteArray&, const QByteArray&, std::int32_t) {
    falhar(QStringLiteral("esta compilação não tem Modbus (libmodbus-dev)"));
}

void ClienteModbus::write(std::int32_t, std::int32_t, std::int32_t, const QString&) {
    falhar(QStringLiteral("esta compilação não tem Modbus (libmodbus-dev)"));
}

QString ClienteModbus::read(std::int32_t, std::int32_t, std::int32_t, std::int64_t*, std::int32_t*) {
    falhar(QStringLiteral("esta compilação não tem Modbus (libmodbus-dev)"));
}

#endif

ClienteModbus& ClienteModbus::instancia() {
    static ClienteModbus cliente;
    return cliente;
}

int ClienteModbus::registrador(const QByteArray& item) {
    static const QRegularExpression forma(QStringLiteral(R"(^\s*(\d+)\s*(?:\[(\d+)\])?\s*$)"));
    const QRegularExpressionMatch m = forma.match(QString::fromLatin1(item));
    // Base plus index: "100[5]" gives 105, and a missing index counts as 0. Text that does not
    // match also sums to 0, so hasMatch has to be tested as well.
    const int r = m.captured(1).toInt() + m.captured(2).toInt();
    if (!m.hasMatch() || r > 0xFFFF)
        falhar(
            QStringLiteral("\"%1\" não é um registrador Modbus (0 a 65535)").arg(QString::fromLatin1(item)));
    return r;
}

// The caller must hold m_lock for as long as it uses the reference, since disconnect destroys the
// object.
ClienteModbus::Conexao& ClienteModbus::conexao(std::int32_t connection) {
    const auto it = m_conexoes.find(connection);
    if (it == m_conexoes.end())
        falhar(QStringLiteral("conexão Modbus %1 desconhecida").arg(connection));
    return *it->second;
}

std::int32_t ClienteModbus::addGroup(std::int32_t connection, const QByteArray&, std::int32_t*, float*) {
    std::lock_guard guard(m_lock);
    // Called only for its check: an unknown connection throws.
    conexao(connection);
    return 1; // registers need no group: one per connection
}

std::int32_t ClienteModbus::addItem(std::int32_t connection, std::int32_t, const QByteArray& item) {
    const int r = registrador(item);
    std::lock_guard guard(m_lock);
    conexao(connection);
    const std::int32_t handle = m_proximo++;
    m_itens[handle] = r;
    return handle;
}

void ClienteModbus::removeItem(std::int32_t, std::int32_t, std::int32_t item) {
    // Erasing an unknown handle does nothing, so a repeated removal has no effect.
    std::lock_guard guard(m_lock);
    m_itens.erase(item);
}

void ClienteModbus::removeGroup(std::int32_t, std::int32_t) {}

void ClienteModbus::disconnect(std::int32_t connection) {
    std::lock_guard guard(m_lock);
    // Destroying the entry closes the connection. Item handles stay valid until removeItem, as
    // they are kept apart from connections.
    m_conexoes.erase(connection);
}

} // namespace kapro
