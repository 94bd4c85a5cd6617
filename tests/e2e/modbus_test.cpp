// A conveyor line on Modbus TCP, end to end against a Modbus server nobody here wrote: pymodbus
// (python3-pymodbus) run as the PLC by tests/e2e/modbus_plc.py. Same acknowledgement protocol and
// results as the line on the tag library.
#include "e2e/Results.h"
#include "e2e/Station.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace kapro::e2e {
namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");

bool pymodbusInstalled() {
    QProcess p;
    p.start(kPython, {QStringLiteral("-c"), QStringLiteral("import pymodbus.server")});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

TEST(Modbus, ConveyorLineRecordsEveryReadingThroughHoldingRegisters) {
    if (!pymodbusInstalled())
        GTEST_SKIP() << "python3-pymodbus is not installed (./run deps installs it): the Modbus conveyor "
                        "is not tested";
    Station s;
    Child plc(kPython,
              {QStringLiteral(KAPRO_SOURCE_DIR "/tests/e2e/modbus_plc.py"), QStringLiteral("--port"),
               QStringLiteral("0"), QStringLiteral("--ident"), QStringLiteral("200"),
               QStringLiteral("--read"), QStringLiteral("300"), QStringLiteral("--ack"),
               QStringLiteral("201")},
              QProcessEnvironment::systemEnvironment());
    const QString listening = plc.waitForLine(QStringLiteral("modbus: listening on"), 30000);
    ASSERT_FALSE(listening.isEmpty()) << plc.output().toStdString();
    const QString address = listening.section(u' ', -1).trimmed();

    // The register map in the PLC parameter row, written as an administrator would.
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedChannels);
    tool.start(QStringLiteral(KAPRO_BIN_DIR "/kapro-db"),
               {QStringLiteral("station"), QStringLiteral("set"), s.dbPath(), Station::stationName(),
                QStringLiteral("plc.protocol=MODBUS"), QStringLiteral("plc.server=") + address,
                QStringLiteral("plc.tag_ident=200"), QStringLiteral("plc.tag_read=300"),
                QStringLiteral("plc.tag_ack=201")});
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0);

    const QStringList readings = {
        Station::reading(s.code(31), 20400),
        Station::reading(s.code(32), 20500),
        Station::reading(QStringLiteral("0000102400000000999110100"), 20000), // no such pre-label
        Station::reading(s.code(33), 20600),
    };
    for (const QString& r : readings)
        plc.send(r);
    ASSERT_EQ(s.runHost(QStringLiteral("LINHA 2"), static_cast<int>(readings.size()), Station::Screen::Modal),
              0)
        << plc.output().toStdString();

    const Results r = readResults(s);
    EXPECT_EQ(r.successPreLabels, (QStringList{"31", "32", "33"}));
    EXPECT_EQ(r.errors, QStringList{QStringLiteral("-|ERROR_0004")});
    EXPECT_EQ(r.lotEntriesWithSuccessRow, 3);
    EXPECT_EQ(
        s.count(QStringLiteral("select count(*) from kapro_pcp.lote_entrada where id_linha_producao = 2 "
                               "and peso > 19 and peso < 21")),
        3);
    EXPECT_EQ(plc.output().count(QLatin1String("modbus: published")), 4);

    // The error row's message lasts in the station's log with its station and line, though nobody
    // ticked "Monitorar".
    QFile log(s.folder() + QStringLiteral("/logs/kapro-estacao.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("ERRO estacao=%1 linha=2 .*ERROR_0004").arg(Station::stationName()))
            .match(text)
            .hasMatch())
        << text.toStdString();
}

} // namespace
} // namespace kapro::e2e
