#pragma once
// Operator warnings (peripherals, the PLC's start, the clock check): shown on the UI thread in a
// message box in the module's dialog look; from another thread the caller waits until the operator
// dismissed it. Tests replace the display.
#include <QMessageBox>
#include <QString>
#include <functional>

namespace kapro {

inline const QString kTituloAdvertencia = QStringLiteral(".:: Advertência ::.");

struct Aviso {
    QString titulo;
    QString texto;
    QMessageBox::Icon icone = QMessageBox::Warning;
};

void exibirAviso(const Aviso& aviso);
// Message box with the caption ".:: Advertência ::." and the warning icon.
void advertencia(const QString& texto);
// Warning dialog with an OK button (start-up conditions of the station).
void avisoAtencao(const QString& texto);

// Replaces the display (nullptr restores the message box). The handler runs on the UI thread.
void definirExibidorAviso(std::function<void(const Aviso&)> exibidor);

} // namespace kapro
