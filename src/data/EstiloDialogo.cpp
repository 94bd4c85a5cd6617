/*
 * Styles a dialog with one sheet that cascades to its children, then sets the pointing hand button
 * by button, because Qt style sheets have no cursor property; a button added later gets the
 * colours only.
 */
#include "data/EstiloDialogo.h"

#include <QDialog>
#include <QPushButton>

namespace kapro {

void aplicarEstiloDialogo(QDialog& dialogo) {
    dialogo.setStyleSheet(QStringLiteral(
        "QDialog { background: white; border: 1px solid navy; }"
        "QLabel { color: navy; }"
        "QPlainTextEdit { color: navy; background: white; border: none; }"
        "QPushButton { color: navy; font-weight: bold; border: 1px solid #9aa8c8; border-radius: 3px;"
        " background: #f2f5fb; padding: 4px 16px; }"
        "QPushButton:hover, QPushButton:focus { background: #dde5f5; }"));
    for (QPushButton* botao : dialogo.findChildren<QPushButton*>())
        botao->setCursor(Qt::PointingHandCursor);
}

} // namespace kapro
