#pragma once
// A tagged value as the module's database layer and routines pass it around.
// Null (no value) differs from 0 and from the empty text; Empty is "never assigned".
#include <QString>
#include <cstdint>

namespace kapro {

class Variant {
public:
    enum class Kind {
        Empty,
        Null,
        SmallInt, // 16-bit
        Integer,  // 32-bit
        Int64,
        ShortInt, // 8-bit signed
        Byte,     // 8-bit unsigned
        Word,     // 16-bit unsigned
        LongWord, // 32-bit unsigned
        Single,
        Double,
        Currency,
        Date, // days since 30 Dec 1899, time as fraction
        Boolean,
        String,  // 8-bit text
        UString, // Unicode text
    };

    Variant() = default;
    Variant(int v) : m_kind(Kind::Integer), m_int(v) {}
    Variant(std::int64_t v) : m_kind(Kind::Int64), m_int(v) {}
    Variant(double v) : m_kind(Kind::Double), m_double(v) {}
    Variant(bool v) : m_kind(Kind::Boolean), m_int(v ? 1 : 0) {}
    Variant(const QString& v) : m_kind(Kind::UString), m_text(v) {}
    Variant(const char* v) : m_kind(Kind::UString), m_text(QString::fromUtf8(v)) {}

    static Variant null();
    static Variant dateTime(double days);
    static Variant ofKind(Kind kind, std::int64_t value);   // any integer kind
    static Variant ofKind(Kind kind, double value);         // Single, Double, Currency, Date
    static Variant ofKind(Kind kind, const QString& value); // String, UString

    Kind kind() const { return m_kind; }
    bool isEmpty() const { return m_kind == Kind::Empty; }
    bool isNull() const { return m_kind == Kind::Null; }
    bool isEmptyOrNull() const { return isEmpty() || isNull(); }
    bool isInteger() const;
    bool isFloat() const; // Single, Double, Currency
    bool isNumeric() const { return isInteger() || isFloat(); }
    bool isText() const { return m_kind == Kind::String || m_kind == Kind::UString; }
    bool isDate() const { return m_kind == Kind::Date; }

    // Conversions follow the original platform: Null/Empty give 0 or "", text is parsed
    // (decimal comma or point); a text that is not a number throws std::runtime_error.
    double toDouble() const;
    std::int64_t toInt64() const;
    int toInt() const { return static_cast<int>(toInt64()); }
    bool toBool() const;
    QString toString() const; // numbers in shortest form with the decimal comma, dates "dd/mm/yyyy hh:nn:ss"
    double toDateTime() const { return toDouble(); }

    bool operator==(const Variant& other) const;

private:
    Kind m_kind = Kind::Empty;
    std::int64_t m_int = 0;
    double m_double = 0.0;
    QString m_text;
};

} // namespace kapro
