#pragma once
// Navigation over a token list for the rewrites of the Oracle adapter.
#include "db/SqlTokenizer.h"

#include <cstddef>
#include <vector>

namespace kapro::sql {

using Tokens = std::vector<Token>;
constexpr std::size_t npos = SIZE_MAX;

bool isSignificant(const Token& t);
// Next significant token after i (from the start when i is npos); npos when none.
std::size_t nextSignificant(const Tokens& t, std::size_t i);
// Previous significant token before i (pass t.size() to start from the end); npos when none.
std::size_t prevSignificant(const Tokens& t, std::size_t i);

std::size_t matchForward(const Tokens& t, std::size_t open);   // ")" of the "(" at open
std::size_t matchBackward(const Tokens& t, std::size_t close); // "(" of the ")" at close
std::size_t matchCaseForward(const Tokens& t, std::size_t caseAt);
std::size_t matchCaseBackward(const Tokens& t, std::size_t endAt);

// First and last token of a dotted name (a.b.c) written without blanks around the dots.
std::size_t chainStart(const Tokens& t, std::size_t i);
std::size_t chainEnd(const Tokens& t, std::size_t i);

bool isKeyword(const Token& t);   // a reserved word that never names a function
bool isClauseEnd(const Token& t); // a word that ends an ORDER BY or WHERE clause
bool isAfterInto(const Tokens& t, std::size_t i);

} // namespace kapro::sql
