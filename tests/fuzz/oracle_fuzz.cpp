// Oracle adapter: tokenising and rendering gives back every character, and adapting any text ends in
// statements or a refusal, never a crash or an escaping exception.
#include "Fuzz.h"
#include "db/OracleAdapter.h"
#include "db/SqlTokenizer.h"

#include <exception>

using namespace kapro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::vector<sql::Token> tokens = sql::tokenize(text);
    FUZZ_CHECK(sql::render(tokens) == text, text);
    for (const sql::Token& t : tokens)
        FUZZ_CHECK(!t.text.isEmpty(), text);
    try {
        // Some names are tables, so that both readings of schema.name.name are reached.
        sql::adaptOracle(text, [](const QString& name) { return name.endsWith(QLatin1String("_t")); });
    } catch (const std::exception& e) {
        fuzz::fail("adapting never raises", text + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
    return 0;
}
