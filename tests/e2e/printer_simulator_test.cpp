// kapro-sim printer as the station meets it: its status query answered with the status chosen on
// the command line and then on standard input, silence, and the labels it keeps in its file.
#include "e2e/Station.h"
#include "labels/SaidaPorta.h"
#include "labels/StatusImpressora.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kapro::e2e {
namespace {

// The simulator is reached over two channels: commands go to its standard input, while status
// queries and labels go over TCP. Its output lines tell the test when a step has taken effect.
TEST(PrinterSimulator, AnswersItsStatusKeepsItsLabelsAndCanFallSilent) {
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("etiquetas.prn"));
    Child printer(QStringLiteral(KAPRO_BIN_DIR "/kapro-sim"),
                  {QStringLiteral("printer"), QStringLiteral("--status"), QStringLiteral("paper-out"),
                   QStringLiteral("--out"), arquivo},
                  QProcessEnvironment::systemEnvironment());
    const QString linha = printer.waitForLine(QStringLiteral("listening on"), 10000);
    ASSERT_FALSE(linha.isEmpty()) << printer.output().toStdString();
    const QString porta = QStringLiteral("tcp://") + linha.section(u' ', -1);

    EXPECT_EQ(consultarStatusImpressora(porta), CondicaoImpressora::SemPapel);
    // The order of the rows matters. The last one expects Pronta because "status ok" came before
    // "silent", so falling silent must not change the chosen status.
    const struct {
        const char* comando;
        const char* anuncio;
        CondicaoImpressora condicao;
    } casos[] = {{"status head-open", "printer: status head-open", CondicaoImpressora::CabecaAberta},
                 {"status paused", "printer: status paused", CondicaoImpressora::Pausada},
                 {"status ok", "printer: status ok", CondicaoImpressora::Pronta},
                 {"silent", "printer: silent", CondicaoImpressora::SemResposta},
                 {"answer", "printer: answering", CondicaoImpressora::Pronta}};
    for (const auto& c : casos) {
        printer.send(QString::fromLatin1(c.comando));
        // Wait for the announcement before querying, or the query could overtake the command. Each
        // row's announcement differs, so an earlier row's line cannot satisfy this wait.
        ASSERT_FALSE(printer.waitForLine(QString::fromLatin1(c.anuncio), 5000).isEmpty()) << c.comando;
        EXPECT_EQ(consultarStatusImpressora(porta, std::chrono::milliseconds(500)), c.condicao) << c.comando;
    }

    ASSERT_EQ(escreverNaPorta(porta, "^XA^FDUM^FS^XZ\r\n"), FalhaPorta::Nenhuma);
    ASSERT_EQ(escreverNaPorta(porta, "^XA^FDDOIS^FS^XZ\r\n"), FalhaPorta::Nenhuma);
    // The second label's announcement shows that both jobs were taken before the file is read and
    // compared byte for byte, line ends included.
    ASSERT_FALSE(printer.waitForLine(QStringLiteral("printer: label 2"), 5000).isEmpty());
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "^XA^FDUM^FS^XZ\r\n^XA^FDDOIS^FS^XZ\r\n"); // status queries are no labels
}

} // namespace
} // namespace kapro::e2e
