#pragma once
// The production error catalogue: the codes every failed production event carries, shared by the
// reading cycle, the reading thread, the production screen's row colours and the printed error list.
#include <QString>
#include <array>

namespace kapro {

struct ErrorCatalogueEntry {
    const char* codigo;
    const char* descricao;
    const char* label1; // sample reading as the scale and PLC report it ("" for codes past 0010)
    const char* label2;
};

// ERROR_0001 to ERROR_0022, then ERROR_9992 to ERROR_9999, in this order.
const std::array<ErrorCatalogueEntry, 30>& errorCatalogue();

namespace leitura {
// The error text a reading step puts into vERRO: the catalogue's recorded message of the code
// ("ERROR_0004: Código não gerado no encaixotamento (Caixa não existe)").
QString erroLeitura(const QString& codigo);
} // namespace leitura

} // namespace kapro
