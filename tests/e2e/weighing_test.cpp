// Weighing through kapro-host, the real module library and the simulated scale, one case per kind of
// scale: a box weighed while the scale is stable is recorded with its weight; the next box, weighed
// only while the scale moves, is never recorded (ERROR_0002), neither with a weight in motion nor
// with the weight of the box before it.
#include "e2e/Results.h"
#include "e2e/Station.h"

#include <gtest/gtest.h>

namespace kapro::e2e {
namespace {

struct Scale {
    const char* name;
    QStringList options; // of kapro-sim scale
    const char* item;    // the scale item's columns for it (SQL assignments)
};

void PrintTo(const Scale& s, std::ostream* os) {
    *os << s.name;
}

const Scale kScales[] = {
    {"SerialScaleWithItsOwnLayout",
     {"--pty", "--start", "0", "--end", "13", "--template", "{status:ST/US},GS,{weight:08.3}kg{xor}"},
     "inicio_string = 0, fim_string = 13, tamanho_buffer = 0, posicoes_estab = 1, caracter_estab = 'S', "
     "posicoes_peso = 7, tamanho_string = 8, numero_decimais = 3, utiliza_estabilizacao_balanca = 1"},
    {"NetworkScaleWithBracketedFrames",
     {"--format", "protocol2", "--start", "0", "--end", "13"},
     "protocolo_captura_peso = 2, utiliza_estabilizacao_balanca = 1"},
    {"PolledSerialScale",
     {"--pty", "--poll", "5", "--start", "2", "--end", "13", "--length", "9"},
     "comando_leitura_balanca = 5, inicio_string = 2, fim_string = 13, tamanho_buffer = 9"},
};

class Weighing : public ::testing::TestWithParam<Scale> {};

TEST_P(Weighing, ABoxWeighedOnlyInMotionIsNotRecorded) {
    Station s;
    s.exec(QStringLiteral(
        "update kapro_pcp.linha_producao set timeout_pesagem = 1000 where id_linha_producao = 1"));
    s.exec(
        QStringLiteral("update kapro_pcp.parametro_balanca_item set %1").arg(QLatin1String(GetParam().item)));
    const std::unique_ptr<Child> scale = s.startScale(20.5, GetParam().options);
    const std::unique_ptr<Child> reader = s.startReader();

    const std::unique_ptr<Child> host = s.startHost(QStringLiteral("LINHA 1"), 2);
    ASSERT_TRUE(s.scan(*reader, s.code(1))) << host->output().toStdString();
    scale->send(QStringLiteral("move 17 300")); // in motion for the rest of the run
    ASSERT_FALSE(scale->waitForLine(QStringLiteral("scale: ok move"), 5000).isEmpty());
    ASSERT_TRUE(s.scan(*reader, s.code(2))) << host->output().toStdString();
    ASSERT_TRUE(host->waitForExit(60000));
    ASSERT_EQ(host->exitCode(), 0) << host->output().toStdString();

    const Results r = readResults(s);
    EXPECT_EQ(r.successPreLabels, QStringList{"1"});
    EXPECT_EQ(r.errors, QStringList{"-|ERROR_0002"}); // the reading failed before its pre-label was decoded
    EXPECT_EQ(r.lotEntries, 1);
    // The scale's 20,5 kg less the box tare.
    EXPECT_EQ(s.count(QStringLiteral("select count(*) from kapro_pcp.lote_entrada where peso > 19.6 and "
                                     "peso < 19.8")),
              1);
}

// A pre-label scanned while the station still weighs the box before it is not weighed late (another
// box may be on the scale by then): it gets an error row of the line that names its code, and the
// box after it is recorded as usual.
TEST(BusyStation, AScanDuringTheBoxBeforeGetsAnErrorRowNamingItsCode) {
    Station s;
    s.exec(QStringLiteral(
        "update kapro_pcp.linha_producao set timeout_pesagem = 1500 where id_linha_producao = 1"));
    const std::unique_ptr<Child> scale = s.startScale(20.5);
    const std::unique_ptr<Child> reader = s.startReader();
    const std::unique_ptr<Child> host = s.startHost(QStringLiteral("LINHA 1"), 4);
    ASSERT_TRUE(s.scan(*reader, s.code(1))) << host->output().toStdString();

    reader->send(s.code(2));
    waitUntil([] { return false; }, 400); // box 2 is being weighed
    reader->send(s.code(3));
    ASSERT_TRUE(waitUntil([&] { return s.productionRows() == 3; }, 20000)) << host->output().toStdString();
    ASSERT_TRUE(s.scan(*reader, s.code(4))) << host->output().toStdString();
    ASSERT_TRUE(host->waitForExit(60000));
    ASSERT_EQ(host->exitCode(), 0) << host->output().toStdString();

    const Results r = readResults(s);
    EXPECT_EQ(r.successPreLabels, QStringList({"1", "2", "4"}));
    // The scan's pre-label is named, so the grid shows its serial and product.
    EXPECT_EQ(r.errors, QStringList{"3|ERROR_0002"});
    EXPECT_EQ(s.column(QStringLiteral("select mensagem_erro || '|' || id_linha_producao || '|' || string_plc "
                                      "from kapro_pcp.producao_automatica where id_lote_entrada is null")),
              QStringList{QStringLiteral("ERROR_0002: pré-etiqueta %1 lida com a estação ocupada; caixa não "
                                         "pesada|1|%1")
                              .arg(s.code(3))});
}

INSTANTIATE_TEST_SUITE_P(Scales, Weighing, ::testing::ValuesIn(kScales),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kapro::e2e
