/*
 * Collects the named parameters of an SQL text in a single pass from left to right. At each
 * position pularTrecho first jumps over a quoted text or comment, so a colon inside one is never
 * seen; then the double-character operators are passed over, and what remains after a colon is
 * read as a name.
 */
#include "labels/SqlParametros.h"

#include <QStringView>

namespace kapro {

namespace {

bool inicioNome(QChar c) {
    return c.isLetter() || c == u'_';
}
bool parteNome(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

bool comecaCom(QStringView s, qsizetype i, QChar a, QChar b) {
    return s[i] == a && i + 1 < s.size() && s[i + 1] == b;
}

// Position just after the quoted text or comment that starts at i (i itself when none starts there).
qsizetype pularTrecho(QStringView s, qsizetype i) {
    const QChar c = s[i];
    if (c == u'\'' || c == u'"') {
        // A quote that is never closed runs to the end of the text, as does an open block comment,
        // so nothing after it counts as a parameter.
        const qsizetype fim = s.indexOf(c, i + 1);
        return fim < 0 ? s.size() : fim + 1; // a doubled quote simply reopens the literal
    }
    if (comecaCom(s, i, u'-', u'-')) {
        const qsizetype fim = s.indexOf(u'\n', i);
        return fim < 0 ? s.size() : fim + 1;
    }
    if (comecaCom(s, i, u'/', u'*')) {
        const qsizetype fim = s.indexOf(u"*/", i + 2);
        return fim < 0 ? s.size() : fim + 2;
    }
    return i;
}

} // namespace

QStringList nomesParametrosSql(const QString& sql) {
    QStringList nomes;
    qsizetype i = 0;
    while (i < sql.size()) {
        const qsizetype depois = pularTrecho(sql, i);
        if (depois != i) {
            i = depois;
            continue;
        }
        // Both characters are passed at once; otherwise the second colon of "x::date" would start
        // a parameter named date.
        if (sql[i] == u':' && i + 1 < sql.size() && (sql[i + 1] == u':' || sql[i + 1] == u'=')) {
            i += 2;
            continue;
        }
        // A digit may also open a name, so ":1" counts.
        if (sql[i] != u':' || i + 1 >= sql.size() || !(inicioNome(sql[i + 1]) || sql[i + 1].isDigit())) {
            ++i;
            continue;
        }
        qsizetype fim = i + 1;
        while (fim < sql.size() && parteNome(sql[fim]))
            ++fim;
        const QString nome = sql.mid(i + 1, fim - i - 1);
        // Compared without case, keeping the first spelling: ":Id" followed by ":ID" gives only
        // "Id".
        if (!nomes.contains(nome, Qt::CaseInsensitive))
            nomes << nome;
        i = fim;
    }
    return nomes;
}

} // namespace kapro
