/*
 * Converts numbers and dates (a double counting days) to and from text by Oracle's format models,
 * and rounds or truncates both kinds of value. A model is first parsed into a NumberModel or a
 * list of DateElement, and the writing or reading function then walks that structure, so both
 * directions share one parser per kind. Nothing is kept between calls: the session's decimal and
 * group characters come in as an argument. Number output is rounded through decimalRound, which
 * works on decimal digits and not on the binary value. A model or input that cannot be taken ends
 * in a FormatError with Oracle's message.
 */
#include "db/OracleFormat.h"

#include "platform/DateTime.h"
#include "platform/Format.h"

#include <QRegularExpression>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kapro::oracle {

namespace {

const char* const kBadNumberModel = "ORA-01481: invalid number format model";
const char* const kBadDateModel = "ORA-01821: date format not recognized";

// Rounds |v| to `digits` decimal places on its 15 significant decimal digits.
double decimalRound(double v, int digits, bool roundUp) {
    // Zero has no leading digit to count from, and infinity or NaN would not print as digits and
    // an exponent, so these go back unchanged.
    if (!std::isfinite(v) || v == 0.0)
        return v;
    char buf[40];
    // "%.14e" gives a fixed layout: one digit, the point, 14 digits, 'e' at index 16 and the
    // signed exponent from index 17. Fifteen digits hide the binary error: 1.005 prints as
    // 1.00500000000000e+00.
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v)); // d.dddddddddddddde±XX
    QByteArray mantissa = QByteArray(buf, 1) + QByteArray(buf + 2, 14);
    const int exponent = std::atoi(buf + 17);
    // For 1.005 to 2 places the exponent is 0, so keep is 3: "100" stays and the digit after it,
    // '5', decides the rounding. Negative `digits` make keep smaller, which rounds left of the
    // point.
    const int keep = exponent + 1 + digits; // significant digits kept
    // The value has no digit beyond the wanted place within its 15, so there is nothing to cut.
    if (keep >= mantissa.size())
        return v;
    // The first significant digit lies at least two places beyond the last one kept, as with 0.004
    // to 1 place, so even rounding up gives zero. keep == 0 goes on, because 0.05 to 1 place still
    // has to become 0.1.
    if (keep < 0)
        return 0.0;
    const bool up = roundUp && mantissa[keep] >= '5';
    QByteArray kept = mantissa.left(keep);
    if (up) {
        // Adds one to the last kept digit and carries through nines. 9.995 to 2 places keeps
        // "999", which turns into "000" and then "1000", read below as 1000e-2 = 10. With nothing
        // kept the loop does not run and the '1' put in front is the whole result.
        int i = keep - 1;
        for (; i >= 0 && kept[i] == '9'; --i)
            kept[i] = '0';
        if (i >= 0)
            kept[i] = static_cast<char>(kept[i] + 1);
        else
            kept.prepend('1');
    }
    if (kept.isEmpty())
        return 0.0;
    // The kept digits form a whole number scaled by a power of ten, "101e-2" for 1.005, so strtod
    // yields the double nearest to the decimal result and no multiplication adds an error of its
    // own.
    const QByteArray text = kept + 'e' + QByteArray::number(exponent + 1 - keep);
    const double r = std::strtod(text.constData(), nullptr);
    return v < 0 ? -r : r;
}

// --- number format models ------------------------------------------------------------------------

struct NumberModel {
    // FM: no blanks around the result, and trailing zeros at 9 positions of the fraction are
    // dropped.
    bool fm = false;
    bool blankZero = false; // B
    bool dollar = false;
    // Default puts '-' or a blank before the digits; Leading and Trailing (S) write '+' or '-';
    // Minus (MI) writes '-' or a blank after the digits.
    enum class Sign { Default, Leading, Trailing, Minus } sign = Sign::Default;
    // Group characters stay in place among the digit positions, already replaced by the character
    // to write, so code counting positions has to skip them with isDigitElement.
    QString intPart;  // 9 0 , G
    QString fracPart; // 9 0
    bool hasDecimal = false;
    QChar decimalChar; // '.' or the NLS decimal for D
    int width = 0;     // characters of the model without FM
};

