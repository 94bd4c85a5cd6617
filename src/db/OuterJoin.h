#pragma once
// Oracle's outer-join marker: "FROM a, b WHERE a.x = b.x(+)" becomes "FROM a LEFT JOIN b ON a.x = b.x".
#include "db/TokenWalk.h"

namespace kapro::sql {

// Rewrites every SELECT of the statement whose WHERE clause uses (+), innermost first.
void rewriteOuterJoins(Tokens& t);

} // namespace kapro::sql
