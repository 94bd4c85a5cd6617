#pragma once
// Adapts one Oracle statement (or BEGIN ... END; block) to SQLite, token by token:
//  - schema.table of the ERP schemas -> "schema.table" (one file, lower-case names);
//  - schema.package.function(...) and schema.function(...) -> "schema.package.function"(...);
//  - [schema.]seq.NEXTVAL / .CURRVAL -> nextval('schema.seq') / currval('schema.seq');
//  - bare SYSDATE and USER -> sysdate() and user(); ROWNUM in a select list -> row_number() OVER ();
//  - DELETE table -> DELETE FROM table; MINUS -> EXCEPT; the literal '' -> NULL;
//  - a / b -> a * 1.0 / b (no integer division); DATE 'y-m-d' -> to_date(...); FOR UPDATE dropped;
//  - a || b -> kapro_concat(a, b) (Oracle concatenation skips NULLs);
//  - ORDER BY terms get Oracle's null ordering (last when ascending, first when descending);
//  - Oracle outer joins written with (+) in WHERE -> LEFT JOIN ... ON;
//  - :name parameters -> ?N, one number per distinct name (case-insensitive);
//  - BEGIN a(...); b; DELETE ...; END; -> one SQLite statement per step, calls as SELECT f(...);
//  - SET ROLE r IDENTIFIED BY p -> SELECT "kapro.set_role"('R', 'p'). Contract with the server
//    stand-in: it registers "kapro.set_role"(role, password), which fails with Oracle's
//    "ORA-01979: missing or invalid password for role 'R'" for a wrong password and never puts
//    the password in an error text. Such a statement is never cached.
//
// For a PostgreSQL server with orafce (Target::Postgres) the ERP schemas are real schemas and orafce
// gives dual, nvl, decode, sysdate(), trunc, add_months and the like, so names stay as written in lower
// case: schema.table, schema.function(...), schema."package.function"(...), nextval('schema.seq');
// kapro.kapro_session and kapro.clausula_in -> pg_temp.* (the session's temporary tables);
// USER -> current_setting('kapro.user') (set by the layer on connecting); :name -> $N; a || b ->
// nullif(concat(kapro_nls.texto(a), kapro_nls.texto(b)), '') (bare parameters as ::text; texto writes
// numbers and dates as the session does); FOR UPDATE and DATE '...' kept; NVL -> coalesce;
// DECODE(...) -> CASE WHEN e IS NOT DISTINCT FROM s THEN r ... END; GREATEST/LEAST -> orafce's
// oracle.greatest/oracle.least (NULL when an argument is NULL); TRIM, LTRIM, RTRIM, SUBSTR, LPAD,
// RPAD, TRANSLATE -> nullif(f(...), '') (an empty result is NULL in Oracle); SET ROLE -> SELECT
// kapro.set_role($1, $2) with the role and password in fixedValues; a subquery in FROM without an alias
// gets one (kapro_sub1, kapro_sub2...); a quoted upper-case name ("PESO", the unquoted name in Oracle)
// is written in lower case, as the server folds unquoted names. The rest is as for SQLite; the
// server's schema kapro_nls (first on the search_path) gives the Oracle conversions orafce lacks.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace kapro::sql {

struct AdaptedSql {
    std::vector<QString> statements; // run in order with the same parameter values
    QStringList parameters;          // ?N binds parameters[N - 1] (upper-case names)
    QStringList quotedNames;         // names written in double quotes: result columns keep their case
    QStringList fixedValues;         // not empty: the values of $1, $2... instead of `parameters`
    bool cacheable = true;           // false when the text carries a secret
    QString error;                   // not empty: the statement is refused with this message
};

// Whether a lower-case "schema.name" is a table or view; lets schema.table.column be told from
// schema.package.function when neither has parentheses.
using TableLookup = std::function<bool(const QString&)>;

enum class Target { Sqlite, Postgres };

bool isErpSchema(const QString& name);
AdaptedSql adaptOracle(const QString& text, const TableLookup& isTable = {}, Target target = Target::Sqlite);

} // namespace kapro::sql