// Splits a model into prefixes, sign suffix and digit elements, in that order, so the last loop
// meets nothing but digits, group characters and the decimal mark. What is left over, such as a
// second S or a group character after the decimal mark, raises ORA-01481.
NumberModel parseNumberModel(const QString& text, NumericChars nls) {
    NumberModel m;
    QString s = text.toUpper();
    if (s.startsWith(QLatin1String("FM"))) {
        m.fm = true;
        s.remove(0, 2);
    }
    // Taken after FM is removed but before the prefixes and suffix are, since those count toward
    // the column width.
    m.width = static_cast<int>(s.size());
    for (;;) { // prefixes
        if (s.startsWith(u'B'))
            m.blankZero = true;
        else if (s.startsWith(u'$'))
            m.dollar = true;
        else if (s.startsWith(u'S') && m.sign == NumberModel::Sign::Default)
            m.sign = NumberModel::Sign::Leading;
        else
            break;
        s.remove(0, 1);
    }
    // MI is accepted only while no sign has been chosen. After a leading S it stays in the text
    // and the loop below rejects it.
    if (s.endsWith(QLatin1String("MI")) && m.sign == NumberModel::Sign::Default) {
        m.sign = NumberModel::Sign::Minus;
        s.chop(2);
    } else if (s.endsWith(u'S') && m.sign == NumberModel::Sign::Default) {
        m.sign = NumberModel::Sign::Trailing;
        s.chop(1);
    }
    for (const QChar c : s) {
        if (c == u'.' || c == u'D') {
            if (m.hasDecimal)
                throw FormatError(kBadNumberModel);
            m.hasDecimal = true;
            // D and G follow the session's characters, while '.' and ',' in a model stand for
            // themselves.
            m.decimalChar = c == u'D' ? nls.decimal : QChar(u'.');
        } else if (c == u'9' || c == u'0') {
            (m.hasDecimal ? m.fracPart : m.intPart) += c;
        } else if ((c == u',' || c == u'G') && !m.hasDecimal) {
            m.intPart += c == u'G' ? nls.group : QChar(u',');
        } else {
            throw FormatError(kBadNumberModel);
        }
    }
    return m;
}

bool isDigitElement(QChar c) {
    return c == u'9' || c == u'0';
}

} // namespace

NumericChars parseNlsParameter(const QString& text) {
    static const QRegularExpression re(QStringLiteral(R"(^\s*NLS_NUMERIC_CHARACTERS\s*=\s*'(.)(.)'\s*$)"),
                                       QRegularExpression::CaseInsensitiveOption);
    // Exactly two characters, the decimal one first. They must differ, or a number read with them
    // could not tell a group mark from the decimal mark.
    const auto m = re.match(text);
    if (!m.hasMatch() || m.captured(1) == m.captured(2))
        throw FormatError("ORA-12702: invalid NLS parameter string used in SQL function");
    return NumericChars{m.captured(1).at(0), m.captured(2).at(0)};
}

double roundDecimal(double v, int digits) {
    return decimalRound(v, digits, true);
}
double truncDecimal(double v, int digits) {
    return decimalRound(v, digits, false);
}

bool isDateModel(const QString& model) {
    // Looks for the shape of a number model with at least one 9 or 0 and takes everything else as
    // a date model. A model of neither kind, such as "99X", therefore gets the date error from
    // parseDateModel.
    static const QRegularExpression number(QStringLiteral(R"(^(FM)?[B$S]*[90,.GD]*[90][90,.GD]*(MI|S)?$)"),
                                           QRegularExpression::CaseInsensitiveOption);
    return !number.match(model.trimmed()).hasMatch();
}

