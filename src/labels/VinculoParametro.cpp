/*
 * Binds a label parameter's Variant through the typed setter that its declared data type calls
 * for.
 */
#include "labels/VinculoParametro.h"

#include <stdexcept>

namespace kapro {

void vincularParametro(TParam& parametro, TFieldType tipo, const Variant& valor) {
    // Tested before the type, so an empty value binds NULL even with ftUnknown.
    if (valor.isEmptyOrNull()) {
        parametro.setNull();
        return;
    }
    switch (tipo) {
    case TFieldType::ftString:
        parametro.setAsString(valor.toString());
        return;
    case TFieldType::ftInteger:
        parametro.setAsInteger(valor.toInt64());
        return;
    case TFieldType::ftFloat:
        parametro.setAsFloat(valor.toDouble());
        return;
    case TFieldType::ftDateTime:
        parametro.setAsDateTime(valor.toDateTime());
        return;
    case TFieldType::ftUnknown:
        break;
    }
    // Reached with a non-empty value of type ftUnknown, or of a number outside the enum's names.
    throw std::runtime_error("Tipo de dados desconhecido");
}

} // namespace kapro
