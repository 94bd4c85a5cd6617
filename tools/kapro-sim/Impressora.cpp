// kapro-sim printer: a network label printer on 127.0.0.1. It stores each label it receives
// (appended to --out, when given), answers the host-status query "~HS" with the status chosen, and
// can stop answering. Commands on standard input: "status ok|paper-out|head-open|paused|ribbon-out|
// buffer-full", "silent" (stop answering), "answer" (answer again), "quit".
#include "Comandos.h"
#include "ImpressoraSimulada.h"
#include "Subcomandos.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <cstdio>

namespace kapro::sim {

// Sets up the printer from the options, then lets two callbacks do the work while the event loop
// runs: aoGuardar for labels and the lerComandos handler for the operator. Returns 2 for an
// unknown status name, 1 when the port cannot be opened, otherwise the exit code of the event
// loop.
int executarImpressora(const QStringList& args) {
    QCommandLineParser cli;
    cli.setApplicationDescription(
        QStringLiteral("Network label printer simulator: kapro-sim printer [options]"));
    cli.addHelpOption();
    const QCommandLineOption porta(QStringLiteral("port"),
                                   QStringLiteral("TCP port on 127.0.0.1 (default 0: any free port)."),
                                   QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption status(
        QStringLiteral("status"),
        QStringLiteral("Status answered to ~HS: ok, paper-out, head-open, paused, ribbon-out, buffer-full."),
        QStringLiteral("status"), QStringLiteral("ok"));
    const QCommandLineOption silencio(QStringLiteral("silent"), QStringLiteral("Answer nothing to ~HS."));
    const QCommandLineOption saida(QStringLiteral("out"), QStringLiteral("File each label is appended to."),
                                   QStringLiteral("path"));
    cli.addOptions({porta, status, silencio, saida});
    cli.process(args);

    // Checked before the port is opened, so a mistyped status ends the program without ever
    // announcing a printer.
    const auto estado = estadoDoNome(cli.value(status));
    if (!estado) {
        std::fprintf(stderr, "printer: unknown status %s\n", qPrintable(cli.value(status)));
        return 2;
    }
    ImpressoraSimulada impressora;
    // Status and silence are set before escutar, so they are in place before a client can connect.
    impressora.definirEstado(*estado);
    impressora.definirSilencio(cli.isSet(silencio));
    if (!impressora.escutar(static_cast<quint16>(cli.value(porta).toUInt()))) {
        std::fprintf(stderr, "printer: port %s unavailable\n", qPrintable(cli.value(porta)));
        return 1;
    }
    const QString arquivo = cli.value(saida);
    int contagem = 0;
    // Captures arquivo and contagem by reference; both outlive the calls because exec() below runs
    // inside this function.
    impressora.aoGuardar = [&](const QByteArray& etiqueta) {
        if (!arquivo.isEmpty()) {
            // Opened and closed for each label, so the bytes have left the QFile buffer before the
            // label is announced. Append keeps what earlier labels, or earlier runs, wrote.
            QFile f(arquivo);
            if (f.open(QIODevice::WriteOnly | QIODevice::Append))
                f.write(etiqueta);
        }
        anunciar(QStringLiteral("printer: label %1 (%2 bytes)").arg(++contagem).arg(etiqueta.size()));
    };
    // Comes after escutar because with port 0 the number is known only once the system has chosen
    // one.
    anunciar(QStringLiteral("printer: listening on 127.0.0.1:%1").arg(impressora.porta()));
    lerComandos([&impressora](const QString& linha) {
        const QString comando = linha.section(u' ', 0, 0);
        if (comando == u"status") {
            // An unknown name changes nothing and prints nothing, so a script can take the echoed
            // line as proof that the status was applied.
            if (const auto e = estadoDoNome(linha.section(u' ', 1, 1))) {
                impressora.definirEstado(*e);
                anunciar(QStringLiteral("printer: status %1").arg(nomeDoEstado(*e)));
            }
        } else if (comando == u"silent") {
            impressora.definirSilencio(true);
            anunciar(QStringLiteral("printer: silent"));
        } else if (comando == u"answer") {
            impressora.definirSilencio(false);
            anunciar(QStringLiteral("printer: answering"));
        } else if (comando == u"quit") {
            QCoreApplication::quit();
        }
    });
    return QCoreApplication::exec();
}

} // namespace kapro::sim
