#pragma once
// The module's lifetime behind its three exports: start-up, binding to the host's connection,
// opening the production screen, and shutdown. Everything here runs on the host's UI thread.
#include "db/Connection.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace kapro {

class TF_ProducaoAutomatizada;

namespace entry {

// Library start-up: the four search dialogs, F_Erro and DataModule_Library, each created hidden.
// Widgets need the application object, which the module creates when the host has none, so start-up
// runs on the first export call instead of inside the loader. Repeated calls do nothing until
// finalizarBiblioteca.
void iniciarBiblioteca();
bool bibliotecaIniciada();

// DBSync: ensures the application object and start-up, installs the error dialog as the exception
// handler, rebinds Database1 to handle with the host's hand-over parameters and sets the language.
void sincronizarBanco(DbHandle handle);

// The active language named by the parameter LANGUAGE of a "NAME=VALUE" list: 1 when it is
// missing, empty or not a number.
int idiomaDosParametros(const QStringList& parametros);

// Ex_F_ProducaoAutomatizada. Modal: checks the clocks, shows the screen modally and destroys it.
// Non-modal: shows it and returns; the screen is destroyed when closed.
void exibirProducaoAutomatizada(bool modal);

// The one place that makes the production screen (sets the global reference).
TF_ProducaoAutomatizada* criarTelaProducao();

// The clocks compared before a modal screen opens, in days since 30 Dec 1899. Tests may replace them.
struct Relogios {
    std::function<double()> servidor; // DataHoraServidor by default
    std::function<double()> local;    // nowDateTime by default
};
Relogios& relogios();
// True when the clocks are more than three hours (0.125 day) apart.
bool relogiosDivergentes(double servidor, double local);
QString avisoRelogio(); // "Data/hora do servidor é muito diferente do computador local."

// LibExit: destroys a screen still open, then each library-wide object in start-up order, clearing
// its global reference before the object is destroyed; removes the exception handler and, when the
// module created it, the application object.
void finalizarBiblioteca();

} // namespace entry
} // namespace kapro
