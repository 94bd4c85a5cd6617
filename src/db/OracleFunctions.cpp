/*
 * Gives a SQLite connection Oracle's scalar functions, among them NVL, DECODE, TO_CHAR and
 * sequence access. registerOracleFunctions installs a table of them, and SQLite then calls each
 * through guarded, which runs the implementation and turns a thrown error into an SQL error. The
 * implementations read arguments and set results through a few helpers that keep Oracle's rule
 * that an empty string is NULL. Dates travel as plain doubles with a subtype that marks them. The
 * connection itself is the shared state: USER, NEXTVAL and CURRVAL reach it through SQLite's user
 * data.
 */
#include "db/OracleFunctions.h"

#include "db/OracleFormat.h"
#include "db/SqliteConnection.h"
#include "platform/DateTime.h"
#include "platform/Format.h"
#include "server/Sqlite.h"

#include <QDateTime>
#include <cmath>
#include <sqlite3.h>

namespace kapro::db {

namespace {

using oracle::FormatError;
using oracle::NumericChars;

// SQLite carries a subtype from one function to the next within an expression but does not store
// it, so a date read from a table column arrives as an ordinary number.
constexpr unsigned kDateSubtype = 'D'; // marks date-time results, so TO_CHAR(SYSDATE) formats a date

// --- values in and out (Oracle: the empty string is NULL) ----------------------------------------

bool isNull(sqlite3_value* v) {
    // Empty text counts as NULL too. Functions here test arguments with this and not with
    // SQLITE_NULL, or '' would behave differently from NULL.
    const int t = sqlite3_value_type(v);
    return t == SQLITE_NULL || (t == SQLITE_TEXT && sqlite3_value_bytes(v) == 0);
}

bool isNumber(sqlite3_value* v) {
    const int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

bool isDate(sqlite3_value* v) {
    return sqlite3_value_subtype(v) == kDateSubtype;
}

QString text(sqlite3_value* v) {
    // The text is requested before its length, because the request may convert the value and the
    // byte count must be that of the UTF-16 form. Two bytes make one QChar. NULL gives an empty
    // string.
    const auto* p = static_cast<const char16_t*>(sqlite3_value_text16(v));
    return p ? QString::fromUtf16(p, sqlite3_value_bytes16(v) / 2) : QString();
}

// Oracle's implicit conversion: text used where a number is wanted is parsed, and ORA-01722 is
// raised if that fails. Arguments are tested with isNull before they come here.
double number(sqlite3_value* v) {
    if (isNumber(v))
        return sqlite3_value_double(v);
    double d = 0;
    if (!parseNumber(text(v), d))
        throw FormatError("ORA-01722: invalid number");
    return d;
}

int integer(sqlite3_value* v) {
    // Fractions are cut toward zero, so SUBSTR(s, 2.7) starts at 2.
    return static_cast<int>(std::trunc(number(v)));
}

void resultText(sqlite3_context* ctx, const QString& s) {
    // Applies the empty-is-NULL rule to results, so callers need not test for an empty string.
    // SQLITE_TRANSIENT makes SQLite copy the characters, which is needed because the QString may
    // be gone once the function returns.
    if (s.isEmpty())
        sqlite3_result_null(ctx);
    else
        sqlite3_result_text16(ctx, s.utf16(), static_cast<int>(s.size() * 2), SQLITE_TRANSIENT);
}

void resultNumber(sqlite3_context* ctx, double v) {
    // Whole numbers go back as integers, so that 3 does not turn into "3.0" when SQLite writes it
    // as text. Below 1e15 a double holds whole numbers exactly and the cast cannot overflow.
    if (v == std::trunc(v) && std::fabs(v) < 1e15)
        sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(v));
    else
        sqlite3_result_double(ctx, v);
}

void resultDate(sqlite3_context* ctx, double days) {
    sqlite3_result_double(ctx, days);
    // Set after the value, as the subtype belongs to the result already in place.
    sqlite3_result_subtype(ctx, kDateSubtype);
}

SqliteConnection& connectionOf(sqlite3_context* ctx) {
    return *static_cast<SqliteConnection*>(sqlite3_user_data(ctx));
}

// The text of a value where no model is given, as for TO_CHAR(x), || and LENGTH. 1.5 becomes
// "1,5", and a marked date is written in the session's format. A date is also a number, so its
// mark is tested before the number is formatted.
QString defaultText(sqlite3_value* v) {
    if (!isNumber(v))
        return text(v);
    if (isDate(v))
        return oracle::dateToChar(sqlite3_value_double(v), oracle::kDefaultDateModel);
    return oracle::numberToText(sqlite3_value_double(v), NumericChars{});
}

// Oracle compares by the kind of the first argument: numbers as numbers, anything else as text.
int compare(bool numeric, sqlite3_value* a, sqlite3_value* b) {
    // Numeric comparison converts the other side and can therefore raise ORA-01722. The kind
    // matters: 10 is above 9 as a number, but "10" is below "9" as text.
    if (numeric) {
        const double x = number(a);
        const double y = number(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return text(a).compare(text(b));
}

// For functions registered with any number of arguments SQLite checks no minimum, so they do it
// themselves before reading a[0].
void requireArgs(int n, int minimum) {
    if (n < minimum)
        throw FormatError("ORA-00938: not enough arguments for function");
}

// --- the functions -------------------------------------------------------------------------------

using Args = sqlite3_value**;

void fnNvl(sqlite3_context* ctx, int, Args a) {
    // The chosen argument passes on with its own type; it is not converted to that of the first.
    sqlite3_result_value(ctx, isNull(a[0]) ? a[1] : a[0]);
}

void fnNvl2(sqlite3_context* ctx, int, Args a) {
    sqlite3_result_value(ctx, isNull(a[0]) ? a[2] : a[1]);
}

// After the expression come pairs of search value and result, then perhaps a default. DECODE(x, 1,
// 'A', 2, 'B', 'C') has n = 6: x = 2 matches at i = 3 and returns a[4], 'B'. Without a match the
// loop ends at i = 5, the default; had there been 5 arguments, i would equal n and the result be
// NULL.
void fnDecode(sqlite3_context* ctx, int n, Args a) {
    requireArgs(n, 3);
    int i = 1;
    for (; i + 1 < n; i += 2) {
        const bool match =
            isNull(a[0]) ? isNull(a[i]) : (!isNull(a[i]) && compare(isNumber(a[0]), a[0], a[i]) == 0);
        if (match) {
            sqlite3_result_value(ctx, a[i + 1]);
            return;
        }
    }
    if (i < n)
        sqlite3_result_value(ctx, a[i]); // the default
    else
        sqlite3_result_null(ctx);
}

// TRUNC(number [, digits]) and TRUNC(date [, model]).
void fnTrunc(sqlite3_context* ctx, int n, Args a) {
    if (isNull(a[0]) || (n > 1 && isNull(a[1])))
        return sqlite3_result_null(ctx);
    // A second argument that is not a number can only be a date model, which makes the first a
    // date even without the mark. TRUNC(x) of an unmarked date takes the number path below and
    // still drops the time, the fraction of the day.
    const bool dateModel = n > 1 && !isNumber(a[1]);
    if (dateModel || isDate(a[0])) {
        const double d = oracle::truncDate(number(a[0]), dateModel ? text(a[1]) : QStringLiteral("DD"));
        // The mark is passed on only if it was there, so an unmarked number of days remains one.
        return isDate(a[0]) ? resultDate(ctx, d) : resultNumber(ctx, d);
    }
    resultNumber(ctx, oracle::truncDecimal(number(a[0]), n > 1 ? integer(a[1]) : 0));
}

void fnRound(sqlite3_context* ctx, int n, Args a) {
    if (isNull(a[0]) || (n > 1 && isNull(a[1])))
        return sqlite3_result_null(ctx);
    // Noon is half a day and goes to the next one: 45356.5 gives 45357.
    if (isDate(a[0])) // ROUND(date): to the nearest day
        return resultDate(ctx, std::floor(number(a[0]) + 0.5));
    resultNumber(ctx, oracle::roundDecimal(number(a[0]), n > 1 ? integer(a[1]) : 0));
}

void fnToChar(sqlite3_context* ctx, int n, Args a) {
    if (isNull(a[0]))
        return sqlite3_result_null(ctx);
    if (n == 1 || isNull(a[1]))
        return resultText(ctx, defaultText(a[0]));
    // Here the model decides between date and number, not the mark, so a date from a table column
    // is formatted properly by 'DD/MM/YYYY'.
    const QString model = text(a[1]);
    if (oracle::isDateModel(model))
        return resultText(ctx, oracle::dateToChar(number(a[0]), model));
    const NumericChars nls = n > 2 && !isNull(a[2]) ? oracle::parseNlsParameter(text(a[2])) : NumericChars{};
    resultText(ctx, oracle::numberToChar(number(a[0]), model, nls));
}

void fnToNumber(sqlite3_context* ctx, int n, Args a) {
    if (isNull(a[0]))
        return sqlite3_result_null(ctx);
    // A value that is already a number skips the model, which describes text.
    if (isNumber(a[0]))
        return resultNumber(ctx, sqlite3_value_double(a[0]));
    const NumericChars nls = n > 2 && !isNull(a[2]) ? oracle::parseNlsParameter(text(a[2])) : NumericChars{};
    if (n == 1) {
        double d = 0;
        if (!parseNumber(text(a[0]), d))
            throw FormatError("ORA-01722: invalid number");
        return resultNumber(ctx, d);
    }
    resultNumber(ctx, oracle::charToNumber(text(a[0]), text(a[1]), nls));
}

void fnToDate(sqlite3_context* ctx, int n, Args a) {
    if (isNull(a[0]))
        return sqlite3_result_null(ctx);
    // A number is taken as a count of days and gets the date mark.
    if (isNumber(a[0]))
        return resultDate(ctx, sqlite3_value_double(a[0]));
    // An empty model makes charToDate use the session's format or the ISO form.
    resultDate(ctx, oracle::charToDate(text(a[0]), n > 1 && !isNull(a[1]) ? text(a[1]) : QString()));
}

void fnSubstr(sqlite3_context* ctx, int n, Args a) {
    if (isNull(a[0]) || isNull(a[1]) || (n > 2 && isNull(a[2])))
        return sqlite3_result_null(ctx);
    const QString s = text(a[0]);
    qsizetype pos = integer(a[1]);
    if (pos == 0)
        pos = 1; // Oracle reads position 0 as 1
    // Turns Oracle's position into an index from 0. A negative one counts from the end:
    // SUBSTR('ABCDE', -2) starts at 5 - 2 = 3 and gives 'DE'. A start outside the string on either
    // side gives NULL.
    const qsizetype start = pos > 0 ? pos - 1 : s.size() + pos;
    if (start < 0 || start >= s.size())
        return sqlite3_result_null(ctx);
    if (n > 2) {
        const int len = integer(a[2]);
        return len < 1 ? sqlite3_result_null(ctx) : resultText(ctx, s.mid(start, len));
    }
    resultText(ctx, s.mid(start));
}

void fnInstr(sqlite3_context* ctx, int n, Args a) {
    for (int i = 0; i < n; ++i)
        if (isNull(a[i]))
            return sqlite3_result_null(ctx);
    const QString s = text(a[0]);
    const QString sub = text(a[1]);
    const int pos = n > 2 ? integer(a[2]) : 1;
    const int occurrence = n > 3 ? integer(a[3]) : 1;
    if (occurrence < 1)
        throw FormatError("ORA-01428: argument is out of range");
    // -1 stands for not found and becomes 0 in the result. Position 0 enters neither branch below
    // and so gives 0.
    qsizetype found = -1;
    if (pos > 0) {
        qsizetype from = pos - 1;
        // Each search starts one character after the last hit, so overlapping hits count:
        // INSTR('AAA', 'AA', 1, 2) finds index 0, then 1, and returns 2.
        for (int k = 0; k < occurrence && from <= s.size(); ++k, from = found + 1)
            if ((found = s.indexOf(sub, from)) < 0)
                break;
    } else if (pos < 0) { // backwards from the position counted from the end
        qsizetype from = s.size() + pos;
        for (int k = 0; k < occurrence && from >= 0; ++k, from = found - 1)
            if ((found = s.lastIndexOf(sub, from)) < 0)
                break;
    }
    sqlite3_result_int64(ctx, found + 1);
}

void pad(sqlite3_context* ctx, int n, Args a, bool left) {
    // This also rules out an empty fill string, with which the loop below would never end.
    if (isNull(a[0]) || isNull(a[1]) || (n > 2 && isNull(a[2])))
        return sqlite3_result_null(ctx);
    const QString s = text(a[0]);
    const int width = integer(a[1]);
    const QString fill = n > 2 ? text(a[2]) : QStringLiteral(" ");
    if (width <= 0)
        return sqlite3_result_null(ctx);
    // Text that is too long loses its right end, for LPAD as well as RPAD.
    if (s.size() >= width)
        return resultText(ctx, s.left(width));
    QString padding;
    while (padding.size() < width - s.size())
        padding += fill;
    // The last repeat of the fill may be too long and is cut on its right: LPAD('42', 5, 'ab')
    // needs 3 characters, builds "abab", keeps "aba" and gives 'aba42'.
    padding.truncate(width - s.size());
    resultText(ctx, left ? padding + s : s + padding);
}

void fnLpad(sqlite3_context* ctx, int n, Args a) {
    pad(ctx, n, a, true);
}
void fnRpad(sqlite3_context* ctx, int n, Args a) {
    pad(ctx, n, a, false);
}

void trim(sqlite3_context* ctx, int n, Args a, bool leading, bool trailing) {
    if (isNull(a[0]) || (n > 1 && isNull(a[1])))
        return sqlite3_result_null(ctx);
    const QString s = text(a[0]);
    // The second argument is a set of characters, not a prefix or suffix: LTRIM('xyxA', 'xy')
    // gives 'A'.
    const QString set = n > 1 ? text(a[1]) : QStringLiteral(" ");
    qsizetype b = 0;
    qsizetype e = s.size();
    // The b < e and e > b tests keep the ends from crossing. Text made up of set characters alone
    // ends with b == e, an empty string, which resultText returns as NULL.
    while (leading && b < e && set.contains(s[b]))
        ++b;
    while (trailing && e > b && set.contains(s[e - 1]))
        --e;
    resultText(ctx, s.mid(b, e - b));
}

void fnTrim(sqlite3_context* ctx, int n, Args a) {
    trim(ctx, n, a, true, true);
}
void fnLtrim(sqlite3_context* ctx, int n, Args a) {
    trim(ctx, n, a, true, false);
}
void fnRtrim(sqlite3_context* ctx, int n, Args a) {
    trim(ctx, n, a, false, true);
}

void fnUpper(sqlite3_context* ctx, int, Args a) {
    isNull(a[0]) ? sqlite3_result_null(ctx) : resultText(ctx, text(a[0]).toUpper());
}
void fnLower(sqlite3_context* ctx, int, Args a) {
    isNull(a[0]) ? sqlite3_result_null(ctx) : resultText(ctx, text(a[0]).toLower());
}

void fnLength(sqlite3_context* ctx, int, Args a) {
    if (isNull(a[0]))
        return sqlite3_result_null(ctx);
    // Counts code points, so a character outside the basic plane is 1 and not 2. A number is
    // measured as it would be written: 12.5 is "12,5", length 4.
    sqlite3_result_int64(ctx, defaultText(a[0]).toUcs4().size());
}

void fnAbs(sqlite3_context* ctx, int, Args a) {
    isNull(a[0]) ? sqlite3_result_null(ctx) : resultNumber(ctx, std::fabs(number(a[0])));
}

// Serves GREATEST with sign 1 and LEAST with sign -1, which reverses the comparison. The first
// argument fixes how the whole list is compared, one NULL makes the result NULL, and on a tie the
// earlier argument stays.
void extreme(sqlite3_context* ctx, int n, Args a, int sign) {
    requireArgs(n, 1);
    int best = 0;
    for (int i = 0; i < n; ++i) {
        if (isNull(a[i]))
            return sqlite3_result_null(ctx);
        if (compare(isNumber(a[0]), a[i], a[best]) * sign > 0)
            best = i;
    }
    sqlite3_result_value(ctx, a[best]);
}

void fnGreatest(sqlite3_context* ctx, int n, Args a) {
    extreme(ctx, n, a, 1);
}
void fnLeast(sqlite3_context* ctx, int n, Args a) {
    extreme(ctx, n, a, -1);
}

void fnReplace(sqlite3_context* ctx, int n, Args a) {
    if (isNull(a[0]))
        return sqlite3_result_null(ctx);
    QString s = text(a[0]);
    // An empty search string has to stop here, as QString::replace would insert the replacement
    // between the characters. A missing or NULL replacement deletes the matches.
    if (isNull(a[1]))
        return resultText(ctx, s);
    resultText(ctx, s.replace(text(a[1]), n > 2 && !isNull(a[2]) ? text(a[2]) : QString()));
}

void fnMod(sqlite3_context* ctx, int, Args a) {
    if (isNull(a[0]) || isNull(a[1]))
        return sqlite3_result_null(ctx);
    const double m = number(a[0]);
    const double d = number(a[1]);
    // The result takes the sign of the dividend: MOD(-7, 3) is -7 - 3 * -2 = -1. A zero divisor
    // returns the dividend and raises no error.
    resultNumber(ctx, d == 0 ? m : m - d * std::trunc(m / d));
}

void fnFloor(sqlite3_context* ctx, int, Args a) {
    isNull(a[0]) ? sqlite3_result_null(ctx) : resultNumber(ctx, std::floor(number(a[0])));
}
void fnCeil(sqlite3_context* ctx, int, Args a) {
    isNull(a[0]) ? sqlite3_result_null(ctx) : resultNumber(ctx, std::ceil(number(a[0])));
}

void fnChr(sqlite3_context* ctx, int, Args a) {
    if (isNull(a[0]))
        return sqlite3_result_null(ctx);
    // The number is taken as a Unicode code point.
    const char32_t c = static_cast<char32_t>(integer(a[0]));
    resultText(ctx, QString::fromUcs4(&c, 1));
}

// a || b: NULLs are skipped; a result without characters is NULL.
void fnConcat(sqlite3_context* ctx, int n, Args a) {
    // Numbers and dates are written as TO_CHAR without a model would write them, so 'x' || 1.5
    // gives 'x1,5'.
    QString s;
    for (int i = 0; i < n; ++i)
        if (!isNull(a[i]))
            s += defaultText(a[i]);
    resultText(ctx, s);
}

void fnSysdate(sqlite3_context* ctx, int, Args) {
    resultDate(ctx, nowDateTimeToTheSecond()); // DATE has no fraction of a second
}

void fnUser(sqlite3_context* ctx, int, Args) {
    resultText(ctx, connectionOf(ctx).user());
}

// NEXTVAL and CURRVAL share this form of the name, so both find the same sequence however the
// statement spells it.
QString sequenceName(sqlite3_value* v) {
    return text(v).trimmed().toLower();
}

// One UPDATE raises the counter and returns it, leaving no gap between reading and writing. The
// table holds the last number drawn: a value of 10 with increment 1 gives 11 and stores 11. No row
// means there is no such sequence.
void fnNextval(sqlite3_context* ctx, int, Args a) {
    SqliteConnection& conn = connectionOf(ctx);
    const QString name = sequenceName(a[0]);
    server::Statement st(
        conn.db(), "UPDATE kapro_sequence SET value = value + increment WHERE name = ?1 RETURNING value");
    if (!st.bind(1, name).step())
        throw FormatError("ORA-02289: sequence does not exist");
    const std::int64_t value = st.integer(0); // RETURNING: the update is made by the first step
    // The connection is told of the number, since CURRVAL looks there and not in the table, where
    // another session may have drawn since.
    conn.sequenceDrawn(name, value);
    sqlite3_result_int64(ctx, value);
}

bool sequenceExists(SqliteConnection& conn, const QString& name) {
    server::Statement st(conn.db(), "SELECT 1 FROM kapro_sequence WHERE name = ?1");
    return st.bind(1, name).step();
}

void fnCurrval(sqlite3_context* ctx, int, Args a) {
    SqliteConnection& conn = connectionOf(ctx);
    const QString name = sequenceName(a[0]);
    const auto it = conn.currval.constFind(name);
    // The table is queried only when this session holds no number, to tell an unknown sequence
    // from one not yet drawn from.
    if (it == conn.currval.constEnd() && !sequenceExists(conn, name))
        throw FormatError("ORA-02289: sequence does not exist");
    if (it == conn.currval.constEnd())
        throw FormatError(QStringLiteral("ORA-08002: sequence %1.CURRVAL is not yet defined in this session")
                              .arg(name.toUpper())
                              .toStdString());
    sqlite3_result_int64(ctx, *it);
}

// Every function reports its failures as an Oracle error text through SQLite.
template <void (*F)(sqlite3_context*, int, Args)> void guarded(sqlite3_context* ctx, int n, Args a) {
    // SQLite is C code and an exception must not pass through it, so whatever derives from
    // std::exception ends here. Being a template over F, this gives each implementation a plain
    // function pointer of its own to register.
    try {
        F(ctx, n, a);
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
        // A write of the function itself (a sequence) that the file refused keeps its reason: a full
        // or read-only disk, a lock held too long are outages, not the statement's fault.
        switch (sqlite3_errcode(sqlite3_context_db_handle(ctx))) {
        case SQLITE_FULL:
        case SQLITE_IOERR:
        case SQLITE_READONLY:
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_CANTOPEN:
            // Has to follow sqlite3_result_error, which sets the code back to SQLITE_ERROR; the
            // message set above stays.
            sqlite3_result_error_code(ctx, sqlite3_errcode(sqlite3_context_db_handle(ctx)));
            break;
        default:
            break;
        }
    }
}

struct Function {
    const char* name;
    // Unused for registration when maxArgs is -1; such functions count their arguments themselves
    // where they need to.
    int minArgs;
    int maxArgs; // -1: any number
    void (*fn)(sqlite3_context*, int, Args);
    // False for functions whose result depends on the clock, the connection or a sequence. SQLite
    // may compute a deterministic call with constant arguments once per statement, which would
    // give nextval the same number on each row.
    bool deterministic = true;
};

// Names that SQLite has itself, such as round, length, substr or replace, are overridden on this
// connection for the argument counts registered here.
const Function kFunctions[] = {
    {"nvl", 2, 2, guarded<fnNvl>},
    {"nvl2", 3, 3, guarded<fnNvl2>},
    {"decode", 3, -1, guarded<fnDecode>},
    {"trunc", 1, 2, guarded<fnTrunc>},
    {"round", 1, 2, guarded<fnRound>},
    {"to_char", 1, 3, guarded<fnToChar>},
    {"to_number", 1, 3, guarded<fnToNumber>},
    {"to_date", 1, 2, guarded<fnToDate>},
    {"substr", 2, 3, guarded<fnSubstr>},
    {"instr", 2, 4, guarded<fnInstr>},
    {"lpad", 2, 3, guarded<fnLpad>},
    {"rpad", 2, 3, guarded<fnRpad>},
    {"trim", 1, 2, guarded<fnTrim>},
    {"ltrim", 1, 2, guarded<fnLtrim>},
    {"rtrim", 1, 2, guarded<fnRtrim>},
    {"upper", 1, 1, guarded<fnUpper>},
    {"lower", 1, 1, guarded<fnLower>},
    {"length", 1, 1, guarded<fnLength>},
    {"abs", 1, 1, guarded<fnAbs>},
    {"greatest", 1, -1, guarded<fnGreatest>},
    {"least", 1, -1, guarded<fnLeast>},
    {"replace", 2, 3, guarded<fnReplace>},
    {"mod", 2, 2, guarded<fnMod>},
    {"floor", 1, 1, guarded<fnFloor>},
    {"ceil", 1, 1, guarded<fnCeil>},
    {"chr", 1, 1, guarded<fnChr>},
    {"concat", 2, 2, guarded<fnConcat>},
    {"kapro_concat", 1, -1, guarded<fnConcat>},
    {"sysdate", 0, 0, guarded<fnSysdate>, false},
    {"user", 0, 0, guarded<fnUser>, false},
    {"nextval", 1, 1, guarded<fnNextval>, false},
    {"currval", 1, 1, guarded<fnCurrval>, false},
};

} // namespace

// `conn` is handed over by address as user data, so it must stay in place for as long as its
// database can run these functions.
void registerOracleFunctions(SqliteConnection& conn) {
    for (const Function& f : kFunctions) {
        const int flags = SQLITE_UTF16 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        if (f.maxArgs < 0) {
            sqlite3_create_function_v2(conn.db(), f.name, -1, flags, &conn, f.fn, nullptr, nullptr, nullptr);
            continue;
        }
        // One registration per argument count lets SQLite refuse other counts, so the functions
        // can use a[0] up to their minimum without a test and look at n for the optional ones.
        for (int n = f.minArgs; n <= f.maxArgs; ++n)
            sqlite3_create_function_v2(conn.db(), f.name, n, flags, &conn, f.fn, nullptr, nullptr, nullptr);
    }
}

} // namespace kapro::db
