#pragma once
// Helpers shared by the subcommands: escaped texts on the command line and operator commands read
// from standard input.
#include <QByteArray>
#include <QString>
#include <functional>

namespace kapro::sim {

// "\x02", "\r", "\n", "\t" and "\\" in a command-line text become those characters.
QByteArray textoComEscapes(const QString& texto);

// Reads standard input line by line on a helper thread and hands each line to fn on the main
// thread; standard input ending is no reason to stop (the simulator may run in the background).
void lerComandos(std::function<void(const QString& linha)> fn);

// Prints one line to standard output at once (scripts wait for the device's address).
void anunciar(const QString& linha);

} // namespace kapro::sim
