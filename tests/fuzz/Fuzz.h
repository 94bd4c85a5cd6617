#pragma once
// What the fuzz targets share: the entry point that libFuzzer calls (the corpus replay of the normal
// test run calls it the same way), a reader that cuts an input into settings and text, and the
// check that stops at a broken property.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace kapro::fuzz {

// Stops the run: libFuzzer keeps the input as a finding, the replay fails its test.
[[noreturn]] inline void fail(const char* property, const QString& detail) {
    std::fprintf(stderr, "property broken: %s\n  %s\n", property, qUtf8Printable(detail));
    std::abort();
}

#define FUZZ_CHECK(cond, detail)                                                                             \
    do {                                                                                                     \
        if (!(cond))                                                                                         \
            ::kapro::fuzz::fail(#cond, (detail));                                                            \
    } while (0)

// Takes settings from the front of an input; what is left is the text under test.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size)
        : m_bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)) {}

    // The next byte mapped to [0, count), 0 once the input is used up.
    int pick(int count) {
        if (m_at >= m_bytes.size() || count <= 0)
            return 0;
        return static_cast<unsigned char>(m_bytes[m_at++]) % count;
    }
    // The next n bytes as Latin-1 text (fewer when the input ends).
    QString latin1(int n) {
        const QByteArray part = m_bytes.mid(m_at, n);
        m_at += part.size();
        return QString::fromLatin1(part);
    }
    QByteArray rest() const { return m_bytes.mid(m_at); }

private:
    QByteArray m_bytes;
    qsizetype m_at = 0;
};

} // namespace kapro::fuzz
