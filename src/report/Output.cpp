/*
 * Sends the pages of a generated document to a PDF file, a printer or an image. Each route works
 * out the device's pixels per millimetre and leaves the drawing to Document::renderPage(). The
 * dialog route first lets a replaceable chooser configure the printer, then passes that printer on
 * to printDocument().
 */
#include "report/Output.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kapro::report {

namespace {
constexpr double kMmPerInch = 25.4;

// Margins are zero because the document already offsets its bands by the report's own margins.
QPageLayout pageLayout(const Document& doc) {
    return QPageLayout(QPageSize(doc.paperSize(), QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF());
}

bool showPrintDialog(QPrinter& printer, QWidget* parent) {
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

// Set and read on the UI thread only.
PrinterChooser& chooser() {
    // Starts out empty, which printWithDialog() takes as the platform's dialog.
    static PrinterChooser c;
    return c;
}
} // namespace

void exportPdf(const Document& doc, const QString& path) {
    QPdfWriter writer(path);
    writer.setPageLayout(pageLayout(doc));
    writer.setCreator(QStringLiteral("Kapro"));
    QPainter painter;
    if (!painter.begin(&writer))
        throw std::runtime_error(("Não foi possível gravar o arquivo " + path).toStdString());
    const double pixelsPerMm = writer.resolution() / kMmPerInch;
    for (int i = 0; i < doc.pageCount(); ++i) {
        // begin() has already opened the first page, so a new one is needed only between pages.
        if (i > 0)
            writer.newPage();
        doc.renderPage(painter, i, pixelsPerMm);
    }
    painter.end();
}

void printDocument(const Document& doc, QPrinter& printer) {
    // renderPage() expects the origin at the paper's corner, not at the printable area.
    printer.setFullPage(true);
    printer.setPageLayout(pageLayout(doc));
    int from = 1;
    int to = doc.pageCount();
    // Printer pages count from 1. For a document of 5 pages, a range of 2 to 9 prints 2 to 5, and
    // a last page below the first prints just the first.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(1, printer.fromPage());
        to = std::min(doc.pageCount(), std::max(from, printer.toPage()));
    }
    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error("Não foi possível iniciar a impressão.");
    const double pixelsPerMm = printer.resolution() / kMmPerInch;
    for (int page = from; page <= to; ++page) {
        if (page > from)
            printer.newPage();
        doc.renderPage(painter, page - 1, pixelsPerMm);
    }
    painter.end();
}

void setPrinterChooser(PrinterChooser c) {
    chooser() = std::move(c);
}

bool printWithDialog(const Document& doc, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(pageLayout(doc));
    // Sets the range the chooser starts from; printDocument() applies it only when the print range
    // is PageRange.
    printer.setFromTo(1, doc.pageCount());
    const bool chosen = chooser() ? chooser()(printer, parent) : showPrintDialog(printer, parent);
    if (chosen)
        printDocument(doc, printer);
    return chosen;
}

QImage pageImage(const Document& doc, int index, double dotsPerInch) {
    const double pixelsPerMm = dotsPerInch / kMmPerInch;
    const QSizeF paper = doc.paperSize();
    // A4 at 96 dpi gives 794 x 1123 pixels.
    QImage img(static_cast<int>(std::lround(paper.width() * pixelsPerMm)),
               static_cast<int>(std::lround(paper.height() * pixelsPerMm)), QImage::Format_RGB32);
    // A new QImage has undefined pixels, and renderPage() paints no background.
    img.fill(Qt::white);
    QPainter painter(&img);
    doc.renderPage(painter, index, pixelsPerMm);
    return img;
}

} // namespace kapro::report
