/*
 * Cuts SQL text into typed tokens in one left-to-right scan and joins them back. The scanner looks
 * at the current character and the next one to pick a token type, and the small helpers find where
 * that token ends. Each token starts where the previous one ended and blanks and comments are
 * kept, so rendering an unedited list gives back the input exactly. Malformed input raises no
 * error: an unterminated string or comment simply runs to the end of the text.
 */
#include "db/SqlTokenizer.h"

#include <QStringList>
#include <algorithm>

namespace kapro::sql {

namespace {

bool isWordStart(QChar c) {
    return c.isLetter() || c == u'_';
}
bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

// Index just past a quoted run that starts at i with `quote`; a doubled quote stays inside.
qsizetype endOfQuoted(const QString& s, qsizetype i, QChar quote) {
    // For 'a''b' the scan meets the pair at 2 and 3, jumps to 4, and returns 6 after the closing
    // quote at 5.
    qsizetype j = i + 1;
    while (j < s.size()) {
        if (s[j] == quote) {
            if (j + 1 < s.size() && s[j + 1] == quote) {
                j += 2;
                continue;
            }
            return j + 1;
        }
        ++j;
    }
    return s.size(); // unterminated: the database reports it
}

// Expects a digit at i, or a dot followed by one. A dot or an e without digits after it stays
// outside: "1.5e-3" is one number, while "2em" gives 2 and leaves the word em.
qsizetype endOfNumber(const QString& s, qsizetype i) {
    qsizetype j = i;
    while (j < s.size() && s[j].isDigit())
        ++j;
    if (j < s.size() && s[j] == u'.' && j + 1 < s.size() && s[j + 1].isDigit()) { // 1.5 and .5
        ++j;
        while (j < s.size() && s[j].isDigit())
            ++j;
    }
    if (j + 1 < s.size() && (s[j] == u'e' || s[j] == u'E') &&
        (s[j + 1].isDigit() ||
         ((s[j + 1] == u'+' || s[j + 1] == u'-') && j + 2 < s.size() && s[j + 2].isDigit()))) {
        j += 2;
        while (j < s.size() && s[j].isDigit())
            ++j;
    }
    return j;
}

// "(+)" with optional blanks inside; returns the end index or -1.
qsizetype endOfOuterJoin(const QString& s, qsizetype i) {
    qsizetype j = i + 1;
    while (j < s.size() && s[j].isSpace())
        ++j;
    if (j >= s.size() || s[j] != u'+')
        return -1;
    ++j;
    while (j < s.size() && s[j].isSpace())
        ++j;
    return j < s.size() && s[j] == u')' ? j + 1 : -1;
}

} // namespace

bool Token::isWord(const char* upper) const {
    return type == TokenType::Word && text.compare(QLatin1String(upper), Qt::CaseInsensitive) == 0;
}

std::vector<Token> tokenize(const QString& s) {
    std::vector<Token> out;
    qsizetype i = 0;
    // Moves i to `end`, so `end` must lie beyond i or the main loop would never finish.
    auto push = [&](TokenType t, qsizetype end) {
        out.push_back(Token{t, s.mid(i, end - i), {}, {}});
        i = end;
    };
    while (i < s.size()) {
        const QChar c = s[i];
        const QChar n = i + 1 < s.size() ? s[i + 1] : QChar();
        if (c.isSpace()) {
            qsizetype j = i;
            while (j < s.size() && s[j].isSpace())
                ++j;
            push(TokenType::Space, j);
        } else if (c == u'-' && n == u'-') {
            // The newline stays out of the comment and starts the next Space token.
            const qsizetype j = s.indexOf(u'\n', i);
            push(TokenType::Comment, j < 0 ? s.size() : j);
        } else if (c == u'/' && n == u'*') {
            const qsizetype j = s.indexOf(QLatin1String("*/"), i + 2);
            push(TokenType::Comment, j < 0 ? s.size() : j + 2);
        } else if (c == u'\'') {
            push(TokenType::String, endOfQuoted(s, i, c));
        } else if (c == u'"') {
            push(TokenType::Quoted, endOfQuoted(s, i, c));
        } else if (isWordStart(c)) {
            qsizetype j = i + 1;
            while (j < s.size() && isWordChar(s[j]))
                ++j;
            push(TokenType::Word, j);
        } else if (c.isDigit() || (c == u'.' && n.isDigit())) {
            push(TokenType::Number, endOfNumber(s, i));
        } else if (c == u':' && (n.isLetterOrNumber() || n == u'_')) {
            // The assignment := does not get here, since = cannot start a name; it becomes an Op
            // below.
            qsizetype j = i + 1;
            while (j < s.size() && isWordChar(s[j]))
                ++j;
            push(TokenType::Param, j);
        } else if (c == u'(' && endOfOuterJoin(s, i) > 0) {
            push(TokenType::OuterJoin, endOfOuterJoin(s, i));
        } else {
            static const char* const kTwoChar[] = {"||", "<=", ">=", "<>", "!=", ":=", "=>"};
            const QString two = s.mid(i, 2);
            const bool isTwo = std::any_of(std::begin(kTwoChar), std::end(kTwoChar),
                                           [&](const char* op) { return two == QLatin1String(op); });
            push(TokenType::Op, i + (isTwo ? 2 : 1));
        }
    }
    return out;
}

QString render(const std::vector<Token>& tokens, std::size_t from, std::size_t to) {
    QString out;
    // Clamps the default SIZE_MAX to the real token count.
    to = std::min(to, tokens.size());
    for (std::size_t i = from; i < to; ++i)
        out += tokens[i].render();
    return out;
}

QStringList parameterNames(const QString& text) {
    QStringList names;
    for (const Token& t : tokenize(text)) {
        if (t.type != TokenType::Param)
            continue;
        // Drops the colon and folds case, so :id and :ID count as one parameter.
        const QString name = t.text.mid(1).toUpper();
        if (!names.contains(name))
            names << name;
    }
    return names;
}

} // namespace kapro::sql
