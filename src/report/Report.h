#pragma once
// A banded report as a description: paper, margins, a page header, a detail band printed once per
// data row, and a page footer, each holding positioned elements. Measures are millimetres from the
// band's top left corner. Generation (Document) pulls the rows once and paginates.
#include <QColor>
#include <QImage>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace kapro {
class TQuery;
}

namespace kapro::report {

struct Font {
    QString family = QStringLiteral("Arial");
    double points = 10;
    bool bold = false;
    bool italic = false;
    QColor color = Qt::black;
};

enum class SystemVariable {
    PrintDateTime, // "dd/mm/yyyy hh:mm:ss" of the generation
    PrintDate,     // "dd/mm/yyyy"
    PageNumber,    // "3"
    PageSetDesc,   // "Página 3 de 7"
};

struct Element {
    enum class Kind {
        Label,    // fixed text
        DataText, // one line: the field's value of the current row
        Memo,     // the field's value, word-wrapped; the band grows to show all of it
        Image,    // stretched over its rectangle, or fitted keeping the aspect ratio
        Line,     // from the top left corner over width (horizontal) or height (vertical)
        Variable, // a system variable
        Grid,     // table grid: cell borders across the band, one cell per column width
    };

    Kind kind = Kind::Label;
    QString name; // for lookup by the report's before-print handler
    QRectF rect;  // mm; a label of width or height 0 takes the size of its text
    QString text; // caption of a label; field name of a data text or memo
    Font font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = false;
    QImage image;
    bool keepAspectRatio = false;
    double lineWidth = 0.75; // points, lines and grid borders
    SystemVariable variable = SystemVariable::PageNumber;
    std::vector<double> columns; // grid column widths, mm
    bool visible = true;
    int tag = 0; // free marker for the report's handlers
};

struct Band {
    double height = 0; // mm; a detail band with a memo grows with its content
    std::vector<Element> elements;
};

// The data a report prints: field names and rows of display texts.
struct RowSet {
    QStringList fields;
    std::vector<QStringList> rows;
    QString value(int row, const QString& field) const; // "" for an unknown field
};

// Reads every row of an open query as display texts (dates "dd/mm/yyyy", numbers with the decimal
// comma), then leaves the query on the row it was on. dateFields names columns that hold dates
// whatever kind the database reports for them.
RowSet rowsOf(TQuery& query, const QStringList& dateFields = {});

struct Report {
    QString name;
    QSizeF paper{215.9, 279.4};                // mm, portrait
    QMarginsF margins{6.35, 6.35, 6.35, 6.35}; // left, top, right, bottom, mm
    Band header;
    Band detail;
    Band footer;
    std::function<RowSet()> pipeline;  // none: no detail rows
    std::function<void()> beforePrint; // runs at the start of each generation

    Element* find(const QString& elementName); // nullptr when no element has that name
};

// Element builders for the common cases.
Element label(const QString& text, QRectF rect, Font font,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop);
Element dataText(const QString& field, QRectF rect, Font font,
                 Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop);
Element memo(const QString& field, QRectF rect, Font font);
Element image(const QString& name, QRectF rect);
Element hline(double left, double top, double width, double points = 0.75);
Element variable(SystemVariable v, QPointF pos, Font font, Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop,
                 double width = 0);
Element grid(double left, double top, std::vector<double> columns);

inline Element named(Element e, const QString& name) {
    e.name = name;
    return e;
}

} // namespace kapro::report
