#pragma once
#include <QString>

namespace kapro {

// Text of a compiled-in resource, e.g. resourceText(":/screen/sql/Q_Empresa.sql").
// Throws std::runtime_error when the resource does not exist (a build fault, never a user error).
QString resourceText(const QString& path);

} // namespace kapro
