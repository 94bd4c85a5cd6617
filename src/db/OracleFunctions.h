#pragma once
// The Oracle functions and the layer's own facilities, registered on every new connection:
// NVL, NVL2, DECODE, TRUNC, ROUND, TO_CHAR, TO_NUMBER, TO_DATE, SUBSTR, INSTR, RPAD, LPAD, TRIM,
// LTRIM, RTRIM, UPPER, LOWER, LENGTH, ABS, GREATEST, LEAST; sysdate(), user(), nextval(),
// currval() and kapro_concat() for the adapter's rewrites.
namespace kapro::db {

class SqliteConnection;

void registerOracleFunctions(SqliteConnection& conn);

} // namespace kapro::db
