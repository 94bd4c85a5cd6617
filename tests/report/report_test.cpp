// The banded renderer: pagination, stretching, system variables and the PDF output.
#include "fixtures/Pdf.h"
#include "report/Document.h"
#include "report/Output.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kapro::report;

namespace {

// Builds data for tallReport: the field names N and TEXTO must match those its dataText and memo
// elements ask for. Rows are numbered from 1, so the last of 60 reads "Linha 60". Without memoText
// the memo column is empty and the detail bands keep their set height.
RowSet numberedRows(int count, const QString& memoText = QString()) {
    RowSet set;
    set.fields = {QStringLiteral("N"), QStringLiteral("TEXTO")};
    for (int i = 1; i <= count; ++i)
        set.rows.push_back({QStringLiteral("Linha %1").arg(i), memoText});
    return set;
}

// A4 with 10 mm margins: 277 mm of height, 20 mm header, 7 mm footer, so 25 detail bands of 10 mm
// fit on a page.
Report tallReport(RowSet rows) {
    Report r;
    r.paper = QSizeF(210, 297);
    r.margins = QMarginsF(10, 10, 10, 10);
    r.header.height = 20;
    r.header.elements = {label(QStringLiteral("Cabeçalho"), QRectF(0, 2, 100, 8), Font{}), hline(0, 18, 190)};
    r.detail.height = 10;
    // The memo can make its band taller than the 10 mm set above, so the 25 bands per page hold
    // only while its text fits.
    r.detail.elements = {grid(0, 0, {40, 150}), dataText(QStringLiteral("N"), QRectF(1, 1, 38, 8), Font{}),
                         memo(QStringLiteral("TEXTO"), QRectF(41, 1, 148, 8), Font{})};
    r.footer.height = 7;
    r.footer.elements = {variable(SystemVariable::PageSetDesc, QPointF(150, 1), Font{})};
    // The rows are captured by value, so the report can outlive the argument and be generated
    // again from the same data.
    r.pipeline = [rows] { return rows; };
    return r;
}

// Pages count from 0. Each comparison adds 1 or 0, so header and footer bands are left out.
int detailCount(const Document& doc, int page) {
    int n = 0;
    for (const PlacedBand& b : doc.page(page))
        n += b.kind == BandKind::Detail;
    return n;
}

} // namespace

TEST(ReportPagination, DetailBandsFillPagesBetweenHeaderAndFooter) {
    struct Case {
        int rows;
        int pages;
        int onLastPage;
    };
    // The cases sit on the page limits: 25 rows fill one page exactly, 26 leave one row for a
    // second, and 60 split into 25 + 25 + 10. With no rows there is still one page, holding only
    // header and footer.
    for (const Case c : {Case{0, 1, 0}, Case{1, 1, 1}, Case{25, 1, 25}, Case{26, 2, 1}, Case{60, 3, 10}}) {
        Report r = tallReport(numberedRows(c.rows));
        const Document doc = Document::generate(r);
        // A wrong page count must stop the test here, since the next line uses it as a page index.
        ASSERT_EQ(doc.pageCount(), c.pages) << c.rows << " rows";
        EXPECT_EQ(detailCount(doc, c.pages - 1), c.onLastPage) << c.rows << " rows";
        for (int p = 0; p < doc.pageCount(); ++p) {
            const auto& bands = doc.page(p);
            EXPECT_EQ(bands.front().kind, BandKind::Header);
            // Band positions are measured from the paper's edge, so the first band starts at the
            // 10 mm margin.
            EXPECT_DOUBLE_EQ(bands.front().top, 10);
            EXPECT_EQ(bands.back().kind, BandKind::Footer);
            // The footer stays at 280 mm even on a page with few or no rows; it does not move up
            // behind the last detail band.
            EXPECT_DOUBLE_EQ(bands.back().top, 297 - 10 - 7);
        }
    }
}