QString numberToText(double v, NumericChars nls) {
    // Rounding to 14 places removes binary noise: 0.1 + 0.2 becomes 0.3 and not
    // 0.30000000000000004. The decimal comma is exchanged last because the tests for a leading
    // zero look for it.
    QString s = formatNumber(roundDecimal(v, 14)); // decimal comma
    if (s.startsWith(QLatin1String("0,")))
        s.remove(0, 1); // Oracle writes 0.5 as .5
    else if (s.startsWith(QLatin1String("-0,")))
        s.remove(1, 1);
    s.replace(u',', nls.decimal);
    return s;
}

// Lays the rounded digits over the model from the right, then puts sign and dollar next to the
// first written character. 1234.5 with "9G999D99" gives " 1.234,50", the blank being the place of
// the sign; -12 gives "   -12,00".
QString numberToChar(double v, const QString& modelText, NumericChars nls) {
    const NumberModel m = parseNumberModel(modelText, nls);
    const double r = roundDecimal(std::fabs(v), static_cast<int>(m.fracPart.size()));
    // Tested on the rounded value, so that -0.001 with "9D99" is not written as a negative zero.
    const bool negative = v < 0 && r != 0.0;
    const QString fixed = QString::number(r, 'f', static_cast<int>(m.fracPart.size()));
    QString intDigits = fixed.section(u'.', 0, 0);
    const QString fracDigits = fixed.section(u'.', 1, 1);
    // A lone zero before the decimal mark counts as no digits: 0.5 with "999D99" ends in ",50",
    // and a '0' in the model is what brings the zero back.
    if (intDigits == u"0")
        intDigits.clear();
    const int positions = static_cast<int>(std::count_if(m.intPart.begin(), m.intPart.end(), isDigitElement));
    // Digits that do not fit are never cut off: 1000 with "999" gives "####", one more than the
    // model's width for the sign.
    if (intDigits.size() > positions)
        return QString(m.width + 1, u'#');
    if (m.blankZero && r == 0.0)
        return m.fm ? QString() : QString(m.width + 1, u' ');

    const int firstZero = static_cast<int>(m.intPart.indexOf(u'0'));
    QString body;
    bool started = false;
    int k = 0; // digit position from the left
    for (qsizetype e = 0; e < m.intPart.size(); ++e) {
        const QChar c = m.intPart[e];
        if (!isDigitElement(c)) {
            // A group mark before the first written digit turns into a blank, so 12 in "9G999"
            // shows no stray mark while the column keeps its width.
            body += started ? c : QChar(u' ');
            continue;
        }
        // Index into intDigits, negative while the position lies left of the number. With 4
        // positions and "12", k = 0 and 1 give -2 and -1, and k = 2 gives the first digit.
        const int idx = k - (positions - static_cast<int>(intDigits.size()));
        // From the first 0 of the model rightwards, unused positions are written as zeros: 7 with
        // "0999" gives "0007".
        const bool forced = firstZero >= 0 && e >= firstZero;
        // Zero in a model without fraction digits still shows one 0 in the last position;
        // otherwise "999" would write it as blanks.
        const bool lastZero = intDigits.isEmpty() && m.fracPart.isEmpty() && k == positions - 1;
        if (idx >= 0) {
            body += intDigits[idx];
            started = true;
        } else if (forced || lastZero) {
            body += u'0';
            started = true;
        } else {
            body += u' ';
        }
        ++k;
    }
    if (m.hasDecimal) {
        QString frac = fracDigits;
        // Stops at a 0 position of the model: 1 with "FM990D09" gives "1,0". The decimal mark
        // itself stays, so 12 with "FM990D99" gives "12,".
        if (m.fm) // FM drops the trailing zeros of 9 positions
            while (!frac.isEmpty() && frac.endsWith(u'0') && m.fracPart[frac.size() - 1] == u'9')
                frac.chop(1);
        body += m.decimalChar + frac;
    }
    // The blanks are split off so that they go before the sign, which has to touch the digits or
    // the dollar.
    qsizetype lead = 0;
    while (lead < body.size() && body[lead] == u' ')
        ++lead;
    const QString core = body.mid(lead);
    const QString blanks(lead, u' ');
    const QString dollar = m.dollar ? QStringLiteral("$") : QString();
    QString out;
    switch (m.sign) {
    case NumberModel::Sign::Default:
        out = blanks + (negative ? u'-' : u' ') + dollar + core;
        break;
    case NumberModel::Sign::Leading:
        out = blanks + (negative ? u'-' : u'+') + dollar + core;
        break;
    case NumberModel::Sign::Trailing:
        out = blanks + dollar + core + (negative ? u'-' : u'+');
        break;
    case NumberModel::Sign::Minus:
        out = blanks + dollar + core + (negative ? u'-' : u' ');
        break;
    }
    return m.fm ? out.trimmed() : out;
}

