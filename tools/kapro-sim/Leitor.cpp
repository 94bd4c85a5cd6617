// kapro-sim reader: a barcode reader on a pseudo-terminal. It sends each code between the start and
// stop strings: the codes of the command line, then those of a file (one per line), then, with
// --stdin, every line typed on standard input.
#include "Comandos.h"
#include "Pty.h"
#include "Subcomandos.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QQueue>
#include <QTextStream>
#include <QTimer>
#include <cstdio>

namespace kapro::sim {

// Collects the codes in a queue, opens the terminal and lets a timer send one code per tick.
// Without --stdin the program ends by itself after the last code; with it, the queue may run empty
// and fill again. Returns 1 for an unreadable file and 2 when there is nothing to send.
int executarLeitor(const QStringList& args) {
    QCommandLineParser cli;
    cli.setApplicationDescription(
        QStringLiteral("Barcode reader simulator: kapro-sim reader [options] [CODE...]"));
    cli.addHelpOption();
    const QCommandLineOption link(QStringLiteral("link"),
                                  QStringLiteral("Symbolic link to the pseudo-terminal."),
                                  QStringLiteral("path"));
    const QCommandLineOption inicio(
        QStringLiteral("start"), QStringLiteral("Start string, escapes \\xNN \\r \\n \\t (default empty)."),
        QStringLiteral("text"));
    // The default is the two characters backslash and r; textoComEscapes turns them into a
    // carriage return further down.
    const QCommandLineOption fim(QStringLiteral("stop"), QStringLiteral("Stop string (default \\r)."),
                                 QStringLiteral("text"), QStringLiteral("\\r"));
    const QCommandLineOption arquivo(QStringLiteral("file"), QStringLiteral("File of codes, one per line."),
                                     QStringLiteral("path"));
    const QCommandLineOption atraso(QStringLiteral("delay"),
                                    QStringLiteral("Milliseconds before the first code (default 2000)."),
                                    QStringLiteral("ms"), QStringLiteral("2000"));
    const QCommandLineOption intervalo(QStringLiteral("interval"),
                                       QStringLiteral("Milliseconds between codes (default 1000)."),
                                       QStringLiteral("ms"), QStringLiteral("1000"));
    const QCommandLineOption entrada(QStringLiteral("stdin"),
                                     QStringLiteral("Keep running and send each line of standard input."));
    cli.addOptions({link, inicio, fim, arquivo, atraso, intervalo, entrada});
    cli.addPositionalArgument(QStringLiteral("codes"), QStringLiteral("Codes to send."),
                              QStringLiteral("[CODE...]"));
    cli.process(args);

    // Filled in sending order: first the codes of the command line, then those of the file, with
    // blank lines skipped.
    QQueue<QString> codigos;
    for (const QString& c : cli.positionalArguments())
        codigos.enqueue(c);
    if (cli.isSet(arquivo)) {
        QFile f(cli.value(arquivo));
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
            std::fprintf(stderr, "reader: cannot read %s\n", qPrintable(cli.value(arquivo)));
            return 1;
        }
        QTextStream in(&f);
        while (!in.atEnd())
            if (const QString l = in.readLine().trimmed(); !l.isEmpty())
                codigos.enqueue(l);
    }
    const bool interativo = cli.isSet(entrada);
    // With --stdin an empty queue is valid, since codes can still be typed.
    if (codigos.isEmpty() && !interativo) {
        std::fprintf(stderr, "reader: give codes, --file or --stdin\n");
        return 2;
    }

    // Created only after the arguments are accepted, so a usage error leaves no terminal or link
    // behind. It is declared before the timer and lives until exec() returns.
    Pty pty(cli.value(link));
    anunciar(QStringLiteral("reader: pty %1").arg(pty.caminho()));
    const QByteArray prefixo = textoComEscapes(cli.value(inicio));
    const QByteArray sufixo = textoComEscapes(cli.value(fim));

    QTimer timer;
    timer.setInterval(cli.value(intervalo).toInt());
    // Sends one code, or stops the timer when none is left. With codes A and B and the default
    // times, A goes out at 2000 ms, B at 3000 ms, the tick at 4000 ms finds the queue empty, and
    // the program quits at 5000 ms.
    auto enviarProximo = [&] {
        if (codigos.isEmpty()) {
            timer.stop();
            if (!interativo) // a moment for the station to read the last code before the device goes
                QTimer::singleShot(1000, qApp, &QCoreApplication::quit);
            return;
        }
        const QString codigo = codigos.dequeue();
        pty.ler(); // a reader never answers: what the station sent is dropped, so it never blocks
        pty.escrever(prefixo + codigo.toLatin1() + sufixo);
        anunciar(QStringLiteral("reader: sent %1").arg(codigo));
    };
    QObject::connect(&timer, &QTimer::timeout, &timer, enviarProximo);
    QTimer::singleShot(cli.value(atraso).toInt(), &timer, [&timer, enviarProximo] {
        // Started before the first send, so that enviarProximo can stop it again if the queue is
        // empty.
        timer.start();
        enviarProximo();
    });
    if (interativo)
        lerComandos([&codigos, &timer](const QString& linha) {
            if (linha.isEmpty())
                return;
            codigos.enqueue(linha);
            // The timer stops whenever the queue runs empty, so a new line must restart it; that
            // line then goes out one interval later. While it is running, the line just waits its
            // turn.
            if (!timer.isActive())
                timer.start();
        });
    return QCoreApplication::exec();
}

} // namespace kapro::sim
