// Q_ListError on the database, the logo loaded once per screen, and the button's preview flow.
#include "dialogs/U_Preview.h"
#include "fixtures/DbFixture.h"
#include "fixtures/ModalBox.h"
#include "report/Document.h"
#include "report/ReportViewer.h"
#include "screen/ErrorCatalogue.h"
#include "screen/U_ListError.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace kapro;

using ListErrorTest = test::DbFixtureTest;

// Checks the statement as the database runs it against the catalogue in memory, then the report
// made from the same open query.
TEST_F(ListErrorTest, QueryReturnsTheThirtyRowsInCatalogueOrder) {
    TListError list([] { return QImage(); });
    list.Q_ListError.open();
    ASSERT_EQ(list.Q_ListError.recordCount(), 30);
    const auto& catalogue = errorCatalogue();
    // Cursor and catalogue advance together: open() leaves the query on the first row and next()
    // moves it once per entry. The count asserted above keeps the two the same length.
    for (const ErrorCatalogueEntry& e : catalogue) {
        EXPECT_EQ(list.Q_ListError.fieldByName(QStringLiteral("CODIGO")).asString(), QString(e.codigo));
        EXPECT_EQ(list.Q_ListError.fieldByName(QStringLiteral("DESCRICAO")).asString(),
                  QString::fromUtf8(e.descricao));
        EXPECT_EQ(list.Q_ListError.fieldByName(QStringLiteral("LABEL1")).asString(), QString(e.label1));
        EXPECT_EQ(list.Q_ListError.fieldByName(QStringLiteral("LABEL2")).asString(), QString(e.label2));
        list.Q_ListError.next();
    }
    // The loop has moved the cursor through all the rows, yet generating must still collect all
    // thirty.
    const report::Document doc = report::Document::generate(list.ppRListError);
    EXPECT_EQ(doc.rows().rows.size(), 30u);
    EXPECT_EQ(doc.pageCount(), 2);
}

// Counts calls of the loader given to the constructor. Neither constructing the list nor opening
// the query may call it, and the second generation must reuse the image already stored in
// ppImage2.
TEST_F(ListErrorTest, LogoIsLoadedAtTheFirstGenerationOnly) {
    int loads = 0;
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    TListError list([&] {
        ++loads;
        return logo;
    });
    list.Q_ListError.open();
    EXPECT_EQ(loads, 0);
    report::Document::generate(list.ppRListError);
    report::Document::generate(list.ppRListError);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(list.ppRListError.find(QStringLiteral("ppImage2"))->image, logo);
}

// An exception from the loader must not leave generate(): the list keeps its two pages and the
// image element stays null.
TEST_F(ListErrorTest, FailingLogoLeavesTheReportWithoutOne) {
    TListError list([]() -> QImage { throw std::runtime_error("sem logotipo"); });
    list.Q_ListError.open();
    const report::Document doc = report::Document::generate(list.ppRListError);
    EXPECT_EQ(doc.pageCount(), 2);
    EXPECT_TRUE(list.ppRListError.find(QStringLiteral("ppImage2"))->image.isNull());
}

TEST_F(ListErrorTest, ButtonShowsTheListInAModalPreviewAndReleasesIt) {
    QWidget screen;
    TListError list([] { return QImage(); });
    int pages = 0;
    bool wasPreview = false;
    // Registered before exibirTabelaErros, because that call does not return until the modal
    // window closes; the checks on the open preview have to run from inside it.
    test::whenModal([&](QWidget* w) {
        wasPreview = w == F_Preview.data();
        // The page count is read only after Executed is set.
        EXPECT_TRUE(QTest::qWaitFor([] { return F_Preview->Executed; }));
        pages = F_Preview->ppViewer1->pageCount();
        test::screenshot(w, QStringLiteral("preview_lista_erros"));
        // Closing the preview ends the modal call and lets the test go on.
        w->close();
    });
    list.exibirTabelaErros(&screen);
    EXPECT_TRUE(wasPreview);
    EXPECT_EQ(pages, 2);
    // Both checks are needed: the global pointer must be cleared and no preview may remain as a
    // child of the screen.
    EXPECT_TRUE(F_Preview.isNull());
    EXPECT_TRUE(screen.findChildren<TF_Preview*>().isEmpty());
}

// Uses plain TEST, without the database fixture, so opening the query fails and the exception must
// reach the caller.
TEST(ListErrorWithoutDatabase, FailureToOpenPropagates) {
    TListError list([] { return QImage(); });
    EXPECT_ANY_THROW(list.exibirTabelaErros(nullptr));
}