double charToNumber(const QString& text, const QString& modelText, NumericChars nls) {
    const NumberModel m = parseNumberModel(modelText, nls);
    QString s = text.trimmed();
    bool negative = false;
    if (s.endsWith(u'-') || s.startsWith(u'-')) {
        negative = true;
        s = s.endsWith(u'-') ? s.chopped(1) : s.mid(1);
    } else if (s.endsWith(u'+') || s.startsWith(u'+')) {
        s = s.endsWith(u'+') ? s.chopped(1) : s.mid(1);
    }
    if (m.dollar && s.startsWith(u'$'))
        s.remove(0, 1);
    QString plain;
    for (const QChar c : s) {
        // The decimal mark counts only if the model has one, and other characters pass only if
        // they are group marks present in the model; those are dropped.
        if (c.isDigit())
            plain += c;
        else if (m.hasDecimal && c == m.decimalChar)
            plain += u'.';
        else if (!(m.intPart.contains(c) && !c.isDigit()))
            throw FormatError("ORA-01722: invalid number");
    }
    bool ok = false;
    const double d = plain.toDouble(&ok);
    if (!ok)
        throw FormatError("ORA-01722: invalid number");
    return negative ? -d : d;
}

// --- date format models --------------------------------------------------------------------------

namespace {

enum class DatePart {
    Literal,
    Year4,
    Year2,
    RYear2,
    Month,
    MonthAbbreviation, // MON, MONTH, DY, DAY: names in the session's language (Brazilian Portuguese)
    MonthName,
    DayAbbreviation,
    DayName,
    Day,
    Hour24,
    Hour12,
    Minute,
    Second,
    Meridian,
    // FM takes no text of its own: it switches padding when writing and is passed over when
    // reading.
    FillMode
};

// Upper case is required: inCaseOf only ever lowers letters, and parseDate compares with
// upper-cased input. The first three letters must stay distinct too, since they serve as the
// abbreviations.
const char16_t* const kMonthNames[] = {u"JANEIRO",  u"FEVEREIRO", u"MARÇO",    u"ABRIL",
                                       u"MAIO",     u"JUNHO",     u"JULHO",    u"AGOSTO",
                                       u"SETEMBRO", u"OUTUBRO",   u"NOVEMBRO", u"DEZEMBRO"};
// The order matches QDate::dayOfWeek(), which counts Monday as 1.
const char16_t* const kDayNames[] = {u"SEGUNDA-FEIRA", u"TERÇA-FEIRA", u"QUARTA-FEIRA", u"QUINTA-FEIRA",
                                     u"SEXTA-FEIRA",   u"SÁBADO",      u"DOMINGO"}; // Monday first
// Without FM a full name is padded to the longest one.
constexpr int kMonthNameWidth = 9;
constexpr int kDayNameWidth = 13;

// A name in the letter case of its element as written: "MON" upper, "Mon" capitalised, "mon" lower.
QString inCaseOf(const QString& name, const QString& written) {
    // `written` needs at least two characters, which the name elements (DY, DAY, MON, MONTH) have.
    // With "Mon", "MARÇO" gives "Março".
    if (written[0].isLower())
        return name.toLower();
    if (written[1].isLower())
        return name.left(1) + name.mid(1).toLower();
    return name;
}

struct DateElement {
    DatePart part;
    QString literal; // the text of a literal; for MON, the element as written (its letter case)
};

// Cuts a model into elements from left to right. Quoted text and single punctuation characters
// become literals; a letter or digit that starts no known element raises ORA-01821. "YYY", for
// example, matches YY and then fails on the third Y.
std::vector<DateElement> parseDateModel(const QString& model) {
    // The first match wins, so a longer name must come before its own beginning: HH24 before HH,
    // YYYY before YY, RRRR before RR, MONTH before MON. With HH first, "HH24" would leave "24" to
    // fail as unknown.
    static const std::pair<const char*, DatePart> kParts[] = {
        {"HH24", DatePart::Hour24},     {"HH12", DatePart::Hour12},
        {"YYYY", DatePart::Year4},      {"RRRR", DatePart::Year4},
        {"HH", DatePart::Hour12},       {"YY", DatePart::Year2},
        {"RR", DatePart::RYear2},       {"MM", DatePart::Month},
        {"MI", DatePart::Minute},       {"DD", DatePart::Day},
        {"SS", DatePart::Second},       {"AM", DatePart::Meridian},
        {"PM", DatePart::Meridian},     {"FM", DatePart::FillMode},
        {"MONTH", DatePart::MonthName}, {"MON", DatePart::MonthAbbreviation},
        {"DAY", DatePart::DayName},     {"DY", DatePart::DayAbbreviation},
    };
    std::vector<DateElement> out;
    qsizetype i = 0;
    while (i < model.size()) {
        const QChar c = model[i];
        if (c == u'"') {
            const qsizetype end = model.indexOf(u'"', i + 1);
            if (end < 0)
                throw FormatError(kBadDateModel);
            out.push_back({DatePart::Literal, model.mid(i + 1, end - i - 1)});
            i = end + 1;
            continue;
        }
        if (!c.isLetterOrNumber()) {
            out.push_back({DatePart::Literal, QString(c)});
            ++i;
            continue;
        }
        bool found = false;
        for (const auto& [name, part] : kParts) {
            const QLatin1String n(name);
            if (model.mid(i, n.size()).compare(n, Qt::CaseInsensitive) == 0) {
                // Keeps the spelling of the model and not the table's, because inCaseOf takes the
                // letter case from it.
                out.push_back({part, model.mid(i, n.size())});
                i += n.size();
                found = true;
                break;
            }
        }
        if (!found)
            throw FormatError(kBadDateModel);
    }
    return out;
}

// `fill` means FM is on, which leaves the leading zeros out.
QString padded(int v, int width, bool fill) {
    return fill ? QString::number(v) : QString::number(v).rightJustified(width, u'0');
}

} // namespace

