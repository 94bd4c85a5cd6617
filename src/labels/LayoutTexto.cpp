/*
 * Builds the Oracle SELECT that produces a text layout's columns, and folds each result row back
 * into text lines. MontarColunaLayout turns a field into one aliased expression, taking the quoted
 * column for value fields and a string literal for the rest. The expressions then pass through
 * montarSelecaoCombinada, which wraps the data SQL as a subquery. After the query has run,
 * linhasDoRegistro groups the returned columns by name. Nothing is kept between calls.
 */
#include "labels/LayoutTexto.h"

namespace kapro {

namespace {

// Decimal comma, dot for digit groups.
const QString kNls = QStringLiteral("'NLS_NUMERIC_CHARACTERS='',.'''");

// The inner quotes are doubled before the outer pair is added, so the delimiters stay single: with
// an apostrophe, D'Agua becomes 'D''Agua'.
QString entre(QChar aspa, const QString& texto) {
    return aspa + QString(texto).replace(aspa, QString(2, aspa)) + aspa; // the quote doubled inside
}
QString literalSql(const QString& texto) {
    return entre(u'\'', texto);
}
QString nomeQuotado(const QString& texto) {
    return entre(u'"', texto);
}

// Expressions of a value field, untrimmed then trimmed, for a fixed record and for any other.
QString expressaoValor(const CampoLayout& campo, FieldKind tipo) {
    const QString c = nomeQuotado(campo.conteudo);
    const QString f = literalSql(campo.formato);
    const QString t = QString::number(campo.tamanho);
    const bool trim = campo.eliminaEspacoVazio;
    switch (tipo) {
    case FieldKind::Integer:
    case FieldKind::Float: {
        // The three-argument arg() substitutes in one pass, so a "%2" inside a column name or
        // format is not taken for a placeholder. kNls already carries its own SQL quotes and must
        // not go through literalSql.
        const QString toChar = QStringLiteral("TO_CHAR(%1, %2, %3)").arg(c, f, kNls);
        // TO_CHAR leaves room for the sign in front of a number, so a fixed field is trimmed first
        // and padded on the right afterwards. RPAD also cuts text longer than the width.
        if (campo.fixo)
            return trim ? QStringLiteral(" TRIM(%1)").arg(toChar)
                        : QStringLiteral(" RPAD(TRIM(%1), %2)").arg(toChar, t);
        return trim ? QStringLiteral(" TRIM( %1)").arg(toChar) : u' ' + toChar;
    }
    case FieldKind::DateTime: {
        const QString toChar = QStringLiteral("TO_CHAR(%1 , %2)").arg(c, f);
        if (campo.fixo)
            return trim ? QStringLiteral(" TRIM(%1)").arg(toChar)
                        : QStringLiteral(" RPAD(%1, %2)").arg(toChar, t);
        return trim ? QStringLiteral(" TRIM( %1)").arg(toChar) : u' ' + toChar;
    }
    case FieldKind::Text:
    case FieldKind::Memo:
        if (trim)
            return QStringLiteral(" TRIM(%1)").arg(c);
        return campo.fixo ? QStringLiteral(" RPAD(%1, %2)").arg(c, t) : u' ' + c;
    }
    // A kind without a case yields no expression; MontarColunaLayout passes the emptiness on and
    // montarListaSelecao drops the entry.
    return {};
}

QString expressaoConstante(const CampoLayout& campo) {
    const QString c = literalSql(campo.conteudo);
    if (campo.eliminaEspacoVazio)
        return QStringLiteral(" TRIM(%1)").arg(c);
    return campo.fixo ? QStringLiteral(" RPAD(%1, %2)").arg(c, QString::number(campo.tamanho)) : c;
}

} // namespace

bool campoDeValor(const CampoLayout& campo) {
    return campo.tipo == u"V" || campo.tipo == u"U";
}

// A "U" text field of order 3 with content NOME, neither trimmed nor fixed, gives ` "NOME" AS
// X3UNICODE`.
QString MontarColunaLayout(const CampoLayout& campo, FieldKind tipoColuna) {
    const QString alias = u'X' + QString::number(campo.ordemRegistro);
    if (!campoDeValor(campo))
        return expressaoConstante(campo) + QStringLiteral(" AS ") + alias;
    const QString expressao = expressaoValor(campo, tipoColuna);
    if (expressao.isEmpty())
        return {};
    return expressao + QStringLiteral(" AS ") + alias +
           (campo.tipo == u"U" ? QStringLiteral("UNICODE") : QString());
}

QString montarListaSelecao(const QStringList& expressoes) {
    QString lista;
    for (const QString& e : expressoes) {
        if (e.trimmed().isEmpty())
            continue;
        // Testing the list rather than the loop index gives "SELECT " to the first expression that
        // is not blank, even when blank ones come before it.
        lista += lista.isEmpty() ? QStringLiteral("SELECT ") + e : QStringLiteral(", \r") + e;
    }
    return lista;
}

QString montarSelecaoCombinada(const QStringList& expressoes, const QString& sqlDados) {
    const QString lista = montarListaSelecao(expressoes);
    // With no usable expression the statement still needs a select list, so each data row yields
    // one NULL column named LINHA.
    if (lista.isEmpty())
        return QStringLiteral("SELECT NULL LINHA FROM (") + sqlDados + u')';
    return lista + QStringLiteral("   FROM (") + sqlDados + u')';
}

QStringList linhasDoRegistro(const std::vector<ColunaTexto>& colunas) {
    QStringList linhas;
    QString chaveAtual;
    QString linha;
    bool primeira = true;
    for (const ColunaTexto& coluna : colunas) {
        const QString chave = coluna.nome.section(u'_', 0, 0);
        // Only neighbours are compared: X1, X1_1, X2 with values A, B, C give "AB" and "C", while
        // X1, X2, X1 would give three lines. The flag primeira keeps the initial empty key from
        // closing a line before any column was read.
        if (!primeira && chave != chaveAtual) {
            linhas << linha.trimmed();
            linha.clear();
        }
        primeira = false;
        chaveAtual = chave;
        linha += coluna.valor;
    }
    // The loop closes a line only when the key changes, so the last one is added here; no columns
    // at all give an empty list.
    if (!primeira)
        linhas << linha.trimmed();
    return linhas;
}

} // namespace kapro
