#pragma once
// Splits SQL text into tokens without losing any character, so that a statement can be rewritten
// token by token and put back together. Strings ('...'), quoted names ("...") and comments are
// single tokens: nothing inside them is ever taken for a keyword, a parameter or an operator.
#include <QString>
#include <vector>

namespace kapro::sql {

enum class TokenType {
    Space,
    Comment,
    Word,   // unquoted name or keyword
    Quoted, // "name"
    String, // 'text' (doubled quotes inside)
    Number,
    Param,     // :name or :1
    OuterJoin, // (+)
    Op,        // punctuation, including || <= >= <> != :=
};

struct Token {
    TokenType type;
    QString text;
    // Rewrites edit these instead of the token list, so positions stay stable; the output of a
    // token is before + text + after.
    QString before;
    QString after;

    bool isWord(const char* upper) const;
    bool isOp(const char* op) const { return type == TokenType::Op && text == QLatin1String(op); }
    QString render() const { return before + text + after; }
};

std::vector<Token> tokenize(const QString& text);
QString render(const std::vector<Token>& tokens, std::size_t from = 0, std::size_t to = SIZE_MAX);

// Parameter names in order of first appearance, upper case, each once.
QStringList parameterNames(const QString& text);

} // namespace kapro::sql
