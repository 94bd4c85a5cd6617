// TF_Erro: translation through the database, the raw text when there is no database, the technical
// copy on the clipboard, and the accounting-inconsistency path.
#include "fixtures/DbFixture.h"
#include "fixtures/ModalBox.h"

#include "db/TDatabase.h"
#include "dialogs/U_Erro.h"
#include "dialogs/U_ProcessarContabilizacaoInconsistencia.h"

#include <QClipboard>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kapro;
using kapro::test::whenModal;

namespace {

// Google Test builds a fresh fixture for each test, so a queued text or a clipboard copy held by
// one dialog can't reach the next. The member order matters: db is constructed before m_erro and
// destroyed after it, so the connection exists for the dialog's whole life.
class ErroDialog : public ::testing::Test {
protected:
    test::DbFixture db; // "Data_Base", the connection the dialog translates on
    TF_Erro m_erro;
};

} // namespace

TEST_F(ErroDialog, ShowsTheTranslationAndCopiesTheTechnicalText) {
    // The stored texto_erro is only the code, while the raw text below carries the whole Oracle
    // message, so the lookup has to match on a part. char(10) puts a real line break in the
    // translation.
    db.exec(QStringLiteral(
        "insert into kapro.erro_traducao (id_erro_traducao, texto_erro, mensagem) "
        "values (1, 'ORA-00001', 'Registro já cadastrado.' || char(10) || 'Verifique os dados.')"));
    const QString raw = QStringLiteral("ORA-00001: unique constraint (KAPRO_PCP.PK_LOTE) violated");
    QString shown;
    bool frameless = false;
    // The callback has to be armed before Translate, which returns only after the modal dialog has
    // closed. Everything that needs the open dialog is therefore read or clicked in here.
    whenModal([&](QWidget* w) {
        frameless = w == &m_erro && w->windowFlags().testFlag(Qt::FramelessWindowHint);
        shown = m_erro.Memo1->toPlainText();
        kapro::test::screenshot(w, QStringLiteral("erro"));
        m_erro.Copiarinformaestcnicas1->trigger();
        // This click ends the modal loop; without it Translate would not return and the test would
        // hang.
        QTest::mouseClick(m_erro.SpeedButton1, Qt::LeftButton);
    });
    m_erro.Translate(nullptr, raw);

    EXPECT_TRUE(frameless);
    EXPECT_EQ(shown, QStringLiteral("Registro já cadastrado.\nVerifique os dados."));
    EXPECT_EQ(m_erro.sMensagemTecnica, raw);
    EXPECT_FALSE(m_erro.isVisible());
    // The clipboard text uses \r\n throughout, although the memo gives the same translation with a
    // bare \n. The shown message comes first, then a blank line, then the untranslated text.
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral(
                  "****** Mensagem Exibida ******\r\nRegistro já cadastrado.\r\nVerifique os dados.\r\n\r\n"
                  "****** Mensagem Técnica ******\r\n") +
                  raw + QStringLiteral("\r\n"));
}

TEST_F(ErroDialog, UnknownTextIsShownAsItCame) {
    QString shown;
    whenModal([&](QWidget*) {
        shown = m_erro.Memo1->toPlainText();
        // Closes through the menu action instead of the button, so both ways out of the dialog are
        // exercised.
        m_erro.Fechar1->trigger();
    });
    m_erro.Translate(nullptr, QStringLiteral("Falha qualquer"));
    EXPECT_EQ(shown, QStringLiteral("Falha qualquer"));
}

TEST_F(ErroDialog, MenuOffersCopyAndClose) {
    const QList<QAction*> actions = m_erro.PopupMenu1->actions();
    // Has to be an ASSERT: with fewer actions the indexing below would run past the list.
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Copiar informações técnicas"));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Fechar"));
    EXPECT_EQ(actions[1]->shortcut(), QKeySequence(Qt::Key_Return));
}

