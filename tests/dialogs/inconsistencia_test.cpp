// The base forms' keys and the accounting inconsistency screen over a real database.
#include "data/DatabaseRoutines.h"
#include "dialogs/U_ProcessarContabilizacaoInconsistencia.h"
#include "fixtures/DbFixture.h"
#include "fixtures/ModalBox.h"
#include "fixtures/Pdf.h"
#include "platform/DateTime.h"
#include "report/Document.h"
#include "report/Output.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <gtest/gtest.h>

using namespace kapro;

namespace {
// Gives each test a database with one company selected. Rows are added per test, before the screen
// is constructed, because its constructor already opens the query.
class InconsistenciaTest : public test::DbFixtureTest {
protected:
    void SetUp() override {
        db.empresa({{"razao_social", QStringLiteral("Frigorifico Modelo")}});
        // The company passed here is the codigo_empresa that inconsistencia() writes, so the rows
        // belong to the selected company.
        db.exec(QStringLiteral("BEGIN KAPRO.PKG_KAPRO.SET_EMPRESA(1); END;"));
    }
    // Only date, species and description vary; key and document are the same in every row, so
    // tests tell rows apart by species.
    void inconsistencia(double data, const QString& especie, const QString& descricao) {
        db.insert(QStringLiteral("kapro_fis.inconsistencia_contabilizacao"),
                  {{"codigo_empresa", 1},
                   {"data", data},
                   {"chave", 77},
                   {"especie", especie},
                   {"documento", QStringLiteral("NF 10")},
                   {"descricao_erro", descricao}});
    }
    // A Delphi date counts days as a double, so today - 1 is yesterday and today + 1 tomorrow.
    const double today = delphiDate(QDate::currentDate());
};

// Sends Return to whichever widget has the focus, as a keyboard would. Callers must first show the
// form, wait until it is active and set the focus.
void pressEnter() {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}
} // namespace

TEST_F(InconsistenciaTest, WithoutRowsTheScreenOpensItsQueryEmpty) {
    TF_ProcessarContabilizacaoInconsistencia tela;
    EXPECT_TRUE(tela.Q_Inconsistencia.active());
    EXPECT_TRUE(tela.Q_Inconsistencia.isEmpty());
    EXPECT_EQ(tela.footerTotal->text(), QStringLiteral("Total:0"));
    EXPECT_EQ(tela.windowTitle(), QStringLiteral("Inconsistências Contábeis"));
}

TEST_F(InconsistenciaTest, GridListsRowsInOrderWithCountAndCutDescription) {
    const QString longo = QString(QStringLiteral("x")).repeated(300);
    // Inserted out of order on purpose. The grid sorts by date, then species: PRD of yesterday,
    // ENT and VEN of today, ZZZ of tomorrow.
    inconsistencia(today, QStringLiteral("VEN"), QStringLiteral("segunda"));
    inconsistencia(today - 1, QStringLiteral("PRD"), longo);
    inconsistencia(today, QStringLiteral("ENT"), QStringLiteral("primeira de hoje"));
    TF_ProcessarContabilizacaoInconsistencia tela;
    // The error dialog reopens the query before showing the screen: the grid follows at show.
    inconsistencia(today + 1, QStringLiteral("ZZZ"), QStringLiteral("amanhã"));
    // The constructor's result set predates the fourth row, so only a reopened query can give the
    // total of 4 expected below.
    tela.Q_Inconsistencia.close();
    tela.Q_Inconsistencia.open();
    tela.show();
    const auto* model = tela.cxGrid1->model();
    ASSERT_EQ(model->rowCount(), 4);
    EXPECT_EQ(tela.footerTotal->text(), QStringLiteral("Total:4"));
    EXPECT_EQ(model->index(0, 3).data().toString(), QStringLiteral("PRD"));
    EXPECT_EQ(model->index(1, 3).data().toString(), QStringLiteral("ENT"));
    EXPECT_EQ(model->index(2, 3).data().toString(), QStringLiteral("VEN"));
    // The stored description has 300 characters; the grid shows the first 250.
    EXPECT_EQ(model->index(0, 5).data().toString().size(), 250);
    EXPECT_EQ(model->index(0, 1).data().toString(), formatDate(today - 1));
    EXPECT_EQ(model->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Descrição"));
    EXPECT_EQ(tela.cxGrid1->columnWidth(0), 76);
    test::screenshot(&tela, QStringLiteral("inconsistencias"));
}

TEST_F(InconsistenciaTest, ReportPrintsCompanyPeriodAndTheWholeDescription) {
    // 15 characters plus 60 times 6 put the end marker after position 375, well past the grid's
    // cut at 250. Finding it in the PDF proves the report prints the description uncut.
    const QString longo = QStringLiteral("inconsistência ") + QString(QStringLiteral("conta ")).repeated(60) +
                          QStringLiteral("FIMDADESCRICAO");
    inconsistencia(today, QStringLiteral("PRD"), longo);
    TF_ProcessarContabilizacaoInconsistencia tela;
    // The company was stored as "Frigorifico Modelo"; the screen holds it in upper case.
    EXPECT_EQ(tela.sEmpresaContabil, QStringLiteral("FRIGORIFICO MODELO"));
    // The server's value carries the time as a fraction, which floor drops to leave the day. The
    // default period starts and ends on that day.
    const QString hoje = formatDate(std::floor(DataHoraServidor()));
    EXPECT_EQ(tela.sPeriodoContabil, hoje + QStringLiteral(" a ") + hoje);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("inconsistencias.pdf"));
    report::exportPdf(report::Document::generate(tela.Relatorio()), path);
    // simplified() turns line breaks and runs of spaces into single spaces, so phrases wrapped in
    // the PDF still match.
    const QString text = test::pdfText(path).simplified();
    test::keepPdf(path, QStringLiteral("inconsistencias.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Relação Inconsistências Contabilização")));
    EXPECT_TRUE(text.contains(QStringLiteral("Empresa: FRIGORIFICO MODELO")));
    EXPECT_TRUE(text.contains(QStringLiteral("Período: ") + tela.sPeriodoContabil));
    EXPECT_TRUE(text.contains(QStringLiteral("FIMDADESCRICAO")));
    EXPECT_TRUE(text.contains(QStringLiteral("Pag.: 1")));
}

