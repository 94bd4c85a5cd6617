#pragma once
// The error text a reading step puts into vERRO: the catalogue's recorded message of the code
// ("ERROR_0004: Código não gerado no encaixotamento (Caixa não existe)").
#include <QString>

namespace kapro::leitura {

QString erroLeitura(const QString& codigo);

} // namespace kapro::leitura
