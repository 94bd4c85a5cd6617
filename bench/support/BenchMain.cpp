// Shared main of the benchmarks that need the application object (widgets, queued calls).
#include "fixtures/ChavePesagem.h"

#include <QApplication>
#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("ClientName"); // the station is this computer, as in the demo plant
    const kapro::test::ChavePesagemDoTeste chave;
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
