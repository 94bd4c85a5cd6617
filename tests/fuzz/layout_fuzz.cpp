// Text-layout columns: whatever a field holds (constant text, column name, number format), it stays
// one SQL literal or one quoted name of the select-list expression, and reads back unchanged.
#include "Fuzz.h"
#include "db/SqlTokenizer.h"
#include "labels/LayoutTexto.h"

using namespace kapro;

namespace {

// The text inside a quoted token, its doubled quotes made single again.
QString unquoted(const sql::Token& t) {
    const QChar quote = t.text.front();
    return t.text.mid(1, t.text.size() - 2).replace(QString(2, quote), QString(quote));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    CampoLayout field;
    field.ordemRegistro = in.pick(100);
    field.tipo = QString(QChar(u"VUC"[in.pick(3)]));
    const auto kind = static_cast<FieldKind>(in.pick(5));
    field.tamanho = in.pick(256);
    field.eliminaEspacoVazio = in.pick(2) == 1;
    field.fixo = in.pick(2) == 1;
    const QStringList texts = QString::fromUtf8(in.rest()).split(u'\x01');
    field.conteudo = texts.value(0);
    field.formato = texts.value(1);

    const QString expression = MontarColunaLayout(field, kind);
    QStringList strings;
    QStringList names;
    for (const sql::Token& t : sql::tokenize(expression)) {
        FUZZ_CHECK(t.type != sql::TokenType::Comment && t.type != sql::TokenType::Param, expression);
        if (t.type == sql::TokenType::String)
            strings << unquoted(t);
        else if (t.type == sql::TokenType::Quoted)
            names << unquoted(t);
    }
    if (!campoDeValor(field)) {
        FUZZ_CHECK(strings == QStringList{field.conteudo} && names.isEmpty(), expression);
        return 0;
    }
    FUZZ_CHECK(names == QStringList{field.conteudo}, expression);
    const bool formatted =
        kind == FieldKind::Integer || kind == FieldKind::Float || kind == FieldKind::DateTime;
    FUZZ_CHECK(!formatted || strings.value(0) == field.formato, expression);
    return 0;
}
