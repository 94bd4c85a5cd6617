#pragma once
// The reprint of a recorded box's label: the same label request the reading made for it, built
// from what was recorded (the lot entry, its product, order and line) instead of the reading's
// state. The box keeps its number; the request is marked as a reprint.
#include "labels/TEtiqueta.h"
#include "platform/Variant.h"

#include <QString>
#include <optional>

namespace kapro {

// The request for the box of a production-log row; nullopt when the row has no lot entry (an error
// event, no box). `porta` is the station's label printer port, `estacao` its name. Any thread.
std::optional<TEtiqueta> etiquetaReimpressao(const Variant& idProducaoAutomatica, const QString& porta,
                                             const QString& estacao);

} // namespace kapro
