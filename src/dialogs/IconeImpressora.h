#pragma once
// The module's printer icon (the preview's print button, the screen's reprint button): a small
// printer drawn in the palette's text colour.
#include <QIcon>
#include <QPalette>

namespace kapro {

QIcon iconeImpressora(const QPalette& palette);

} // namespace kapro
