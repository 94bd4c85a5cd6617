// ExibeMensagemPadrao: the trimmed message in the large box with only "Ok", the font size, lines
// broken at spaces only, the error sound only when asked, and the call from a worker thread.
#include "fixtures/ModalBox.h"

#include "dialogs/U_MensagemPadrao.h"

#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace kapro;
using kapro::test::whenModal;

namespace {

struct Seen {
    QString text;
    int pointSize = 0;
    QFont font;
    int width = 0; // the label's, for the text
    bool okVisible = false;
    bool simOrNaoVisible = true;
    bool onTop = false;
    TF_MensagemPadrao::SomErro som = TF_MensagemPadrao::SomErro::Nenhum;
};

// Closes the next standard message with its "Ok" button and records what it showed.
void closeNextMessage(Seen& seen, bool takeScreenshot = false) {
    whenModal([&seen, takeScreenshot](QWidget* w) {
        auto* form = qobject_cast<TF_MensagemPadrao*>(w);
        ASSERT_NE(form, nullptr);
        seen.text = form->lblMsg->text();
        seen.pointSize = form->lblMsg->font().pointSize();
        seen.font = form->lblMsg->font();
        seen.width = form->lblMsg->contentsRect().width();
        seen.okVisible = form->btnOk->isVisible();
        seen.simOrNaoVisible = form->btnSim->isVisible() || form->btnNao->isVisible();
        seen.onTop = form->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        seen.som = form->somExecutado();
        if (takeScreenshot)
            kapro::test::screenshot(form, QStringLiteral("mensagem_padrao"));
        QTest::mouseClick(form->btnOk, Qt::LeftButton);
    });
}

} // namespace

TEST(MensagemPadrao, ShowsTheTrimmedMessageSilently) {
    Seen seen;
    closeNextMessage(seen, true);
    ExibeMensagemPadrao(QStringLiteral(" \r\nImpressora de etiquetas sem resposta. Verifique o cabo.\t\n"),
                        22, false);
    EXPECT_EQ(QString(seen.text).replace(QLatin1Char('\n'), QLatin1Char(' ')),
              QStringLiteral("Impressora de etiquetas sem resposta. Verifique o cabo."));
    EXPECT_EQ(seen.pointSize, 22);
    EXPECT_TRUE(seen.okVisible);
    EXPECT_FALSE(seen.simOrNaoVisible);
    EXPECT_TRUE(seen.onTop);
    EXPECT_EQ(seen.som, TF_MensagemPadrao::SomErro::Nenhum);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr); // released
}

// A printer's address is never split across lines, whatever its characters (dots, colons, slashes,
// hyphens): lines break at spaces only and each fits the box; an address wider than the box takes
// a smaller font. The message's own line breaks stay.
TEST(MensagemPadrao, APrintersAddressIsNeverSplitAcrossLines) {
    const struct {
        const char* endereco;
        bool cabeNaFonte; // fits one line at the asked size whatever the fonts installed
    } casos[] = {
        {"192.168.100.200:9100", true},
        {"//servidor-etiquetas/fila-expedicao-2", false},
        {"\\\\SRV-EXPEDICAO01\\ZEBRA-LINHA-AUTOMATICA-02", false},
        {"tcp://impressora-de-etiquetas-da-expedicao-linha-2.frigorifico-central.local:9100", false},
    };
    for (const auto& c : casos) {
        const QString endereco = QString::fromLatin1(c.endereco);
        SCOPED_TRACE(c.endereco);
        Seen seen;
        closeNextMessage(seen);
        ExibeMensagemPadrao(
            QStringLiteral("Problemas ao abrir conexão com a porta %1 da impressora !\nVerifique.")
                .arg(endereco),
            20, false);
        const QStringList linhas = seen.text.split(QLatin1Char('\n'));
        EXPECT_EQ(linhas.filter(endereco).size(), 1) << seen.text.toStdString();
        EXPECT_EQ(linhas.last(), QStringLiteral("Verifique."));
        EXPECT_EQ(linhas.join(QLatin1Char(' ')).simplified(),
                  QStringLiteral("Problemas ao abrir conexão com a porta %1 da impressora ! Verifique.")
                      .arg(endereco));
        const QFontMetrics metrica(seen.font);
        for (const QString& linha : linhas)
            EXPECT_LE(metrica.horizontalAdvance(linha), seen.width) << linha.toStdString();
        if (c.cabeNaFonte) {
            EXPECT_EQ(seen.pointSize, 20);
        }
        EXPECT_LE(seen.pointSize, 20);
        EXPECT_GE(seen.pointSize, kMenorFonteMensagem);
    }
}

TEST(MensagemPadrao, PlaysTheErrorSoundWhenAsked) {
    ASSERT_TRUE(QFile::exists(TF_MensagemPadrao::arquivoSomErro()));
    Seen seen;
    closeNextMessage(seen);
    ExibeMensagemPadrao(QStringLiteral("Peso fora da faixa"), 18, true);
    // The effect where an audio output exists, the system beep otherwise; never a crash.
    EXPECT_NE(seen.som, TF_MensagemPadrao::SomErro::Nenhum);
}

TEST(MensagemPadrao, AWorkerThreadCallIsShownOnTheUiThread) {
    Seen seen;
    closeNextMessage(seen);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        ExibeMensagemPadrao(QStringLiteral("Caixa sem etiqueta"), 16, false);
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 5000));
    worker.join();
    EXPECT_EQ(seen.text, QStringLiteral("Caixa sem etiqueta"));
}
