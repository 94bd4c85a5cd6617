/*
 * Lays a report out into pages of placed bands and later paints those pages. generate() works in
 * millimetres and stores only each band's kind, data row, top and height; element texts are worked
 * out again from the stored rows whenever a page is painted. Band heights and painting use the
 * same font and wrapping helpers, which is what makes a stretched memo fit the space reserved for
 * it. renderPage() scales the painter once, so the drawing code below it is independent of the
 * device's resolution.
 */
#include "report/Document.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

namespace kapro::report {

namespace {
// Drawing works in hundredths of a millimetre: fonts take integral pixel sizes, and this unit
// keeps their rounding below 0.2 % at 7 points.
constexpr double kUnits = 100.0;
constexpr double kMmPerPoint = 25.4 / 72.0;

QFont qfont(const Font& f) {
    QFont font(f.family);
    // 7 points are 2.469 mm, or 246.9 units, and become 247 pixels. The lower bound of 1 is there
    // because Qt rejects a pixel size of zero or less.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(f.points * kMmPerPoint * kUnits))));
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QRectF toUnits(const QRectF& mm) {
    return {mm.x() * kUnits, mm.y() * kUnits, mm.width() * kUnits, mm.height() * kUnits};
}

// A text element's rectangle in mm: width or height 0 take the size of the text.
QRectF textRect(const Element& e, const QString& text) {
    QRectF r = e.rect;
    const QFontMetricsF metrics(qfont(e.font));
    if (r.width() <= 0)
        r.setWidth(metrics.horizontalAdvance(text) / kUnits);
    if (r.height() <= 0)
        r.setHeight(metrics.height() / kUnits);
    return r;
}

int textFlags(const Element& e) {
    return static_cast<int>(e.alignment) | (e.wordWrap ? Qt::TextWordWrap : 0);
}

// Height in mm the memo needs to show all of text within its width.
double memoHeight(const Element& e, const QString& text) {
    const QFontMetricsF metrics(qfont(e.font));
    // The huge height leaves the width as the only limit, so the measured height is that of the
    // whole wrapped text.
    const QRectF bounds(0, 0, e.rect.width() * kUnits, 1e9);
    return metrics.boundingRect(bounds, textFlags(e), text).height() / kUnits;
}
} // namespace

// The handler runs first, so its edits to the report are in the copy that layout and painting
// read, and it can still influence what the pipeline returns. With no rows the result is still one
// page, holding whichever of header and footer have a height.
Document Document::generate(Report& report) {
    if (report.beforePrint)
        report.beforePrint();
    Document doc;
    doc.m_report = report;
    doc.m_printed = QDateTime::currentDateTime();
    if (report.pipeline)
        doc.m_rows = report.pipeline();

    const Report& r = doc.m_report;
    const double top = r.margins.top();
    const double bottom = r.paper.height() - r.margins.bottom();
    const double detailBottom = bottom - r.footer.height;
    // Starts a page and returns the y at which its first detail band goes.
    const auto newPage = [&] {
        doc.m_pages.emplace_back();
        if (r.header.height > 0)
            doc.m_pages.back().push_back({BandKind::Header, -1, top, r.header.height});
        return top + r.header.height;
    };
    const auto closePage = [&] {
        if (r.footer.height > 0)
            doc.m_pages.back().push_back({BandKind::Footer, -1, detailBottom, r.footer.height});
    };

    double y = newPage();
    // Keeps a tall first row from leaving a page without details behind it. It needs no reset
    // after newPage(), because the row that caused the break is placed there at once.
    bool pageHasDetail = false;
    for (int row = 0; row < static_cast<int>(doc.m_rows.rows.size()); ++row) {
        // With paper 297 mm high, margins of 10, a header of 20 and a footer of 10, details run
        // from 30 to 277. Rows of 6 mm fit 41 times, up to 276; the next would end at 282 and
        // opens a new page.
        const double h = doc.bandHeight(r.detail, row);
        // A band taller than a whole page is printed alone on its page, cut at the footer.
        if (pageHasDetail && y + h > detailBottom) {
            closePage();
            y = newPage();
        }
        doc.m_pages.back().push_back({BandKind::Detail, row, y, h});
        y += h;
        pageHasDetail = true;
    }
    closePage();
    return doc;
}

const Band& Document::band(BandKind kind) const {
    switch (kind) {
    case BandKind::Header:
        return m_report.header;
    case BandKind::Footer:
        return m_report.footer;
    default:
        return m_report.detail;
    }
}

// Grows the band until its neediest visible memo fits, keeping the blank space designed below that
// memo. In a 10 mm band, a memo at top 2 with height 5 leaves a gap of 3; text needing 12 mm gives
// 2 + 12 + 3 = 17. Memo text ignores the page number, hence the 0.
double Document::bandHeight(const Band& b, int row) const {
    double h = b.height;
    for (const Element& e : b.elements) {
        if (e.kind != Element::Kind::Memo || !e.visible)
            continue;
        const double gapBelow = std::max(0.0, b.height - e.rect.bottom());
        h = std::max(h,
                     e.rect.top() + std::max(e.rect.height(), memoHeight(e, textOf(e, row, 0))) + gapBelow);
    }
    return h;
}

// index must be below pageCount(), as page() does not check it. Page numbers in the text count
// from 1.
void Document::renderPage(QPainter& painter, int index, double pixelsPerMm) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(pixelsPerMm / kUnits, pixelsPerMm / kUnits);
    for (const PlacedBand& placed : page(index))
        renderBand(painter, placed, index + 1);
    painter.restore();
}

void Document::renderBand(QPainter& painter, const PlacedBand& placed, int pageNo) const {
    painter.save();
    painter.translate(m_report.margins.left() * kUnits, placed.top * kUnits);
    // Element positions are relative to the left margin and the band's top. The clip reaches the
    // paper's right edge, so content may extend into the right margin but not above or below its
    // band.
    painter.setClipRect(
        QRectF(0, 0, (m_report.paper.width() - m_report.margins.left()) * kUnits, placed.height * kUnits));
    for (const Element& e : band(placed.kind).elements)
        if (e.visible)
            renderElement(painter, e, placed, pageNo);
    painter.restore();
}

QString Document::textOf(const Element& e, int row, int pageNo) const {
    switch (e.kind) {
    case Element::Kind::DataText:
    case Element::Kind::Memo:
        return m_rows.value(row, e.text);
    case Element::Kind::Variable:
        switch (e.variable) {
        case SystemVariable::PrintDateTime:
            // Uses the moment stored by generate(), so all pages and repeated renderings show the
            // same time.
            return m_printed.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        case SystemVariable::PrintDate:
            return m_printed.toString(QStringLiteral("dd/MM/yyyy"));
        case SystemVariable::PageNumber:
            return QString::number(pageNo);
        // The total is known here because variables are resolved while painting, after pagination
        // has finished.
        case SystemVariable::PageSetDesc:
            return QCoreApplication::translate("kapro::report::Document", "Página %1 de %2")
                .arg(pageNo)
                .arg(pageCount());
        }
        return {};
    default:
        return e.text;
    }
}

void Document::renderElement(QPainter& painter, const Element& e, const PlacedBand& placed,
                             int pageNo) const {
    // Zero for headers and footers, which are placed at their designed height.
    const double stretch = placed.height - band(placed.kind).height; // mm the band grew by
    switch (e.kind) {
    case Element::Kind::Line: {
        painter.setPen(QPen(Qt::black, e.lineWidth * kMmPerPoint * kUnits, Qt::SolidLine, Qt::FlatCap));
        const QPointF from(e.rect.left() * kUnits, e.rect.top() * kUnits);
        painter.drawLine(from, from + QPointF(e.rect.width() * kUnits, e.rect.height() * kUnits));
        return;
    }
    case Element::Kind::Grid: {
        painter.setPen(QPen(Qt::black, e.lineWidth * kMmPerPoint * kUnits));
        painter.setBrush(Qt::NoBrush);
        // A grid with its own height grows along with the band; one without reaches down to the
        // band's bottom edge.
        const double height = e.rect.height() > 0 ? e.rect.height() + stretch : placed.height - e.rect.top();
        double x = e.rect.left();
        // The column widths alone set the grid's width: from x = 10, columns of 30 and 50 give
        // boxes 10 to 40 and 40 to 90, sharing the border at 40.
        for (double w : e.columns) {
            painter.drawRect(toUnits(QRectF(x, e.rect.top(), w, height)));
            x += w;
        }
        return;
    }
    case Element::Kind::Image: {
        if (e.image.isNull())
            return;
        QRectF target = toUnits(e.rect);
        if (e.keepAspectRatio) {
            // A 200 x 100 pixel image in a 40 x 40 mm box becomes 40 x 20 mm, centred with 10 mm
            // free above and below.
            const QSizeF fitted = QSizeF(e.image.size()).scaled(target.size(), Qt::KeepAspectRatio);
            target = QRectF(target.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
        }
        painter.drawImage(target, e.image);
        return;
    }
    default:
        break;
    }
    const QString text = textOf(e, placed.row, pageNo);
    QRectF rect = textRect(e, text);
    // Adds the growth that bandHeight() reserved: in its example 17 - 10 = 7, so the 5 mm memo
    // gets the 12 mm its text needs.
    if (e.kind == Element::Kind::Memo)
        rect.setHeight(rect.height() + stretch);
    painter.setFont(qfont(e.font));
    painter.setPen(e.font.color);
    painter.drawText(toUnits(rect), textFlags(e), text);
}

} // namespace kapro::report
