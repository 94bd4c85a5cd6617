#pragma once
#include <QString>
#include <QStringList>

namespace kapro {

// The named parameters (":name") a statement text uses, in order of first use, each once, written
// as the text writes them. String literals, quoted names and comments are skipped; "::" and ":="
// are not parameters.
QStringList nomesParametrosSql(const QString& sql);

} // namespace kapro
