// ExibeMensagemPadrao: the trimmed message in the large red box with only "Ok", the font size, the
// error sound only when asked, and the call from a worker thread.
#include "fixtures/ModalBox.h"

#include "dialogs/U_MensagemPadrao.h"

#include <QFile>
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
    EXPECT_EQ(seen.text, QStringLiteral("Impressora de etiquetas sem resposta. Verifique o cabo."));
    EXPECT_EQ(seen.pointSize, 22);
    EXPECT_TRUE(seen.okVisible);
    EXPECT_FALSE(seen.simOrNaoVisible);
    EXPECT_TRUE(seen.onTop);
    EXPECT_EQ(seen.som, TF_MensagemPadrao::SomErro::Nenhum);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr); // released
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
