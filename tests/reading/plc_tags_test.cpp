// The tag client against the simulator tag library and a running `kapro-sim plc`: the calls the
// reading thread makes, the acknowledgement protocol and the failures it must see.
#include "reading/ClienteModbus.h"
#include "reading/TagClient.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kapro {
namespace {

const QString kBin = QStringLiteral(KAPRO_BIN_DIR);

// A `kapro-sim plc` on a free loopback port, with the tag library pointed at it.
class SimulatedPlc {
public:
    explicit SimulatedPlc(const QStringList& readings) {
        QStringList args = {QStringLiteral("plc"), QStringLiteral("--port"), QStringLiteral("0")};
        for (const QString& r : readings)
            args << QStringLiteral("--reading") << r;
        m_process.start(kBin + QStringLiteral("/kapro-sim"), args);
        m_process.waitForReadyRead(10000);
        const auto match =
            QRegularExpression(QStringLiteral(":(\\d+)")).match(QString::fromUtf8(m_process.readLine()));
        port = match.captured(1).toInt();
        qputenv("KAPRO_SIM_PLC", QStringLiteral("127.0.0.1:%1").arg(port).toUtf8());
    }
    ~SimulatedPlc() {
        m_process.kill();
        m_process.waitForFinished();
    }
    int port = 0;

private:
    QProcess m_process;
};

struct Connection {
    TagClient& tags;
    std::int32_t handle;
    std::int32_t group;
    std::int32_t item(const QString& name) { return tags.addItem(handle, group, tagText(name)); }
    QString read(std::int32_t item) {
        std::int64_t when = 0;
        std::int32_t quality = 0;
        return tags.read(handle, group, item, &when, &quality);
    }
};

Connection connectTo(const QString& server) {
    TagClient& tags = TagClient::load(kBin);
    std::int32_t rate = 0;
    float deadband = 0;
    const std::int32_t handle = tags.connect(tagText({}), tagText(server), -1);
    return {tags, handle, tags.addGroup(handle, tagText({}), &rate, &deadband)};
}

TEST(TagClient, PublishesAReadingOnlyWhileTheStationIsReadyAndClearsItOnBusy) {
    const QString reading = QStringLiteral("0000102340000000031110120012345g");
    SimulatedPlc plc({reading});
    ASSERT_GT(plc.port, 0);
    Connection c = connectTo(QStringLiteral("Kapro.SimPLC"));
    ASSERT_NE(c.handle, -1);
    const auto ack = c.item(QStringLiteral("PLC.Confirmacao"));
    const auto ident = c.item(QStringLiteral("PLC.Identificador"));
    EXPECT_EQ(c.read(ident), "0"); // station not ready yet: nothing published

    c.tags.write(c.handle, c.group, ack, QStringLiteral("1"));
    ASSERT_EQ(c.read(ident), "1");
    QString assembled;
    for (int i = 0; i < 32; ++i)
        assembled += QChar(c.read(c.item(QStringLiteral("PLC.Leitura[%1]").arg(i))).toInt());
    EXPECT_EQ(assembled, reading);

    c.tags.write(c.handle, c.group, ack, QStringLiteral("0")); // busy: the PLC withdraws the reading
    EXPECT_EQ(c.read(ident), "0");
    c.tags.disconnect(c.handle);
}

TEST(TagClient, FailuresAreReportedNotSwallowed) {
    SimulatedPlc plc({});
    EXPECT_EQ(connectTo(QStringLiteral("Outro.Servidor")).handle, -1); // unknown server: no connection

    Connection c = connectTo(QStringLiteral("Kapro.SimPLC"));
    const auto unknown = c.item(QStringLiteral("PLC.NaoExiste"));
    EXPECT_THROW(c.read(unknown), TagClientError);
    c.tags.disconnect(c.handle);
    EXPECT_THROW(c.read(unknown), TagClientError); // released connection
}

TEST(TagClient, MissingLibraryGivesTheOperatorMessage) {
    QTemporaryDir empty;
    try {
        TagClient::load(empty.path());
        FAIL() << "loaded a library from an empty folder";
    } catch (const TagClientError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QStringLiteral("Ocorreu uma falha na carga da biblioteca dinâmica \"%1\"!")
                      .arg(QFileInfo(TagClient::libraryPath(empty.path())).fileName()));
    }
}

TEST(TagClient, TextBuffersKeepAtMostOneHundredSingleByteCharacters) {
    EXPECT_EQ(tagText(QString(150, u'x')).size(), 100);
    EXPECT_EQ(tagText(QStringLiteral("Ação")), QByteArray("A\xe7\xe3o"));
}

} // namespace
} // namespace kapro

namespace kapro {
namespace {

// The Modbus client's side of the tag interface that needs no server: register names and a server
// that is not there (the station then stops its start as with the tag library, ERROR_9995).
TEST(ModbusTags, RegisterNamesAndAnUnreachableServer) {
    const struct {
        const char* item;
        int registrador;
    } validos[] = {{"0", 0}, {"200", 200}, {" 300[31] ", 331}, {"65535", 65535}};
    for (const auto& c : validos)
        EXPECT_EQ(ClienteModbus::registrador(c.item), c.registrador) << c.item;
    for (const char* invalido : {"", "ESTEIRA1.IDENTIFICADOR", "-1", "65535[1]", "300[x]"})
        EXPECT_THROW(ClienteModbus::registrador(invalido), TagClientError) << invalido;

    ClienteTags& modbus = ClienteModbus::instancia();
    EXPECT_EQ(modbus.connect({}, "127.0.0.1:1", 0), -1);
    EXPECT_EQ(modbus.connect({}, "not an address", 0), -1);
    std::int64_t when = 0;
    std::int32_t quality = 0;
    EXPECT_THROW(modbus.read(12345, 1, 1, &when, &quality), TagClientError);
}

} // namespace
} // namespace kapro
