#pragma once
#include "db/TQuery.h"
#include "labels/U_EtiquetaZPL.h"

namespace kapro {

// Binds a value with a label parameter's data type: empty and Null as SQL NULL, otherwise converted
// to the type (text, integer, float, date-time). A value that does not convert throws.
void vincularParametro(TParam& parametro, TFieldType tipo, const Variant& valor);

} // namespace kapro
