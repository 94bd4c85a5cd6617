#pragma once
// The devices of `kapro-db station test`: the scale and the reader a station's settings name, opened
// for the seconds asked and read as the station reads them.
#include "Commands.h"

#include "peripherals/TParametrizacaoPeriferico.h"

#include <QStringList>

namespace kapro::tool {

// Prints what arrives and, when nothing could be read, the bytes received, the frame expected and
// the keys to look at; returns the failures, one line each (empty: the devices work).
QStringList testarDispositivos(const TParametrizacaoPeriferico& p, const StationOptions& o);

} // namespace kapro::tool