QString dateToChar(double days, const QString& model) {
    const QDateTime dt = fromDelphiDate(days);
    const QDate d = dt.date();
    const QTime t = dt.time();
    bool fill = false; // FM: numbers without leading zeros
    QString out;
    for (const DateElement& e : parseDateModel(model)) {
        switch (e.part) {
        case DatePart::Literal:
            out += e.literal;
            break;
        case DatePart::FillMode:
            // A second FM switches padding on again. "FMDD/MM/YYYY" writes 5 March 2024 as
            // 5/3/2024.
            fill = !fill;
            break;
        case DatePart::Year4:
            out += padded(d.year(), 4, fill);
            break;
        case DatePart::Year2:
        case DatePart::RYear2:
            out += padded(d.year() % 100, 2, fill);
            break;
        case DatePart::Month:
            out += padded(d.month(), 2, fill);
            break;
        case DatePart::MonthAbbreviation:
            out += inCaseOf(QString::fromUtf16(kMonthNames[d.month() - 1]).left(3), e.literal);
            break;
        case DatePart::MonthName: {
            const QString name = QString::fromUtf16(kMonthNames[d.month() - 1]);
            // The name is padded before its case is changed, so "Month" gives "Maio" and five
            // blanks.
            out += inCaseOf(fill ? name : name.leftJustified(kMonthNameWidth), e.literal);
            break;
        }
        case DatePart::DayAbbreviation:
            out += inCaseOf(QString::fromUtf16(kDayNames[d.dayOfWeek() - 1]).left(3), e.literal);
            break;
        case DatePart::DayName: {
            const QString name = QString::fromUtf16(kDayNames[d.dayOfWeek() - 1]);
            out += inCaseOf(fill ? name : name.leftJustified(kDayNameWidth), e.literal);
            break;
        }
        case DatePart::Day:
            out += padded(d.day(), 2, fill);
            break;
        case DatePart::Hour24:
            out += padded(t.hour(), 2, fill);
            break;
        case DatePart::Hour12:
            // Hours 0 and 12 are both written as 12, and 13 as 1.
            out += padded(t.hour() % 12 == 0 ? 12 : t.hour() % 12, 2, fill);
            break;
        case DatePart::Minute:
            out += padded(t.minute(), 2, fill);
            break;
        case DatePart::Second:
            out += padded(t.second(), 2, fill);
            break;
        case DatePart::Meridian:
            // The hour decides, not the element: AM in the model still writes PM at 15:00.
            out += t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            break;
        }
    }
    return out;
}