TEST_F(InconsistenciaTest, PrintButtonAsksForThePrinter) {
    int asked = 0;
    report::setPrinterChooser([&](QPrinter&, QWidget*) {
        ++asked;
        // Returning false declines the printer, so the test needs none.
        return false;
    });
    TF_ProcessarContabilizacaoInconsistencia tela;
    tela.B_Imprime->click();
    // The chooser outlives the test and refers to the local counter, so it must be taken out
    // before the function ends.
    report::setPrinterChooser(nullptr);
    EXPECT_EQ(asked, 1);
}

TEST_F(InconsistenciaTest, EnterLeavesTheGridForTheNextControlAndEscCloses) {
    inconsistencia(today, QStringLiteral("PRD"), QStringLiteral("a"));
    TF_ProcessarContabilizacaoInconsistencia tela;
    // Placed after the grid as a place for the focus to go; the form owns it as its parent.
    auto* next = new QLineEdit(&tela);
    tela.clientLayout()->addWidget(next);
    tela.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tela));
    tela.cxGrid1->setFocus();
    tela.cxGrid1->setCurrentIndex(tela.cxGrid1->model()->index(0, 0));
    pressEnter();
    EXPECT_TRUE(next->hasFocus());
    // The Return that moved the focus must be used up by the form and leave nothing in the new
    // control.
    EXPECT_TRUE(next->text().isEmpty());
    // The key goes to the line edit, not to the form, so Esc has to work from a focused child.
    QTest::keyClick(next, Qt::Key_Escape);
    EXPECT_FALSE(tela.isVisible());
}

// Needs no database. Unlike the grid of the screen above, this one keeps the focus on Enter and
// moves within the row.
TEST(SingleForm5, EnterInTheDataGridMovesTheColumnAndInAMemoBreaksTheLine) {
    TF_Single_Form5 form;
    auto* grid = new TDBGrid(&form);
    auto* model = new QStandardItemModel(2, 3, grid);
    grid->setModel(model);
    auto* memo = new QPlainTextEdit(&form);
    form.clientLayout()->addWidget(grid);
    form.clientLayout()->addWidget(memo);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    grid->setFocus();
    // Starts in the last row: Enter goes from column 1 to 2, then wraps to column 0 of the same
    // row instead of leaving the grid.
    grid->setCurrentIndex(model->index(1, 1));
    pressEnter();
    EXPECT_EQ(grid->currentIndex(), model->index(1, 2));
    pressEnter();
    EXPECT_EQ(grid->currentIndex(), model->index(1, 0)); // back to the first column
    EXPECT_TRUE(grid->hasFocus());

    memo->setFocus();
    QTest::keyClicks(memo, QStringLiteral("a"));
    // In the memo, Return must reach the editor as a line break; if the form took it as a move to
    // the next control, "b" would be typed elsewhere.
    pressEnter();
    QTest::keyClicks(memo, QStringLiteral("b"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("a\nb"));
    EXPECT_TRUE(memo->hasFocus());

    form.B_Sair->click();
    EXPECT_FALSE(form.isVisible());
}
