/*
 * Turns the error catalogue into an Oracle statement of constant rows and describes the report
 * that prints them. The column names set in the statement's first select are the field names the
 * detail band prints, so the two functions must change together. Neither runs a query or prints.
 */
#include "screen/ErrorCatalogue.h"

#include <QCoreApplication>

namespace kapro {

namespace {
// A constant as an Oracle string literal (quotes doubled).
QString literal(const char* text) {
    // Inner quotes are doubled before the outer ones are added: D'agua becomes 'D''agua'.
    return u'\'' + QString::fromUtf8(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}
} // namespace

QString listErrorSql() {
    QStringList selects;
    // The four texts go into one arg call, which replaces the markers in a single pass, so a "%1"
    // inside a catalogue text stays as written.
    for (const ErrorCatalogueEntry& e : errorCatalogue()) {
        // The first select names the columns of the whole union.
        if (selects.isEmpty())
            selects << QStringLiteral("SELECT %1 CODIGO, %2 DESCRICAO, %3 LABEL1, %4 LABEL2 FROM DUAL")
                           .arg(literal(e.codigo), literal(e.descricao), literal(e.label1),
                                literal(e.label2));
        else
            selects << QStringLiteral("SELECT %1, %2, %3, %4 FROM DUAL")
                           .arg(literal(e.codigo), literal(e.descricao), literal(e.label1),
                                literal(e.label2));
    }
    // UNION ALL keeps entries whose four texts are equal, which UNION would merge. An empty
    // catalogue gives an empty statement.
    return selects.join(QStringLiteral("\nUNION ALL\n"));
}

report::Report listErrorLayout() {
    using namespace report;
    const Font caption{QStringLiteral("Arial"), 8, true};
    const Font small{QStringLiteral("Arial"), 8};

    Report r;
    r.name = QStringLiteral("ppRListError");
    r.paper = QSizeF(215.9, 279.4);
    // The margins leave 215.9 - 2 * 6.35 = 203.2 mm of width; the header's rules end near 200.02
    // mm.
    r.margins = QMarginsF(6.35, 6.35, 6.35, 6.35);

    r.header.height = 25.4;
    r.header.elements = {
        image(QStringLiteral("ppImage2"), QRectF(2.383, 0.529, 47.889, 16.139)),
        named(label(QCoreApplication::translate("TListError", "Tabela de Erros do PLC / ERP"),
                    QRectF(100.542, 2.106, 94.192, 7.673), Font{QStringLiteral("Arial"), 18, true},
                    Qt::AlignRight | Qt::AlignVCenter),
              QStringLiteral("ppLabelTitulo")),
        hline(2.378, 18.238, 197.644),
        named(label(QCoreApplication::translate("TListError", "Código DataMatrix"),
                    QRectF(2.381, 19.308, 0, 0), caption),
              QStringLiteral("ppLabelCodDataMatrix")),
        named(label(QCoreApplication::translate("TListError", "Descrição do Erro"),
                    QRectF(31.744, 19.308, 0, 0), caption),
              QStringLiteral("ppLabelDescErro")),
        hline(2.381, 23.542, 197.644),
    };

    // One grid row of three cells: code, description, the two sample readings stacked.
    constexpr double kRow = 10.848;
    // The three columns add up to 197.45 mm, so the grid ends at 199.831 mm, just inside the
    // header's rules.
    constexpr double kLeft = 2.381;
    constexpr double kCode = 25.781;
    constexpr double kDescription = 83.785;
    constexpr double kReadings = 87.884;
    constexpr double kReadingsWidth = 85.768;
    constexpr double kPad = 1.0;
    // Centres the readings in the third column: it starts at 111.947 mm, and half the spare 2.116
    // mm puts the texts at 113.005 mm.
    const double readingsLeft = kLeft + kCode + kDescription + (kReadings - kReadingsWidth) / 2;
    // Word-wrapped; a description longer than the row grows the row instead of crossing the grid.
    Element description =
        memo(QStringLiteral("DESCRICAO"), QRectF(kLeft + kCode + kPad, 0, kDescription - 2 * kPad, kRow),
             Font{QStringLiteral("Arial"), 9});
    // The memo builder takes no alignment, so it is set afterwards.
    description.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    r.detail.height = kRow;
    // Both readings fit the row without overlapping: the first spans 1.058 to 4.558 mm, the second
    // 5.556 to 9.056 mm, of 10.848 mm.
    r.detail.elements = {
        grid(kLeft, 0, {kCode, kDescription, kReadings}),
        dataText(QStringLiteral("CODIGO"), QRectF(kLeft, 0, kCode, kRow), Font{QStringLiteral("Arial"), 10},
                 Qt::AlignCenter),
        description,
        dataText(QStringLiteral("LABEL1"), QRectF(readingsLeft, 1.058, kReadingsWidth, 3.5),
                 Font{QStringLiteral("Arial"), 7}, Qt::AlignHCenter | Qt::AlignTop),
        dataText(QStringLiteral("LABEL2"), QRectF(readingsLeft, 5.556, kReadingsWidth, 3.5),
                 Font{QStringLiteral("Arial"), 7, true, false, Qt::red}, Qt::AlignHCenter | Qt::AlignTop),
    };

    r.footer.height = 4.763;
    r.footer.elements = {
        label(QStringLiteral("Velantra - Sistemas Coperativos"), QRectF(2.383, 1.058, 0, 0), small),
        variable(SystemVariable::PrintDateTime, QPointF(155.323, 0.794), small),
        variable(SystemVariable::PageSetDesc, QPointF(189.19, 0.794), small),
    };
    // Take the logo element with find() from the report that will be printed: the pointer does not
    // follow a copy.
    return r;
}

} // namespace kapro