namespace {

// Reads `text` element by element, with i as the shared position, and checks ranges only after the
// last one, because a day can come before the month and year that limit it.
double parseDate(const QString& text, const std::vector<DateElement>& model) {
    const QDate today = QDate::currentDate();
    // Parts absent from the model default to the current year and month, day 1 and midnight.
    int year = today.year(), month = today.month(), day = 1, hour = 0, minute = 0, second = 0;
    bool pm = false, meridian = false;
    qsizetype i = 0;
    auto number = [&](int maxDigits) {
        // Skipping blanks lets "05 MAIO      2024", with the month padded as dateToChar writes it,
        // be read by "DD MONTH YYYY". The digit limit lets "05032024" be read by "DDMMYYYY".
        while (i < text.size() && text[i] == u' ')
            ++i;
        int v = 0;
        int n = 0;
        for (; n < maxDigits && i < text.size() && text[i].isDigit(); ++n, ++i)
            v = v * 10 + text[i].digitValue();
        if (n == 0)
            throw FormatError("ORA-01858: a non-numeric character was found where a numeric was expected");
        return v;
    };
    for (const DateElement& e : model) {
        switch (e.part) {
        case DatePart::Literal: // any punctuation of the input matches a separator of the model
            // Skips at most as many characters as the literal has and stops at a letter or digit,
            // so a missing separator is accepted as well.
            for (qsizetype k = 0; k < e.literal.size() && i < text.size() && !text[i].isLetterOrNumber(); ++k)
                ++i;
            break;
        case DatePart::FillMode:
            break;
        case DatePart::Year4:
            year = number(4);
            break;
        case DatePart::Year2:
            year = 2000 + number(2);
            break;
        case DatePart::RYear2: {
            const int yy = number(2);
            // 49 is read as 2049 and 50 as 1950.
            year = yy < 50 ? 2000 + yy : 1900 + yy;
            break;
        }
        case DatePart::Month:
            month = number(2);
            break;
        case DatePart::MonthAbbreviation: // either element reads a full name or an abbreviation
        case DatePart::MonthName: {
            const QString rest = text.mid(i).toUpper();
            // 0 marks that no name matched; unless something fails earlier, the range check below
            // then reports the month.
            month = 0;
            for (int m = 0; m < 12 && month == 0; ++m) {
                const QString name = QString::fromUtf16(kMonthNames[m]);
                if (rest.startsWith(name) || rest.startsWith(name.left(3))) {
                    month = m + 1;
                    // The full name is consumed when it is there; taking just three letters of
                    // "MARÇO" would leave "ÇO" for the next element.
                    i += rest.startsWith(name) ? name.size() : 3;
                }
            }
            break;
        }
        case DatePart::DayAbbreviation:
        case DatePart::DayName:
            throw FormatError(kBadDateModel);
        case DatePart::Day:
            day = number(2);
            break;
        case DatePart::Hour24:
            hour = number(2);
            break;
        case DatePart::Hour12:
            hour = number(2);
            meridian = true;
            break;
        case DatePart::Minute:
            minute = number(2);
            break;
        case DatePart::Second:
            second = number(2);
            break;
        case DatePart::Meridian:
            pm = text.mid(i, 2).compare(QLatin1String("PM"), Qt::CaseInsensitive) == 0;
            // This may move i past the end of a short text; the code after it compares i with the
            // size or uses mid(), which then gives an empty string.
            i += 2;
            break;
        }
    }
    if (!text.mid(i).trimmed().isEmpty())
        throw FormatError("ORA-01830: date format picture ends before converting entire input string");
    // Done after the loop, as AM/PM may stand before or after the hour. 12 AM becomes 0, 12 PM
    // stays 12 and 3 PM becomes 15.
    if (meridian)
        hour = hour % 12 + (pm ? 12 : 0);
    if (month < 1 || month > 12)
        throw FormatError("ORA-01843: not a valid month");
    // The first of the month is used to ask for its length, so 29 February passes in 2024 and
    // fails in 2023. The month must be in range by now, or the date would be invalid.
    const QDate date(year, month, 1);
    if (day < 1 || day > date.daysInMonth())
        throw FormatError("ORA-01847: day of month must be between 1 and last day of month");
    if (hour > 23 || minute > 59 || second > 59)
        throw FormatError("ORA-01850: hour must be between 0 and 23");
    return toDelphiDate(QDateTime(QDate(year, month, day), QTime(hour, minute, second)));
}

} // namespace

