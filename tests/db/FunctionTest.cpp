// Oracle functions on both back ends, checked against Oracle's documented results.
#include "QueryFixture.h"

namespace kapro::testing {
namespace {

// One row of a test table. The expression is pasted into the select list as it stands, so it has
// to be complete SQL without an alias; both texts are read as UTF-8, which the accented cases rely
// on.
struct Case {
    const char* expression;
    const char* expected; // nullptr: NULL; numbers as Variant::toString writes them (decimal comma)
};

// The fixture is built anew for every row, so each expression meets its own fresh database and
// session, and no case can lean on what another left behind.
class OracleFunction : public DbTest, public ::testing::WithParamInterface<Case> {};

// A case may use the parameters :n (the whole number 2) and :t (the text '2').
TEST_P(OracleFunction, Result) {
    TQuery q;
    // The text is filled in by a single arg call, whose result is not scanned again, so a percent
    // sign inside the expression (like 'A%') reaches the database untouched.
    q.setSql(QStringLiteral("select %1 r from dual").arg(QString::fromUtf8(GetParam().expression)));
    const QString expression = QString::fromUtf8(GetParam().expression);
    // Asking for a parameter the text lacks raises an error, so a value is set just where the name
    // occurs. The search is a plain, case-sensitive one: a format such as HH24:MI does not match,
    // but a lower-case :n inside a quoted text would.
    if (expression.contains(QStringLiteral(":n")))
        q.paramByName(QStringLiteral("N")).setAsInteger(2);
    // The text '2' checks that a date plus a text parameter still counts days: 15/12/2026 + '2'
    // has to give 17/12/2026, as the whole number does.
    if (expression.contains(QStringLiteral(":t")))
        q.paramByName(QStringLiteral("T")).setAsString(QStringLiteral("2"));
    q.open();
    const Variant v = q.field(0).value();
    // NULL has a branch of its own because a comparison of texts could not tell it apart from a
    // value that prints as nothing. On failure the message shows what came instead.
    if (!GetParam().expected)
        EXPECT_TRUE(v.isNull()) << v.toString().toStdString();
    else
        EXPECT_EQ(v.toString(), QString::fromUtf8(GetParam().expected));
}

// Blanks in the expected texts count. A number model gives its own width plus one place for the
// sign: '99.99' makes six characters, so 0 is three blanks and ".00", while the 0 in '90.99'
// forces the digit before the point. FM drops the blanks, and an S or MI puts the sign where it
// stands. G and D follow the session (1.234,6) unless the third argument names decimal and group
// signs, in that order. Month and day names are Portuguese, padded to the longest one; a second FM
// turns padding on again, hence "2/3 07:08:09".
INSTANTIATE_TEST_SUITE_P(
    ToChar, OracleFunction,
    ::testing::Values(
        Case{"to_char(1234.5, '9G990D00', 'NLS_NUMERIC_CHARACTERS='',.''')", " 1.234,50"},
        Case{"to_char(1234.5, '9G990D00', 'NLS_NUMERIC_CHARACTERS=''.,''')", " 1,234.50"},
        Case{"to_char(0, '99.99')", "   .00"}, Case{"to_char(0.1, '99.99')", "   .10"},
        Case{"to_char(-0.2, '99.99')", "  -.20"}, Case{"to_char(0, '90.99')", "  0.00"},
        Case{"to_char(-0.2, '90.99')", " -0.20"}, Case{"to_char(0, '9999')", "    0"},
        Case{"to_char(1, '9999')", "    1"}, Case{"to_char(123.456, '999.999')", " 123.456"},
        Case{"to_char(-123.456, '999.999')", "-123.456"}, Case{"to_char(123.456, 'FM999.009')", "123.456"},
        Case{"to_char(123.45, 'FM999.009')", "123.45"}, Case{"to_char(123, 'FM999.009')", "123.00"},
        Case{"to_char(1, 'FM999.99')", "1."}, Case{"to_char(-1234567890, '9999999999S')", "1234567890-"},
        Case{"to_char(1234567890, '9999999999S')", "1234567890+"}, Case{"to_char(-5, 'FM990MI')", "5-"},
        Case{"to_char(5, '990MI')", "  5 "}, Case{"to_char(12, 'S9999')", "  +12"},
        Case{"to_char(123.45, 'FM$999.99')", "$123.45"}, Case{"to_char(12345, '999')", "####"},
        Case{"to_char(1234.567, 'FM9G999D9')", "1.234,6"}, Case{"to_char(0, 'B9999')", "      "},
        Case{"to_char(7, '000000000')", " 000000007"}, Case{"to_char(1.5)", "1,5"},
        Case{"to_char(-0.5)", "-,5"}, Case{"to_char(1234)", "1234"}, Case{"to_char(0.25)", ",25"},
        Case{"to_char(to_date('15/12/2026 14:05:09', 'DD/MM/YYYY HH24:MI:SS'), 'YYYY-MM-DD HH24:MI:SS')",
             "2026-12-15 14:05:09"},
        Case{"to_char(to_date('2026-01-05', 'YYYY-MM-DD'), 'DD/MM/YY \"dia\" HH:MI')", "05/01/26 dia 12:00"},
        Case{"to_char(to_date('05/01/2026 09:07', 'DD/MM/YYYY HH24:MI'), 'FMDD/MM HH24:MI')", "5/1 9:7"},
        Case{"to_char(null, '999')", nullptr},
        Case{"to_char(to_date('05/02/2026', 'DD/MM/YYYY'), 'DD-MON-YY Mon')", "05-FEV-26 Fev"},
        Case{"to_char(to_date('05-dez-2026', 'DD-MON-YYYY'), 'DD/MM/YYYY')", "05/12/2026"},
        Case{"to_char(to_date('05 março 2026', 'DD MONTH YYYY'), 'DD/MM/YYYY')", "05/03/2026"},
        Case{"to_char(to_date('14/12/2026', 'DD/MM/YYYY'), 'Dy DAY|Month|FMday month')",
             "Seg SEGUNDA-FEIRA|Dezembro |segunda-feira dezembro"},
        Case{"to_char(to_date('19/12/2026', 'DD/MM/YYYY'), 'DY \"de\" FMMONTH')", "SÁB de DEZEMBRO"},
        Case{"to_char(to_date('02/03/2026 07:08:09', 'DD/MM/YYYY HH24:MI:SS'), 'FMDD/MM FMHH24:MI:SS')",
             "2/3 07:08:09"},
        Case{"to_char(to_date('02/03/2026 19:08', 'DD/MM/YYYY HH24:MI'), 'FMHH12 AM')", "7 PM"},
        Case{"to_char(null)", nullptr}, Case{"to_char(to_date(null, 'DD/MM/YYYY'), 'DD')", nullptr}));

// Halves round away from zero, and on the decimal value: 1.005 is stored in binary slightly below
// itself and would round to 1, yet 1,01 is expected. trunc cuts toward zero (-15.79 gives -15),
// and a negative digit count works left of the point: round(15.193, -1) is 20. One NULL makes
// greatest and least NULL, unlike PostgreSQL's own functions, which skip it. A quarter of a day is
// six hours, so 18:00 + 0.25 reaches midnight of the 16th and the difference is 0.
INSTANTIATE_TEST_SUITE_P(
    Numbers, OracleFunction,
    ::testing::Values(
        Case{"round(15.193, 1)", "15,2"}, Case{"round(15.193, -1)", "20"}, Case{"round(2.5)", "3"},
        Case{"round(-2.5)", "-3"}, Case{"round(1.005, 2)", "1,01"}, Case{"round(-1.005, 2)", "-1,01"},
        Case{"round(0.285, 2)", "0,29"}, Case{"trunc(15.79, 1)", "15,7"}, Case{"trunc(15.79, -1)", "10"},
        Case{"trunc(-15.79)", "-15"}, Case{"7 / 2", "3,5"}, Case{"to_number('1.234,5', '9G999D9')", "1234,5"},
        Case{"to_number('12,5')", "12,5"}, Case{"abs(-3.5)", "3,5"}, Case{"mod(11, 4)", "3"},
        Case{"greatest(3, 10, 2)", "10"}, Case{"least(3, 10, 2)", "2"},
        Case{"greatest('HARRY', 'HARRIOT', 'HAROLD')", "HARRY"}, Case{"greatest(1, null)", nullptr},
        Case{"least(null, 1, 2)", nullptr}, Case{"greatest(2.5, 3)", "3"},
        Case{"trunc(to_date('15/12/2026 14:05', 'DD/MM/YYYY HH24:MI'), 'MM') - to_date('01/12/2026', "
             "'DD/MM/YYYY')",
             "0"},
        Case{"to_date('15/12/2026 18:00', 'DD/MM/YYYY HH24:MI') + 0.25 - to_date('16/12/2026', 'DD/MM/YYYY')",
             "0"}));

// Date arithmetic counts days, also with a parameter.
INSTANTIATE_TEST_SUITE_P(
    Dates, OracleFunction,
    ::testing::Values(
        Case{"to_char(to_date('15/12/2026 18:00', 'DD/MM/YYYY HH24:MI') + :n, 'DD/MM/YYYY HH24:MI')",
             "17/12/2026 18:00"},
        Case{"to_char(to_date('15/12/2026 18:00', 'DD/MM/YYYY HH24:MI') - :n, 'DD/MM/YYYY HH24:MI')",
             "13/12/2026 18:00"},
        Case{"to_char(:n + to_date('15/12/2026', 'DD/MM/YYYY'), 'DD/MM/YYYY HH24:MI')", "17/12/2026 00:00"},
        Case{"to_char(to_date('15/12/2026', 'DD/MM/YYYY') + :t, 'DD/MM/YYYY HH24:MI')", "17/12/2026 00:00"},
        Case{"to_date('15/12/2026', 'DD/MM/YYYY') + :n - to_date('15/12/2026', 'DD/MM/YYYY')", "2"}));

// A subquery in FROM needs no alias (after FROM, a comma of the list, JOIN); a select-list one keeps its
// name; "X" is the unquoted name x.
INSTANTIATE_TEST_SUITE_P(
    Subqueries, OracleFunction,
    ::testing::Values(Case{"(select count(*) from (select 1 from dual union all select 2 from dual))", "2"},
                      Case{"(select sum(x) from dual, (select 3 x from dual) where 1 = 1)", "3"},
                      Case{"(select count(*) from dual d join (select 1 x from dual) on 1 = 1)", "1"},
                      Case{"(select max(x) from (select 4 x from dual) s)", "4"},
                      Case{"(select \"X\" from (select 5 x from dual))", "5"},
                      Case{"(select count(*) from (select (select 1 from dual) x from dual) where x = 1)",
                           "1"}));

// Positions start at 1, 0 counts as 1, and a negative one counts from the end. In 'CORPORATE
// FLOOR' the text 'OR' stands at 2, 5 and 14: from 3 onward the second hit is 14, while -3 starts
// at 13 and searches backward, meeting 5 and then 2. Lengths are in characters, not bytes, so
// 'ação' has 4. In || a NULL adds nothing, and decode treats two NULLs as equal, which the =
// operator does not.
INSTANTIATE_TEST_SUITE_P(
    Text, OracleFunction,
    ::testing::Values(
        Case{"substr('ABCDEFG', 3, 4)", "CDEF"}, Case{"substr('ABCDEFG', -5, 4)", "CDEF"},
        Case{"substr('ABC', 0, 2)", "AB"}, Case{"substr('ABC', 5)", nullptr},
        Case{"substr('ABC', 1, 0)", nullptr}, Case{"instr('CORPORATE FLOOR', 'OR', 3, 2)", "14"},
        Case{"instr('CORPORATE FLOOR', 'OR', -3, 2)", "2"}, Case{"instr('ABC', 'X')", "0"},
        Case{"lpad('Page 1', 15, '*.')", "*.*.*.*.*Page 1"},
        Case{"rpad('MORRISON', 12, 'ab')", "MORRISONabab"}, Case{"rpad('ABCDEF', 3)", "ABC"},
        Case{"lpad('7', 3, '0')", "007"}, Case{"rpad('x', 3)", "x  "},
        Case{"ltrim('<=====>BROWNING<=====>', '<>=')", "BROWNING<=====>"}, Case{"rtrim('xab  ')", "xab"},
        Case{"trim('  a b  ')", "a b"}, Case{"trim('   ')", nullptr}, Case{"upper('ação')", "AÇÃO"},
        Case{"lower('ÇÃO')", "ção"}, Case{"length('CANDIDE')", "7"}, Case{"length('ação')", "4"},
        Case{"length('')", nullptr}, Case{"replace('a-b-c', '-')", "abc"},
        Case{"replace('a-b', '-', '+')", "a+b"}, Case{"replace('a-b', '-', null)", "ab"},
        Case{"replace('a-b', null, '+')", "a-b"}, Case{"replace('--', '-')", nullptr},
        Case{"'a' || null || 'b'", "ab"}, Case{"null || null", nullptr}, Case{"'n' || 7 || 2.5", "n72,5"},
        Case{"'x' || -0.5", "x-,5"},
        Case{"'em ' || to_date('05/01/2026 09:07', 'DD/MM/YYYY HH24:MI')", "em 05/01/2026 09:07:00"},
        Case{"decode(null, null, 'a', 'b')", "a"}, Case{"decode(2, 1, 'um', 2, 'dois')", "dois"},
        Case{"decode(3, 1, 'um', 'outro')", "outro"}, Case{"decode(3, 1, 'um')", nullptr},
        Case{"nvl('', 'x')", "x"}, Case{"nvl2(1, 'a', 'b')", "a"}, Case{"nvl2('', 'a', 'b')", "b"},
        Case{"''", nullptr}, Case{"case when 'ABC' like 'a%' then 1 else 0 end", "0"},
        Case{"case when 'ABC' like 'A%' then 1 else 0 end", "1"}));

// Oracle has no empty text: a function whose result would be empty gives NULL, inside the statement too.
INSTANTIATE_TEST_SUITE_P(
    EmptyText, OracleFunction,
    ::testing::Values(Case{"length(trim('   '))", nullptr}, Case{"nvl(trim(' '), 'x')", "x"},
                      Case{"nvl(substr('ABC', 5), 'x')", "x"}, Case{"length(substr('ABC', 2, 0))", nullptr},
                      Case{"nvl(ltrim('xx', 'x'), 'v')", "v"}, Case{"nvl(rtrim('  '), 'v')", "v"},
                      Case{"length(replace('--', '-'))", nullptr}, Case{"nvl(lpad('x', 0), 'v')", "v"},
                      Case{"nvl(trim(' ') || trim(' '), 'v')", "v"}, Case{"length(trim(' ') || 'a')", "1"},
                      Case{"case when substr('ABC', 4) is null then 1 else 0 end", "1"},
                      Case{"trim(' a ') || substr('xyz', 2)", "ayz"}));

// $ before the first digit, an overflow all '#' (one for the sign too), and the difference of two
// dates as the number of days it is.
INSTANTIATE_TEST_SUITE_P(
    ToCharModels, OracleFunction,
    ::testing::Values(
        Case{"to_char(123.45, '$999.99')", " $123.45"}, Case{"to_char(-123.45, '$999.99')", "-$123.45"},
        Case{"to_char(0.5, '$99.99')", "   $.50"}, Case{"to_char(-5, '$999MI')", "  $5-"},
        Case{"to_char(1234.5, 'FM$9G999D00')", "$1.234,50"}, Case{"to_char(12345.6, '999.99')", "#######"},
        Case{"to_char(12345, '$999')", "#####"}, Case{"to_char(1234567, '9G999')", "######"},
        Case{"to_char(-12345, 'FM999')", "####"},
        Case{"to_char(to_date('16/12/2026 12:00', 'DD/MM/YYYY HH24:MI') - to_date('15/12/2026', "
             "'DD/MM/YYYY'), 'FM990.00')",
             "1.50"},
        Case{"to_char(to_date('15/12/2026', 'DD/MM/YYYY') - to_date('16/12/2026 06:00', "
             "'DD/MM/YYYY HH24:MI'), '90.00')",
             " -1.25"},
        Case{"to_char(to_date('17/12/2026', 'DD/MM/YYYY') - to_date('15/12/2026', 'DD/MM/YYYY'))", "2"}));

// Callers can tell failures apart by the ORA number at the start of the message, so both back ends
// have to give the same one for the same mistake. Most checks compare just that prefix and leave
// the rest of the wording open.
TEST_F(DbTest, FunctionErrorsCarryOracleTexts) {
    auto errorOf = [&](const char* expr) {
        try {
            // The expression is read as Latin-1 here, not as UTF-8 like the tables above, so keep
            // these texts plain ASCII.
            scalar(QStringLiteral("select %1 from dual").arg(QLatin1String(expr)));
        } catch (const DatabaseError& e) {
            return e.message();
        }
        // An expression that runs without an error gives an empty text. That begins with no ORA
        // number, so the check on it fails instead of passing unnoticed.
        return QString();
    };
    EXPECT_TRUE(errorOf("to_number('abc')").startsWith(QStringLiteral("ORA-01722")));
    // The model itself is at fault here, having two decimal points; the number 1 would fit.
    EXPECT_TRUE(errorOf("to_char(1, '99.9.9')").startsWith(QStringLiteral("ORA-01481")));
    EXPECT_TRUE(errorOf("to_date('32/01/2026', 'DD/MM/YYYY')").startsWith(QStringLiteral("ORA-01847")));
    // The date is complete before the x: text left over once the model is used up is an error and
    // is not dropped.
    EXPECT_TRUE(errorOf("to_date('01/01/2026x', 'DD/MM/YYYY')").startsWith(QStringLiteral("ORA-01830")));
    EXPECT_TRUE(errorOf("to_date('31/02/2026', 'DD/MM/YYYY')").startsWith(QStringLiteral("ORA-01847")));
    // With the day first, 13 lands on the month, which gives the month's own error and not the
    // day's.
    EXPECT_TRUE(errorOf("to_date('15/13/2026', 'DD/MM/YYYY')").startsWith(QStringLiteral("ORA-01843")));
    // The model still expects a digit of the day where the x stands.
    EXPECT_TRUE(errorOf("to_date('1x/01/2026', 'DD/MM/YYYY')").startsWith(QStringLiteral("ORA-01858")));
    // The text ends before QQ is reached, yet the error expected is the one for an unknown format
    // element, not one about the text.
    EXPECT_TRUE(errorOf("to_date('15/12/2026', 'DD/MM/YYYY QQ')").startsWith(QStringLiteral("ORA-01821")));
    // A sequence that does not exist gives the same error for both operations, so CURRVAL must not
    // report it as merely not yet drawn.
    EXPECT_TRUE(errorOf("kapro.sq_nada.nextval").startsWith(QStringLiteral("ORA-02289")));
    EXPECT_TRUE(errorOf("kapro.sq_nada.currval").startsWith(QStringLiteral("ORA-02289")));
    // This sequence exists but the fresh session has drawn nothing from it. The whole message is
    // compared: the name has to appear in upper case with its schema, though the statement wrote
    // it in lower case.
    EXPECT_EQ(
        errorOf("kapro_pcp.sq_numero_caixa.currval"),
        QStringLiteral(
            "ORA-08002: sequence KAPRO_PCP.SQ_NUMERO_CAIXA.CURRVAL is not yet defined in this session"));
}

TEST_F(DbTest, DateFunctionsGiveDateTimeFields) {
    TQuery q;
    // The quoted alias keeps its case and the others become upper case. The four columns cover a
    // function without arguments, a function over a date, a parsed date and a plain decimal number
    // for contrast.
    q.setSql(QStringLiteral("select sysdate \"Data\", trunc(sysdate) dia, to_date('01/02/2026', "
                            "'DD/MM/YYYY') d, 1.5 n from dual"));
    q.open();
    EXPECT_EQ(q.fieldByName(QStringLiteral("Data")).dataType(), FieldKind::DateTime);
    EXPECT_EQ(q.fieldByName(QStringLiteral("DIA")).dataType(), FieldKind::DateTime);
    // The model puts the day first, so '01/02/2026' is 1 February; reading the month first would
    // give 2 January.
    EXPECT_EQ(q.fieldByName(QStringLiteral("D")).asDateTime(), delphiDate(QDate(2026, 2, 1)));
    EXPECT_EQ(q.fieldByName(QStringLiteral("N")).dataType(), FieldKind::Float);
    // The query took its time when it was opened and the clock is read again here, so the two
    // cannot be expected to be equal; two seconds cover the gap and a time cut to whole seconds.
    EXPECT_NEAR(q.fieldByName(QStringLiteral("Data")).asDateTime(), nowDateTime(), 2 * kOneSecond);
}

} // namespace
} // namespace kapro::testing
