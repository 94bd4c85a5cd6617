#include "platform/Variant.h"

#include "platform/DateTime.h"
#include "platform/Format.h"

#include <cmath>
#include <stdexcept>

namespace kapro {

Variant Variant::null() {
    Variant v;
    v.m_kind = Kind::Null;
    return v;
}

Variant Variant::dateTime(double days) { return ofKind(Kind::Date, days); }

Variant Variant::ofKind(Kind kind, std::int64_t value) {
    Variant v;
    v.m_kind = kind;
    v.m_int = value;
    return v;
}

Variant Variant::ofKind(Kind kind, double value) {
    Variant v;
    v.m_kind = kind;
    v.m_double = value;
    return v;
}

Variant Variant::ofKind(Kind kind, const QString& value) {
    Variant v;
    v.m_kind = kind;
    v.m_text = value;
    return v;
}

bool Variant::isInteger() const {
    switch (m_kind) {
    case Kind::SmallInt:
    case Kind::Integer:
    case Kind::Int64:
    case Kind::ShortInt:
    case Kind::Byte:
    case Kind::Word:
    case Kind::LongWord:
        return true;
    default:
        return false;
    }
}

bool Variant::isFloat() const {
    return m_kind == Kind::Single || m_kind == Kind::Double || m_kind == Kind::Currency;
}

double Variant::toDouble() const {
    if (isEmptyOrNull())
        return 0.0;
    if (isInteger() || m_kind == Kind::Boolean)
        return static_cast<double>(m_int);
    if (isFloat() || isDate())
        return m_double;
    double v = 0.0;
    if (!parseNumber(m_text, v))
        throw std::runtime_error(QStringLiteral("'%1' não é um valor numérico válido").arg(m_text).toStdString());
    return v;
}

std::int64_t Variant::toInt64() const {
    if (isInteger() || m_kind == Kind::Boolean)
        return m_int;
    if (isText()) {
        bool ok = false;
        const std::int64_t v = m_text.trimmed().toLongLong(&ok);
        if (ok)
            return v;
    }
    return std::llround(toDouble());
}

bool Variant::toBool() const {
    if (isText()) {
        const QString t = m_text.trimmed().toLower();
        if (t == QLatin1String("true"))
            return true;
        if (t == QLatin1String("false"))
            return false;
    }
    // Any other text must be a number: "0" gives false, "2" gives true and "abc" throws.
    return toDouble() != 0.0;
}

QString Variant::toString() const {
    if (isEmptyOrNull())
        return QString();
    if (isText())
        return m_text;
    if (m_kind == Kind::Boolean)
        return m_int ? QStringLiteral("True") : QStringLiteral("False");
    if (isInteger())
        return QString::number(m_int);
    if (isDate())
        return formatDateTime(m_double);
    return formatNumber(m_double);
}

bool Variant::operator==(const Variant& other) const {
    // Null and Empty each equal only themselves, not each other, 0 or "".
    if (isEmptyOrNull() || other.isEmptyOrNull())
        return m_kind == other.m_kind;
    if (isText() && other.isText())
        return m_text == other.m_text;
    // With text on one side only, the written forms are compared: Integer 5 equals "5" but not
    // "05".
    if (isText() != other.isText())
        return toString() == other.toString();
    return toDouble() == other.toDouble();
}

} // namespace kapro
