/*
 * Holds the error table as constant data and turns a code into the message that gets recorded. The
 * message normally joins code and description, but two codes have a fixed wording of their own,
 * which is tested before the table is searched. Changing the description of one of those two in
 * the table therefore leaves its recorded message as it was.
 */
#include "data/CatalogoErros.h"

namespace kapro {

namespace {
// One sample reading in two forms, shared by the rows that differ only in their description: the
// reading as reported, and the bare code joined to the weight by a percent sign.
constexpr const char* kRead = "CB1_Balanza = CCCCCCCCCSSSSSSSSSSTPP Peso = 12345g";
constexpr const char* kReadCode = "CCCCCCCCCSSSSSSSSSSTPP%12345g";

// The size must follow the number of rows: one row too many does not compile, and one too few
// leaves a last entry of null pointers.
const std::array<ErrorCatalogueEntry, 30> kCatalogue{{
    {"ERROR_0001", "Não leitura de pré-etiqueta na balança",
     "CB1_Balanza = 0000000000000000000000 Peso = 12345g", "0000000000000000000000%12345g"},
    {"ERROR_0002", "Não leitura de peso na balança", "CB1_Balanza = CCCCCCCCCSSSSSSSSSSTPP Peso = 00000g",
     "CCCCCCCCCSSSSSSSSSSTPP%00000g"},
    {"ERROR_0003", "Peso fora do range ou diferente com o primário", kRead, kReadCode},
    {"ERROR_0004", "Código não gerado no encaixotamento (Caixa não existe)", kRead, kReadCode},
    {"ERROR_0005", "Código com etiqueta de caixa gerada (Caixa já utilizada)", kRead, kReadCode},
    {"ERROR_0006", "Código sem ordem de produção", kRead, "CCCCCCCCCSSSSSSSSSSTPP"},
    {"ERROR_0007", "Peso médio não coincide com pesagem", kRead, kReadCode},
    {"ERROR_0008", "Peso abaixo do permitido", kRead, kReadCode},
    {"ERROR_0009", "Peso acima do permitido", kRead, kReadCode},
    {"ERROR_0010", "ERROR_0010: Não leitura de quantidade de peças", kRead, "CCCCCCCCCSSSSSSSSSST00%12345g"},
    {"ERROR_0011", "Quantidade de peças abaixo do permitido", "", ""},
    {"ERROR_0012", "Quantidade de peças acima do permitido", "", ""},
    {"ERROR_0013", "Quantidade de OP acima do permitido", "", ""},
    {"ERROR_0014", "Linha de produção não está ativa ou não pertence a linha automática", "", ""},
    {"ERROR_0015", "Utilização de peso padrão fora do limite mínimo e máximo permitidos", "", ""},
    {"ERROR_0016", "Item já concluído!", "", ""},
    {"ERROR_0017",
     "Quantidade de peça informada ultrapassou a quantidade restante possível em relação a matéria prima que "
     "entrou na produção!",
     "", ""},
    {"ERROR_0018", "Coleta de amostra não realizada!", "", ""},
    {"ERROR_0019", "Layout de etiqueta com diferença no tamanho de caracteres permitidos.", "", ""},
    {"ERROR_0020", "Caixa selecionada para Coleta de Amostra.", "", ""},
    {"ERROR_0021", "O.P já atingiu a quantidade de peso programada para este produto.", "", ""},
    {"ERROR_0022", "Falta pesar o restante da O.P", "", ""},
    {"ERROR_9992", "Erro na impressão da etiqueta testeira", "", ""},
    {"ERROR_9993", "Erro ao montar estrutura de leitura: Quantidade de tag's divergente", "", ""},
    {"ERROR_9994", "Erro ao buscar nomes da tag's na tabela de parâmetros", "", ""},
    {"ERROR_9995", "Tag referente ao servidor divergente ou não parametrizada", "", ""},
    {"ERROR_9996", "Tag referente ao identificador de leitura divergente ou não parametrizada", "", ""},
    {"ERROR_9997", "Tag referente aos dados da balança divergente ou não parametrizada", "", ""},
    {"ERROR_9998", "Tag referente a confirmação de leitura divergente ou não parametrizada", "", ""},
    {"ERROR_9999", "Erro geral", "", ""},
}};
} // namespace

// The reference is to static data, so callers may keep it, and the pointers in it, for the whole
// run.
const std::array<ErrorCatalogueEntry, 30>& errorCatalogue() {
    return kCatalogue;
}

namespace leitura {

// Codes are compared exactly, including case. ERROR_0016 gives "ERROR_0016: Item já concluído!".
QString erroLeitura(const QString& codigo) {
    // Recorded texts that differ from "code: description" of the catalogue.
    if (codigo == u"ERROR_0020")
        return QStringLiteral("ERROR_0020: Caixa selecionada para amostra.");
    // The table's description has neither the opening "Esta" nor the exclamation mark.
    if (codigo == u"ERROR_0021")
        return QStringLiteral(
            "ERROR_0021: Esta O.P já atingiu a quantidade de peso programada para este produto!");
    for (const ErrorCatalogueEntry& e : errorCatalogue()) {
        if (codigo != QLatin1String(e.codigo))
            continue;
        // Descriptions hold accented letters in UTF-8 and must be decoded as such; the codes are
        // plain ASCII, so a Latin-1 view is enough to compare them.
        const QString descricao = QString::fromUtf8(e.descricao);
        // ERROR_0010's description already carries its code.
        return descricao.startsWith(codigo) ? descricao : codigo + QStringLiteral(": ") + descricao;
    }
    // An unknown code gives a null string, not an exception, so the caller has to test for it.
    return QString();
}

} // namespace leitura

} // namespace kapro
