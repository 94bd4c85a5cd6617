#pragma once
// A generated report: the description as it stood after its before-print handler, the rows of its
// pipeline and the pages, computed once. Any page renders to any paint device.
#include "report/Report.h"

#include <QDateTime>
#include <vector>

class QPainter;

namespace kapro::report {

enum class BandKind { Header, Detail, Footer };

struct PlacedBand {
    BandKind kind;
    int row;       // data row of a detail band, -1 for header and footer
    double top;    // mm from the paper's top edge
    double height; // mm, after stretching
};

class Document {
public:
    // Runs the report's before-print handler, reads its pipeline and paginates.
    static Document generate(Report& report);

    int pageCount() const { return static_cast<int>(m_pages.size()); }
    QSizeF paperSize() const { return m_report.paper; }
    const std::vector<PlacedBand>& page(int index) const { return m_pages[static_cast<size_t>(index)]; }
    const RowSet& rows() const { return m_rows; }

    // Draws page index (0-based) with the paper's top left corner at the painter's origin and
    // pixelsPerMm device pixels per millimetre. The painter's state is restored afterwards.
    void renderPage(QPainter& painter, int index, double pixelsPerMm) const;

private:
    Document() = default;
    const Band& band(BandKind kind) const;
    double bandHeight(const Band& b, int row) const;
    void renderBand(QPainter& painter, const PlacedBand& placed, int pageNo) const;
    void renderElement(QPainter& painter, const Element& e, const PlacedBand& placed, int pageNo) const;
    QString textOf(const Element& e, int row, int pageNo) const;

    Report m_report;
    RowSet m_rows;
    QDateTime m_printed;
    std::vector<std::vector<PlacedBand>> m_pages;
};

} // namespace kapro::report
