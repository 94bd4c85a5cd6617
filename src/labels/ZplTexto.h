#pragma once
// Filling a ZPL layout's placeholders with the columns of one data row.
#include <QString>
#include <vector>

namespace kapro {

// One column of a data row: its display name and its value as text.
struct ColunaZpl {
    QString nome;
    QString valor;
};

// For each column in order: when the text contains "<<NAME>>" with the exact letter case, every
// occurrence (ignoring case) becomes the value; when it contains "<<UNICODE NAME>>" exactly, every
// occurrence becomes the value decoded from hexadecimal UTF-16LE (HexParaUnicode). Placeholders
// without a column stay as they are.
//
// Data never changes the label's structure: a substituted value is not searched for placeholders
// again, and a value holding the ZPL prefixes ^ or ~ is written in field-hex form (^FH, indicator
// "_" unless the field sets its own), its indicator characters included: the field gets ^FH before
// its ^FD when it lacked one, and the field's literal indicator characters and its other values are
// then hex-encoded too, so they print the same. In a field with its own ^FH, a value without ^ or ~
// goes as it is (hex codes the layout's SQL supplies print as the characters they code). Outside
// field data (^FD/^FV to the next ^) the prefixes are dropped from values.
QString preencherZpl(const QString& zpl, const std::vector<ColunaZpl>& colunas);

} // namespace kapro
