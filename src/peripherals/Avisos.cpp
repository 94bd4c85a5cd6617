/*
 * Records operator warnings in the station's log and shows them on the UI thread. exibirAviso
 * writes the record first, then runs mostrar, which calls the installed handler or, without one,
 * opens a modal message box.
 */
#include "peripherals/Avisos.h"

#include "data/DatabaseRoutines.h"
#include "data/EstiloDialogo.h"
#include "platform/RegistroEstacao.h"
#include "platform/UiThread.h"

#include <QApplication>
#include <mutex>

namespace kapro {

namespace {

std::mutex g_lock; // guards g_exibidor
std::function<void(const Aviso&)> g_exibidor;

void mostrar(const Aviso& aviso) {
    std::function<void(const Aviso&)> exibidor;
    {
        std::lock_guard guard(g_lock);
        // Copied so that the handler runs with the lock released; a handler that raised another
        // warning would otherwise lock g_lock twice.
        exibidor = g_exibidor;
    }
    if (exibidor) {
        exibidor(aviso);
        return;
    }
    QMessageBox caixa(aviso.icone, aviso.titulo, aviso.texto, QMessageBox::Ok, QApplication::activeWindow());
    aplicarEstiloDialogo(caixa);
    caixa.exec();
}

} // namespace

void exibirAviso(const Aviso& aviso) {
    registrarEstacao(NivelRegistro::Aviso, NomeEstacao(), 0, aviso.texto);
    // The lambda holds aviso by reference, which relies on runOnUiThread returning only after
    // mostrar has finished.
    if (isUiThread())
        mostrar(aviso);
    else
        runOnUiThread([&aviso] { mostrar(aviso); });
}

void advertencia(const QString& texto) {
    exibirAviso({kTituloAdvertencia, texto, QMessageBox::Warning});
}

void avisoAtencao(const QString& texto) {
    exibirAviso({QStringLiteral("Aviso"), texto, QMessageBox::Warning});
}

void definirExibidorAviso(std::function<void(const Aviso&)> exibidor) {
    std::lock_guard guard(g_lock);
    g_exibidor = std::move(exibidor);
}

} // namespace kapro
