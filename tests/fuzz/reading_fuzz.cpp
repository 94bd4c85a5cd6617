// Decoding a reading: any scanned text is cut into fields without raising, and the numbers that
// later steps convert are convertible whenever the reading says they are; any PLC tag values give
// characters of codes 0 to 255 up to a failed read, and a reading survives the trip through its tag
// values.
#include "Fuzz.h"
#include "reading/RegrasLeitura.h"

#include <QStringList>
#include <stdexcept>

using namespace kapro::leitura;
using kapro::fuzz::fail;

namespace {

void checkScan(const QString& scan) {
    const CamposLeitura c = cortarLeitura(scan);
    if (c.numerosLegiveis) {
        for (const QString& number : {scan.mid(0, 9), c.numeroCaixa, c.pecas}) {
            try {
                if (!number.isEmpty())
                    inteiroDoTexto(number);
            } catch (const std::runtime_error&) {
                fail("a readable number converts", number); // raising here would end the run
            }
        }
    }
    FUZZ_CHECK(c.codigoProduto.isEmpty() || c.codigoProduto == QString::number(c.codigoProduto.toLongLong()),
               c.codigoProduto);
    const QString weight = scan.mid(25);
    FUZZ_CHECK(c.peso.size() == weight.size() - (weight.contains(u'g') ? 1 : 0), c.peso);
}

void checkTags(const QStringList& values) {
    QString reading;
    for (const QString& value : values)
        if (!acrescentarTag(reading, value))
            break; // a failed read keeps the characters before it
    QString again;
    for (const QChar ch : reading) {
        FUZZ_CHECK(ch.unicode() <= 0xFF, QString::number(ch.unicode()));
        FUZZ_CHECK(acrescentarTag(again, QString::number(ch.unicode())), QString::number(ch.unicode()));
    }
    FUZZ_CHECK(again == reading, reading);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    checkScan(text);
    checkTags(text.split(u'\n').mid(0, 32));
    return 0;
}
