#pragma once
// Subcommands of kapro-sim, one file each. Each takes its own arguments (argv after the subcommand
// name) and runs the application's event loop until it is done.
#include <QStringList>

namespace kapro::sim {

int executarBalanca(const QStringList& args);    // scale: "kapro-sim scale ..."
int executarLeitor(const QStringList& args);     // barcode reader: "kapro-sim reader ..."
int executarImpressora(const QStringList& args); // label printer: "kapro-sim printer ..."

} // namespace kapro::sim
