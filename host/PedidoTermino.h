#pragma once
// The service manager's request to end (SIGTERM; SIGINT from a console) reaches the UI thread as an
// ordinary event, so the station can stop as the operator closing the screen would.
#include <functional>

namespace kapro::host {

// Installs the handler for the life of the process; it runs on the UI thread, once per request.
// Where the platform has no such signals, nothing is installed.
void aoPedidoDeTermino(std::function<void()> handler);

// A file that may not grow further (a size limit of the process) fails the write that would grow
// it instead of ending the station: the database then reports a full disk, which the station rides
// through. No effect where the platform has no such signal.
void ignorarLimiteDeArquivo();

} // namespace kapro::host
