// A station killed between a box's commit and its label: the next start of the station finds the
// box, marks it as without label (never forgets it) and the next box prints as usual.
#include "e2e/Station.h"

#include <gtest/gtest.h>

namespace kapro::e2e {
namespace {

TEST(LabelCrashWindow, TheBoxOfAKilledStationIsMarkedWhenItStartsAgain) {
    Station s;
    // The label worker waits on a printer that does not answer: the box stays in the window.
    s.printer().device().definirSilencio(true);
    const std::unique_ptr<Child> scale = s.startScale(20.5);
    const std::unique_ptr<Child> reader = s.startReader();
    const auto pendentes = [&] {
        return s.count(QStringLiteral(
            "select count(*) from kapro_pcp.producao_automatica where situacao_etiqueta = 'P'"));
    };
    {
        const std::unique_ptr<Child> host = s.startHost(QStringLiteral("LINHA 1"), 1);
        bool naJanela = false;
        for (int tentativa = 0; tentativa < 3 && !naJanela; ++tentativa) {
            reader->send(s.code(1));
            naJanela = waitUntil([&] { return pendentes() == 1; }, 10000);
        }
        ASSERT_TRUE(naJanela) << host->output().toStdString();
        host->kill();
    }
    EXPECT_TRUE(s.printer().jobs().empty());

    s.printer().device().definirSilencio(false);
    const std::unique_ptr<Child> host = s.startHost(QStringLiteral("LINHA 1"), 1);
    EXPECT_EQ(pendentes(), 0);
    EXPECT_EQ(s.value(QStringLiteral("select motivo_etiqueta from kapro_pcp.producao_automatica "
                                     "where situacao_etiqueta = 'F'"))
                  .toString(),
              QStringLiteral("Etiqueta não concluída: a estação parou antes de imprimir"));
    ASSERT_TRUE(s.scan(*reader, s.code(2))) << host->output().toStdString();
    ASSERT_TRUE(host->waitForExit(60000));
    EXPECT_EQ(host->exitCode(), 0) << host->output().toStdString();
    EXPECT_EQ(s.column(QStringLiteral("select situacao_etiqueta from kapro_pcp.producao_automatica "
                                      "order by id_producao_automatica")),
              QStringList({"F", "I"}));
    EXPECT_EQ(s.printer().jobs().size(), 1u);
}

} // namespace
} // namespace kapro::e2e
