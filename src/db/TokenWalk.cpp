/*
 * Finds positions in a list of SQL tokens: the neighbouring significant token, the partner of a
 * parenthesis or CASE, the ends of a dotted name, and whether a word is a keyword or ends a
 * clause. Searches for a neighbour or partner return npos when there is none, while the chain
 * functions then return the index they were given.
 */
#include "db/TokenWalk.h"

namespace kapro::sql {

bool isSignificant(const Token& t) {
    // A token with both text and before empty counts as absent, so one can be blanked without
    // shifting the indexes of the others.
    return t.type != TokenType::Space && t.type != TokenType::Comment &&
           !(t.text.isEmpty() && t.before.isEmpty());
}

std::size_t nextSignificant(const Tokens& t, std::size_t i) {
    // Starting from npos means from the beginning, which finds the first significant token.
    for (i = i == npos ? 0 : i + 1; i < t.size(); ++i)
        if (isSignificant(t[i]))
            return i;
    return npos;
}

std::size_t prevSignificant(const Tokens& t, std::size_t i) {
    // Tested before the decrement, so 0 gives npos and t.size() finds the last significant token.
    // An index beyond t.size(), npos included, must not be passed.
    while (i-- > 0)
        if (isSignificant(t[i]))
            return i;
    return npos;
}

namespace {

// Walks from `at` by `step` counting nesting: `opens` deepens, `closes` comes back; returns the
// token that closes the level `at` opened.
template <typename Opens, typename Closes>
std::size_t matchFrom(const Tokens& t, std::size_t at, int step, Opens opens, Closes closes) {
    // The token at `at` must itself be an opener, as it brings the depth to 1. For "( a ( b ) c )"
    // the depth is 1, 2, 1, 0 at tokens 0, 2, 4 and 6, so 6 is returned.
    int depth = 0;
    for (std::size_t i = at; i < t.size(); i += step) { // wraps past 0 going backwards: ends the loop
        if (opens(t[i]))
            ++depth;
        else if (closes(t[i]) && --depth == 0)
            return i;
    }
    return npos;
}

bool isOpen(const Token& k) {
    return k.isOp("(");
}
bool isClose(const Token& k) {
    return k.isOp(")");
}
bool isCase(const Token& k) {
    return k.isWord("CASE");
}
bool isEnd(const Token& k) {
    return k.isWord("END");
}

} // namespace

std::size_t matchForward(const Tokens& t, std::size_t open) {
    return matchFrom(t, open, 1, isOpen, isClose);
}
std::size_t matchBackward(const Tokens& t, std::size_t close) {
    // Going backwards the roles swap: ")" deepens and "(" comes back.
    return matchFrom(t, close, -1, isClose, isOpen);
}
std::size_t matchCaseForward(const Tokens& t, std::size_t caseAt) {
    return matchFrom(t, caseAt, 1, isCase, isEnd);
}
std::size_t matchCaseBackward(const Tokens& t, std::size_t endAt) {
    return matchFrom(t, endAt, -1, isEnd, isCase);
}

namespace {
bool isNamePart(const Token& t) {
    return t.type == TokenType::Word || t.type == TokenType::Quoted;
}
} // namespace

std::size_t chainStart(const Tokens& t, std::size_t i) {
    // The parts must be adjacent tokens; a space or comment around the dot ends the chain. From c
    // in a.b.c the index goes 4, 2, 0.
    while (i >= 2 && t[i - 1].isOp(".") && isNamePart(t[i - 2]))
        i -= 2;
    return i;
}

std::size_t chainEnd(const Tokens& t, std::size_t i) {
    while (i + 2 < t.size() && t[i + 1].isOp(".") && isNamePart(t[i + 2]))
        i += 2;
    return i;
}

bool isKeyword(const Token& t) {
    static const char* const kWords[] = {
        "SELECT", "WHERE",    "AND",     "OR",    "NOT",    "ON",     "WHEN",   "THEN", "ELSE",
        "IN",     "BY",       "AS",      "FROM",  "HAVING", "SET",    "VALUES", "IS",   "LIKE",
        "EXISTS", "DISTINCT", "BETWEEN", "UNION", "ALL",    "RETURN", "INTO",   "CASE", "JOIN"};
    // A quoted name that spells a keyword is still a name.
    if (t.type != TokenType::Word)
        return false;
    for (const char* w : kWords)
        if (t.isWord(w))
            return true;
    return false;
}

bool isClauseEnd(const Token& t) {
    // Of clauses such as START WITH or ORDER BY only the first word is tested.
    for (const char* w : {"LIMIT", "OFFSET", "FOR", "UNION", "EXCEPT", "MINUS", "INTERSECT", "FETCH", "GROUP",
                          "ORDER", "HAVING", "CONNECT", "START"})
        if (t.isWord(w))
            return true;
    return false;
}

bool isAfterInto(const Tokens& t, std::size_t i) {
    // Spaces and comments between INTO and the token do not matter.
    const std::size_t p = prevSignificant(t, i);
    return p != npos && t[p].isWord("INTO");
}

} // namespace kapro::sql
