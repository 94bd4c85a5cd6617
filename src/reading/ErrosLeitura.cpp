#include "reading/ErrosLeitura.h"

#include "screen/ErrorCatalogue.h"

namespace kapro::leitura {

QString erroLeitura(const QString& codigo) {
    // Recorded texts that differ from "code: description" of the catalogue.
    if (codigo == u"ERROR_0020")
        return QStringLiteral("ERROR_0020: Caixa selecionada para amostra.");
    if (codigo == u"ERROR_0021")
        return QStringLiteral(
            "ERROR_0021: Esta O.P já atingiu a quantidade de peso programada para este produto!");
    for (const ErrorCatalogueEntry& e : errorCatalogue()) {
        if (codigo != QLatin1String(e.codigo))
            continue;
        const QString descricao = QString::fromUtf8(e.descricao);
        // ERROR_0010's description already carries its code.
        return descricao.startsWith(codigo) ? descricao : codigo + QStringLiteral(": ") + descricao;
    }
    return QString();
}

} // namespace kapro::leitura
