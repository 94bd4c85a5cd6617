// TF_Preview: generation on entering the page box, paging keys, the page box, zoom and commands.
#include "dialogs/NumEdit.h"
#include "dialogs/U_Preview.h"
#include "report/Output.h"

#include <QComboBox>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kapro;

namespace {
// 14 pages of 5 rows: A4 with 10 mm margins and 55 mm detail bands.
report::Report fourteenPages() {
    report::Report r;
    r.paper = QSizeF(210, 297);
    r.margins = QMarginsF(10, 10, 10, 10);
    // The margins leave 297 - 20 = 277 mm of height. Five bands take 275 mm and a sixth doesn't
    // fit, so 70 rows make 70 / 5 = 14 pages. Changing the paper, margins, band height or row
    // count changes the page numbers the tests expect.
    r.detail.height = 55;
    r.detail.elements = {report::dataText(QStringLiteral("N"), QRectF(0, 0, 100, 10), report::Font{})};
    r.pipeline = [] {
        report::RowSet set;
        set.fields = {QStringLiteral("N")};
        for (int i = 1; i <= 70; ++i)
            set.rows.push_back({QString::number(i)});
        return set;
    };
    return r;
}

// Shows a real preview window on the 14-page report for each test. The beep hook and the printer
// chooser are global and capture the fixture, so TearDown removes both.
class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        TNumEdit::Beep = [this] { ++beeps; };
        // Stands in for the print dialog, which would wait for a user. It counts the request and
        // returns false, so the tests can see that printing was asked for.
        report::setPrinterChooser([this](QPrinter&, QWidget*) {
            ++printDialogs;
            return false;
        });
        // The report must be in place before the window shows, because opening focuses the page
        // box and that generates the pages.
        form.ppViewer1->setReport(&r);
        form.show(); // Execute would block: the tests drive the shown window instead
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        TNumEdit::Beep = nullptr;
        report::setPrinterChooser(nullptr);
    }
    // Sends keys to the page box, not to the viewer, so the tests cover paging while the box holds
    // the focus.
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(form.NumEdit1, static_cast<Qt::Key>(k), m);
    }
    int page() const { return form.ppViewer1->absolutePageNo(); }
    QScrollBar* vbar() const { return form.ppViewer1->verticalScrollBar(); }

    // Declared before the form, so it is destroyed after it: the viewer was given a pointer to
    // this report.
    report::Report r = fourteenPages();
    TF_Preview form;
    int beeps = 0;
    int printDialogs = 0;
};
} // namespace

TEST_F(PreviewTest, OpeningFocusesThePageBoxWhichGeneratesTheReportOnce) {
    EXPECT_TRUE(form.NumEdit1->hasFocus());
    EXPECT_TRUE(form.Executed);
    EXPECT_EQ(form.ppViewer1->pageCount(), 14);
    EXPECT_EQ(page(), 1);
    EXPECT_EQ(form.NumEdit1->Value(), 1);
    EXPECT_EQ(form.AdrockComboBox1->currentText(), QStringLiteral("Largura da Página"));
    EXPECT_EQ(form.L_Status->text(), QStringLiteral("Página 1 de 14"));
    EXPECT_GT(vbar()->maximum(), 0); // page width: the page is taller than the window
}

TEST_F(PreviewTest, PageDownAtTheBottomShowsTheNextPageFromItsTop) {
    form.ppViewer1->gotoPage(2);
    // Page Down leaves the page only when the scroll bar is at its end, so the test goes there
    // first.
    vbar()->setValue(vbar()->maximum());
    key(Qt::Key_PageDown);
    EXPECT_EQ(page(), 3);
    EXPECT_EQ(vbar()->value(), 0);
    EXPECT_EQ(form.NumEdit1->Value(), 3);

    key(Qt::Key_PageUp); // top of page 3: page 2 from its bottom
    EXPECT_EQ(page(), 2);
    EXPECT_EQ(vbar()->value(), vbar()->maximum());

    key(Qt::Key_PageUp); // inside the page: ten line increments up
    EXPECT_EQ(page(), 2);
    // This needs a scroll range of at least ten steps. With a shorter one the bar would stop at 0
    // and the exact comparison would fail.
    EXPECT_EQ(vbar()->value(), vbar()->maximum() - 10 * vbar()->singleStep());
    key(Qt::Key_PageDown);
    EXPECT_EQ(vbar()->value(), vbar()->maximum());
    key(Qt::Key_Up);
    EXPECT_EQ(vbar()->value(), vbar()->maximum() - vbar()->singleStep());
}

