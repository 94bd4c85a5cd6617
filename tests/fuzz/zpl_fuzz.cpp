// ZPL substitution: data never changes the label's structure. Filling a layout with any values gives
// the same ZPL commands as filling it with empty ones, apart from the ^FH that field-hex values need.
#include "Fuzz.h"
#include "labels/ZplTexto.h"

#include <QRegularExpression>

using namespace kapro;

namespace {

// Command prefixes in the text, not counting the ^FH commands.
qsizetype commands(const QString& zpl) {
    const qsizetype prefixes = zpl.count(u'^') + zpl.count(u'~');
    return prefixes - zpl.count(QStringLiteral("^FH"), Qt::CaseInsensitive);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Layout, then column names and values, separated by \x01.
    const QStringList parts =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).split(u'\x01');
    const QString layout = parts.value(0);
    // A placeholder right after a prefix makes the layout's own command depend on the value's
    // letters, which is how the layout is written, not data changing it; the private-use
    // characters are the substitution's own markers, never in a real layout.
    static const QRegularExpression valueInCommand(QStringLiteral("[\\^~].{0,1}<<"));
    if (layout.contains(valueInCommand) || layout.contains(QChar(0xE000)) || layout.contains(QChar(0xE001)))
        return 0;
    std::vector<ColunaZpl> columns;
    std::vector<ColunaZpl> empty;
    for (qsizetype i = 1; i + 1 < parts.size(); i += 2) {
        columns.push_back({parts[i], parts[i + 1]});
        empty.push_back({parts[i], QString()});
    }
    const QString filled = preencherZpl(layout, columns);
    const QString bare = preencherZpl(layout, empty);
    FUZZ_CHECK(commands(filled) == commands(bare), QStringLiteral("%1\n  became\n  %2").arg(bare, filled));
    return 0;
}
