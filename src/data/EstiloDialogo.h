#pragma once
// The one look of the module's message boxes (the error dialog, the standard message and the
// peripherals' warnings): a white face framed in navy, navy text, flat navy buttons that show a
// pointing hand. Only the look: texts, sizes and buttons stay each box's own.
class QDialog;

namespace kapro {

// Call once the box has its buttons.
void aplicarEstiloDialogo(QDialog& dialogo);

} // namespace kapro