TEST(ReportPagination, MemoStretchesItsBandAndPushesRowsToTheNextPage) {
    const QString longText = QString(QStringLiteral("palavra ")).repeated(200);
    Report r = tallReport(numberedRows(10, longText));
    const Document doc = Document::generate(r);
    // Index 0 is the header, so index 1 is the first detail band.
    const PlacedBand& first = doc.page(0)[1];
    ASSERT_EQ(first.kind, BandKind::Detail);
    EXPECT_GT(first.height, 25.0); // 200 words in 148 mm of 10 points need far more than one line
    EXPECT_GT(doc.pageCount(), 1);
    // Bands follow each other without overlapping and stay above the footer.
    for (int p = 0; p < doc.pageCount(); ++p) {
        double bottom = 0;
        for (const PlacedBand& b : doc.page(p)) {
            // The tolerance absorbs rounding in the summed heights. The footer is the last band of
            // the page, so this also catches a detail band that runs into it.
            EXPECT_GE(b.top + 1e-9, bottom);
            bottom = b.top + b.height;
        }
    }
}

TEST(ReportPagination, BeforePrintRunsAtEachGenerationAndSeesNamedElements) {
    Report r = tallReport(numberedRows(1));
    r.header.elements.push_back(
        named(label(QString(), QRectF(100, 2, 80, 8), Font{}), QStringLiteral("lbEmpresa")));
    int runs = 0;
    // The callback holds r by reference and changes the report itself, so the text it sets is
    // still there after generation; the checks below read it from r.
    r.beforePrint = [&] {
        ++runs;
        r.find(QStringLiteral("lbEmpresa"))->text = QStringLiteral("EMPRESA %1").arg(runs);
    };
    Document::generate(r);
    const Document second = Document::generate(r);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(r.find(QStringLiteral("lbEmpresa"))->text, QStringLiteral("EMPRESA 2"));
    EXPECT_EQ(r.find(QStringLiteral("missing")), nullptr);
}

// Sixty rows give three pages. The total in "Página 1 de 3" can only be printed once all pages are
// laid out, and the header text must appear once per page.
TEST(ReportOutput, PdfHasOnePagePerGeneratedPageWithPageNumbersAndData) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.pdf"));
    Report r = tallReport(numberedRows(60));
    const Document doc = Document::generate(r);
    exportPdf(doc, path);
    EXPECT_EQ(kapro::test::pdfPageCount(path), 3);
    const QString text = kapro::test::pdfText(path);
    EXPECT_TRUE(text.contains(QStringLiteral("Página 1 de 3")));
    EXPECT_TRUE(text.contains(QStringLiteral("Página 3 de 3")));
    EXPECT_TRUE(text.contains(QStringLiteral("Linha 60")));
    EXPECT_EQ(text.count(QStringLiteral("Cabeçalho")), 3);
}

TEST(ReportOutput, PdfToAnUnwritablePlaceThrows) {
    Report r = tallReport(numberedRows(1));
    // Generated outside the expectation, so the exception has to come from exportPdf.
    const Document doc = Document::generate(r);
    EXPECT_THROW(exportPdf(doc, QStringLiteral("/nonexistent-folder/x.pdf")), std::runtime_error);
}

TEST(ReportOutput, PageImageDrawsOnWhitePaper) {
    Report r = tallReport(numberedRows(3));
    const Document doc = Document::generate(r);
    const QImage img = pageImage(doc, 0, 72);
    // At 72 dots per inch the 210 mm width gives 595.28, rounded to 595 pixels.
    EXPECT_EQ(img.width(), qRound(210 / 25.4 * 72));
    EXPECT_EQ(img.pixelColor(2, 2), QColor(Qt::white)); // inside the margin
    int dark = 0;
    // The row at 28 mm is pixel 79. The line covers 190 of the 210 mm, so asking for half the
    // width leaves room for soft edges.
    for (int x = 0; x < img.width(); ++x) // the header line at 10 + 18 mm from the top
        dark += qGray(img.pixel(x, qRound(28 / 25.4 * 72))) < 128;
    EXPECT_GT(dark, img.width() / 2);
}
