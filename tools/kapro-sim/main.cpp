// kapro-sim: the line's devices for commissioning, tests and the demo.
//   kapro-sim scale  ...   a scale streaming weight frames over TCP or a pseudo-terminal
//   kapro-sim reader ...   a barcode reader sending pre-label codes on a pseudo-terminal
//   kapro-sim plc ...      a conveyor PLC publishing readings through tags
//   kapro-sim printer ...  a network label printer answering its status query
// "kapro-sim SUBCOMMAND --help" lists the options of each.
#include "PlcSimulator.h"
#include "Subcomandos.h"

#include <QCoreApplication>
#include <cstdio>
#include <functional>

namespace {

struct Subcomando {
    const char* nome;
    int (*executar)(const QStringList&);
    const char* resumo;
};

const Subcomando kSubcomandos[] = {
    {"scale", kapro::sim::executarBalanca, "scale over TCP (127.0.0.1) or a pseudo-terminal"},
    {"reader", kapro::sim::executarLeitor, "barcode reader on a pseudo-terminal"},
    {"plc", kapro::sim::runPlc, "conveyor PLC serving its tags to the simulator tag library"},
    {"printer", kapro::sim::executarImpressora, "network label printer on 127.0.0.1 (status query ~HS)"},
};

void uso(std::FILE* saida) {
    std::fprintf(saida, "usage: kapro-sim SUBCOMMAND [options]   (SUBCOMMAND --help for its options)\n");
    for (const Subcomando& s : kSubcomandos)
        std::fprintf(saida, "  %-8s %s\n", s.nome, s.resumo);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.size() >= 2 && (args.at(1) == u"--help" || args.at(1) == u"-h")) {
        uso(stdout);
        return 0;
    }
    if (args.size() < 2) {
        std::fprintf(stderr, "kapro-sim: missing SUBCOMMAND\n");
        uso(stderr);
        return 2;
    }
    const QString nome = args.takeAt(1);
    for (const Subcomando& s : kSubcomandos)
        if (nome == QLatin1String(s.nome))
            return s.executar(args); // args[0] stays the program name, as QCommandLineParser expects
    std::fprintf(stderr, "kapro-sim: unknown subcommand: %s\n", qUtf8Printable(nome));
    uso(stderr);
    return 2;
}
