/*
 * Looks up cells and elements by name and builds the elements that a report's bands hold. The text
 * builders stack: memo starts from dataText, which starts from label, so a change to label's
 * defaults reaches them both, and variable too. Builders return plain values that the caller can
 * still adjust before placing them in a band.
 */
#include "report/Report.h"

namespace kapro::report {

QString RowSet::value(int row, const QString& field) const {
    // The match is case-sensitive, and dataText upper-cases its field name.
    const int column = fields.indexOf(field, 0);
    if (column < 0 || row < 0 || row >= static_cast<int>(rows.size()))
        return {};
    const QStringList& r = rows[static_cast<size_t>(row)];
    // A row may hold fewer texts than there are fields; its missing cells read as empty.
    return column < r.size() ? r[column] : QString();
}

Element* Report::find(const QString& elementName) {
    // With duplicate names the header wins over the detail, then the footer. The pointer goes into
    // the band's vector, so adding elements there can invalidate it.
    for (Band* band : {&header, &detail, &footer})
        for (Element& e : band->elements)
            if (e.name == elementName)
                return &e;
    return nullptr;
}

Element label(const QString& text, QRectF rect, Font font, Qt::Alignment align) {
    Element e;
    e.kind = Element::Kind::Label;
    e.text = text;
    e.rect = rect;
    e.font = std::move(font);
    e.alignment = align;
    return e;
}

Element dataText(const QString& field, QRectF rect, Font font, Qt::Alignment align) {
    Element e = label(field.toUpper(), rect, std::move(font), align);
    e.kind = Element::Kind::DataText;
    return e;
}

Element memo(const QString& field, QRectF rect, Font font) {
    Element e = dataText(field, rect, std::move(font));
    e.kind = Element::Kind::Memo;
    e.wordWrap = true;
    return e;
}

Element image(const QString& name, QRectF rect) {
    Element e;
    e.kind = Element::Kind::Image;
    e.name = name;
    e.rect = rect;
    return e;
}

Element hline(double left, double top, double width, double points) {
    Element e;
    e.kind = Element::Kind::Line;
    e.rect = QRectF(left, top, width, 0);
    e.lineWidth = points;
    return e;
}

Element variable(SystemVariable v, QPointF pos, Font font, Qt::Alignment align, double width) {
    Element e = label(QString(), QRectF(pos, QSizeF(width, 0)), std::move(font), align);
    e.kind = Element::Kind::Variable;
    e.variable = v;
    return e;
}

Element grid(double left, double top, std::vector<double> columns) {
    Element e;
    e.kind = Element::Kind::Grid;
    double width = 0;
    for (double c : columns)
        width += c;
    e.rect = QRectF(left, top, width, 0);
    e.columns = std::move(columns);
    e.lineWidth = 0.5;
    return e;
}

} // namespace kapro::report
