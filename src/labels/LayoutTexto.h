#pragma once
// Text layouts: each field of a layout record becomes one column of a SELECT over the layout's data
// SQL; the columns of a result row are then joined back into the record's lines.
#include "db/TQuery.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kapro {

// One row of KAPRO_VEN.LAYOUT_EXP_CAMPO with its record's order and FIXO flag.
struct CampoLayout {
    int ordemRegistro = 0;
    QString tipo;    // "V" value, "U" Unicode value (both name a data column), anything else a constant
    QString formato; // TO_CHAR format of numbers and dates
    int tamanho = 0; // width of fixed records
    QString conteudo;
    bool eliminaEspacoVazio = false;
    bool fixo = false;
};

// The select-list expression of one field; kind is the data column's kind for value fields (ignored
// for constants). Columns are named X<record order>, with "UNICODE" appended for Unicode fields.
QString MontarColunaLayout(const CampoLayout& campo, FieldKind tipoColuna);

// Whether the field is a value field (names a data column).
bool campoDeValor(const CampoLayout& campo);

// The select list: "SELECT " + first expression, each further one after ", " and a carriage return.
QString montarListaSelecao(const QStringList& expressoes);
// The combined statement over the data SQL.
QString montarSelecaoCombinada(const QStringList& expressoes, const QString& sqlDados);

struct ColunaTexto {
    QString nome;
    QString valor;
};

// The lines of one result row: a column's key is its name up to the first "_"; consecutive columns
// with the same key form one line, their texts concatenated; each line trimmed of blanks at both ends.
QStringList linhasDoRegistro(const std::vector<ColunaTexto>& colunas);

} // namespace kapro