// A given model is followed as it stands. Without one, a '-' as fifth character (2024-03-05)
// selects the ISO order and anything else the session's day-first order.
double charToDate(const QString& text, const QString& model) {
    if (!model.isEmpty())
        return parseDate(text, parseDateModel(model));
    // No model: the session's format, or the ISO form.
    const QString iso = text.trimmed().size() > 4 && text.trimmed()[4] == u'-'
                            ? QStringLiteral("YYYY-MM-DD HH24:MI:SS")
                            : kDefaultDateModel;
    std::vector<DateElement> elements = parseDateModel(iso);
    // Stop the model where the text ends, so that a date without time reads too.
    const qsizetype digitGroups =
        QString(text)
            .replace(QRegularExpression(QStringLiteral("\\D+")), QStringLiteral(" "))
            .trimmed()
            .split(u' ', Qt::SkipEmptyParts)
            .size();
    // Each group of digits pays for one element. "05/03/2024" has three, so DD, MM and YYYY are
    // used and the loop ends at HH24; the blank kept before it does no harm, since a literal may
    // match nothing.
    qsizetype seen = 0;
    std::vector<DateElement> used;
    for (const DateElement& e : elements) {
        if (e.part != DatePart::Literal && seen++ >= digitGroups)
            break;
        used.push_back(e);
    }
    return parseDate(text, used);
}

// Moves a date back to the start of the unit named by the model, or of its day when the model is
// empty. Units not listed here, such as weeks, raise ORA-01821.
double truncDate(double days, const QString& model) {
    const QString m = model.trimmed().toUpper();
    const QDateTime dt = fromDelphiDate(days);
    const QDate d = dt.date();
    const QTime t = dt.time();
    if (m.isEmpty() || m == u"DD" || m == u"DDD" || m == u"J")
        return delphiDate(d);
    if (m == u"MM" || m == u"MON" || m == u"MONTH" || m == u"RM")
        return delphiDate(QDate(d.year(), d.month(), 1));
    if (m == u"YYYY" || m == u"YYY" || m == u"YY" || m == u"Y" || m == u"YEAR" || m == u"RRRR" || m == u"RR")
        return delphiDate(QDate(d.year(), 1, 1));
    if (m == u"Q")
        return delphiDate(QDate(d.year(), (d.month() - 1) / 3 * 3 + 1, 1));
    if (m == u"HH" || m == u"HH12" || m == u"HH24")
        return toDelphiDate(QDateTime(d, QTime(t.hour(), 0)));
    if (m == u"MI")
        return toDelphiDate(QDateTime(d, QTime(t.hour(), t.minute())));
    throw FormatError(kBadDateModel);
}

} // namespace kapro::oracle
