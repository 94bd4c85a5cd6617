/*
 * Carries a termination signal from the handler to the Qt event loop through a socket pair, since
 * little may be called safely inside a signal handler. The application object must exist first,
 * because it owns the notifier.
 */
#include "PedidoTermino.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace kapro::host {

#ifdef Q_OS_UNIX

namespace {

int g_par[2] = {-1, -1}; // written by the signal handler, read on the UI thread

// Only async-signal-safe calls here: one byte to the UI thread.
void aoSinal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_par[0], &byte, 1);
}

} // namespace

void aoPedidoDeTermino(std::function<void()> handler) {
    // Without the pair no handler is installed, and the signals keep the effect they had.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_par) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_par[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [handler = std::move(handler)] {
        char byte = 0;
        [[maybe_unused]] const ssize_t n = ::read(g_par[1], &byte, 1);
        handler();
    });
    // Installed last, when the pair and its reader are ready for the first byte.
    struct sigaction acao {};
    acao.sa_handler = aoSinal;
    sigemptyset(&acao.sa_mask);
    acao.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &acao, nullptr);
    sigaction(SIGINT, &acao, nullptr);
}

#else

void aoPedidoDeTermino(std::function<void()>) {}

#endif

void ignorarLimiteDeArquivo() {
#if defined(Q_OS_UNIX) && defined(SIGXFSZ)
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

} // namespace kapro::host