TEST_F(ErroDialog, TextsArrivingWhileOpenAreShownAfterwards) {
    QStringList shown;
    // A std::function rather than auto, because the lambda passes itself to whenModal again and so
    // must be able to name itself.
    std::function<void(QWidget*)> close = [&](QWidget*) {
        shown << m_erro.Memo1->toPlainText();
        // The dialog is still open here, so this nested call must only keep the text and return.
        // The memo is read before it, which leaves "primeira" as the first entry.
        if (shown.size() == 1)
            m_erro.Translate(nullptr, QStringLiteral("segunda")); // e.g. a timer failing meanwhile
        m_erro.SpeedButton1Click();
        // On the first pass the list still holds one entry, so the callback is armed for the
        // second showing. On the second pass it holds two and nothing is left waiting.
        if (shown.size() == 1)
            whenModal(close);
    };
    whenModal(close);
    m_erro.Translate(nullptr, QStringLiteral("primeira"));
    EXPECT_EQ(shown, QStringList({QStringLiteral("primeira"), QStringLiteral("segunda")}));
}

TEST_F(ErroDialog, InconsistencyListIsShownAndCleanedUp) {
    // The row goes into the pending table only. Translate has to bring it to the screen's query
    // and leave both tables empty once the screen is closed.
    db.exec(QStringLiteral("insert into kapro_fis.inconsistencia_pendente "
                           "(codigo_empresa, data, chave, especie, documento, descricao_erro) "
                           "values (1, 46000, 10, 'NF', '123', 'Conta contábil não informada')"));
    QString shownClass;
    // Starts at -1 so that a screen that never appeared can't be mistaken for one with an empty
    // query, which would give 0.
    int rows = -1;
    whenModal([&](QWidget* w) {
        shownClass = QString::fromLatin1(w->metaObject()->className());
        if (auto* tela = qobject_cast<TF_ProcessarContabilizacaoInconsistencia*>(w))
            rows = tela->Q_Inconsistencia.recordCount();
        w->close();
    });
    // CTB_ONLINE is the part this text shares with the test below, where it stands alone; it leads
    // to the inconsistency screen instead of the memo dialog.
    m_erro.Translate(nullptr, QStringLiteral("ORA-20000: erro na contabilização CTB_ONLINE: conta"));
    EXPECT_EQ(shownClass, QStringLiteral("kapro::TF_ProcessarContabilizacaoInconsistencia"));
    EXPECT_EQ(rows, 1);
    EXPECT_FALSE(m_erro.isVisible());
    EXPECT_EQ(db.count(QStringLiteral("kapro_fis.inconsistencia_contabilizacao")), 0);
    EXPECT_EQ(db.count(QStringLiteral("kapro_fis.inconsistencia_pendente")), 0);
}

TEST_F(ErroDialog, InconsistencyWithoutRowsShowsNothing) {
    bool shown = false;
    // No modal is expected, so the callback would stay armed. The returned timer is kept in order
    // to dispose of it at the end.
    QTimer* waiting = whenModal([&](QWidget* w) {
        shown = true;
        w->close();
    });
    m_erro.Translate(nullptr, QStringLiteral("CTB_ONLINE"));
    // Runs the event loop for a moment, so a screen opened with a delay would still be caught
    // before the check.
    QTest::qWait(50);
    waiting->deleteLater();
    EXPECT_FALSE(shown);
    EXPECT_EQ(db.count(QStringLiteral("kapro_fis.inconsistencia_contabilizacao")), 0);
}

// Plain TEST, without the fixture, so no DbFixture registers "Data_Base". The ASSERT confirms that
// precondition, since a leftover connection would make the test exercise the translated path.
TEST(ErroDialogWithoutDatabase, ShowsTheRawMessage) {
    ASSERT_EQ(TDatabase::find(QStringLiteral("Data_Base")), nullptr);
    TF_Erro erro;
    QString shown;
    whenModal([&](QWidget*) {
        shown = erro.Memo1->toPlainText();
        erro.SpeedButton1Click();
    });
    erro.Translate(nullptr, QStringLiteral("ORA-03113: end-of-file on communication channel"));
    EXPECT_EQ(shown, QStringLiteral("ORA-03113: end-of-file on communication channel"));
}