TEST_F(PreviewTest, HomeAndEndWithExactlyCtrlChangePageOtherwiseScroll) {
    form.ppViewer1->gotoPage(5);
    // Halfway down, Home and End both have somewhere to go, so a key that did nothing would be
    // noticed.
    vbar()->setValue(vbar()->maximum() / 2);
    // Ctrl with Shift is not exactly Ctrl, so Home only scrolls to the top of page 5.
    key(Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(page(), 5);
    EXPECT_EQ(vbar()->value(), 0);
    key(Qt::Key_End);
    EXPECT_EQ(page(), 5);
    EXPECT_EQ(vbar()->value(), vbar()->maximum());
    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(page(), 14);
    key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(page(), 1);
    EXPECT_EQ(form.NumEdit1->Value(), 1);
}

TEST_F(PreviewTest, TypedPageNumberAndButtonsMoveTheViewerAndTheBoxFollows) {
    // With the old number selected, the typed digits replace it. Otherwise 12 would be mixed with
    // the 1 already there.
    form.NumEdit1->selectAll();
    QTest::keyClicks(form.NumEdit1, QStringLiteral("12"));
    key(Qt::Key_Return);
    EXPECT_EQ(page(), 12);
    EXPECT_EQ(form.NumEdit1->text(), QStringLiteral("12"));

    // From page 12 the buttons are checked in the order next (13), first (1), last (14) and
    // previous (13).
    form.SpeedButton5->click();
    EXPECT_EQ(page(), 13);
    EXPECT_EQ(form.NumEdit1->Value(), 13);
    form.SpeedButton3->click();
    EXPECT_EQ(page(), 1);
    form.SpeedButton6->click();
    EXPECT_EQ(page(), 14);
    form.SpeedButton4->click();
    EXPECT_EQ(page(), 13);
    EXPECT_EQ(form.NumEdit1->Value(), 13);

    form.NumEdit1->selectAll();
    QTest::keyClicks(form.NumEdit1, QStringLiteral("99"));
    key(Qt::Key_Return); // beyond the last page: the viewer stays at the last, the box shows it
    EXPECT_EQ(page(), 14);
    EXPECT_EQ(form.NumEdit1->Value(), 14);
}

TEST_F(PreviewTest, LettersAndDecimalSeparatorsInThePageBoxBeepAndChangeNothing) {
    // The caret stands behind the 1. Both separators are refused because the page box takes whole
    // numbers, so each of the three keys beeps once.
    form.NumEdit1->setCursorPosition(1);
    for (char c : {'x', ',', '.'})
        QTest::keyClick(form.NumEdit1, c);
    EXPECT_EQ(beeps, 3);
    EXPECT_EQ(form.NumEdit1->text(), QStringLiteral("1"));
}

TEST_F(PreviewTest, PageNumberTooLargeForAnIntegerIsAConversionError) {
    form.NumEdit1->setValue(1e12);
    // 1e12 is far above 2147483647, the largest 32-bit integer. The handler is called directly, so
    // the exception reaches the check without passing through Qt's event delivery.
    EXPECT_THROW(form.NumEdit1Exit(), std::runtime_error);
}

TEST_F(PreviewTest, ZoomChoices) {
    // Picks a zoom, runs the change handler itself and returns the resulting scale. The checks
    // compare scales with each other, so they don't depend on the screen's resolution.
    const auto choose = [&](const QString& text) {
        form.AdrockComboBox1->setCurrentText(text);
        form.AdrockComboBox1Change();
        return form.ppViewer1->pixelsPerMm();
    };
    const double normal = choose(QStringLiteral("Tamanho Normal"));
    EXPECT_DOUBLE_EQ(choose(QStringLiteral("100%")), normal);
    EXPECT_DOUBLE_EQ(choose(QStringLiteral("50%")), normal / 2);
    EXPECT_DOUBLE_EQ(choose(QStringLiteral("150%")), normal * 1.5);
    const double whole = choose(QStringLiteral("Página Inteira"));
    EXPECT_LT(whole, choose(QStringLiteral("Largura da Página")));
    // The comparison above left the zoom at page width, so the whole page has to be chosen again.
    choose(QStringLiteral("Página Inteira"));
    // With no scroll range the bar is at its top and its end at once, which is why a single Page
    // Down turns the page.
    EXPECT_EQ(vbar()->maximum(), 0);
    key(Qt::Key_PageDown); // the whole page is in view: Page Down turns the page
    EXPECT_EQ(page(), 2);
    EXPECT_TRUE(form.NumEdit1->hasFocus());
}

TEST_F(PreviewTest, MenuShortcutsPrintFocusAndClose) {
    key(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(printDialogs, 1);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(form.AdrockComboBox1->hasFocus());
    // Sent to the combo box, which has the focus now; key() would send it to the page box and
    // prove nothing about leaving the combo box.
    QTest::keyClick(form.AdrockComboBox1, Qt::Key_G, Qt::ControlModifier);
    EXPECT_TRUE(form.NumEdit1->hasFocus());
    form.B_Imprime->click();
    EXPECT_EQ(printDialogs, 2);
    key(Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
}

// Closing the window while the page box holds the focus and a page number not yet gone to: the box
// loses the focus as the window goes, and nothing may act on the half-destroyed window then.
TEST(PreviewClosing, ClosingWithTheFocusInThePageBoxGoesToNoPage) {
    report::Report r = fourteenPages();
    // Made with new so that the test decides when the window is destroyed and can still check the
    // counter afterwards.
    auto* form = new TF_Preview;
    form->ppViewer1->setReport(&r);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    ASSERT_TRUE(form->NumEdit1->hasFocus());
    form->NumEdit1->selectAll();
    // No Return follows, so the 5 stays in the box as a page not yet gone to.
    QTest::keyClicks(form->NumEdit1, QStringLiteral("5"));
    int pageChanges = 0;
    // Connected after the window has opened, so the page changes of the first generation are not
    // counted.
    QObject::connect(form->ppViewer1, &report::ReportViewer::pageChanged, [&] { ++pageChanges; });
    delete form;
    EXPECT_EQ(pageChanges, 0);
}
