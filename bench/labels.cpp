// A label request to the last byte at a file port, for the demo plant's ZPL layout (1) and text
// layout (2), without the 800 ms confirmation pause (replaced by a no-op). The request and the wait
// run on a thread of their own (the time includes starting it, a few tens of microseconds).
#include "fixtures/DbFixture.h"
#include "labels/TGeraEtiquetaTesteira.h"
#include "server/Server.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <mutex>
#include <thread>

namespace {

using namespace kapro;

void BM_LabelToFilePort(benchmark::State& state) {
    test::DbFixture db;
    server::loadDemoPlant(db.handle());
    int mensagens = 0;
    TGeraEtiquetaTesteira::definirPausaConfirmacao([](std::chrono::milliseconds) {});
    TGeraEtiquetaTesteira::definirExibicaoMensagem([&](const QString&, int, bool) { ++mensagens; });

    QTemporaryDir dir;
    TEtiqueta e{};
    e.imprimeTesteira = true;
    e.qtdEtiquetas = 1;
    e.numeroCaixa = QStringLiteral("000012345007");
    e.portaImpressora = dir.filePath(QStringLiteral("LPT1"));
    e.idLayoutImpressao = static_cast<double>(state.range(0));
    e.codigoEmpresa = 1;
    e.sequencialProduto = 1;
    e.pesoLiquido = 18.5;
    e.pesoBruto = 19.3;
    e.dataProducao = 46000;
    e.dataValidade = 46090;
    qint64 bytes = 0;
    for (auto _ : state) {
        // Requested and waited for from a thread that is not the UI thread, as the reading thread
        // does; the worker's queued screen steps run on the UI thread after the label.
        bool impressa = false;
        std::thread requisitante([&] {
            const auto conclusao = TGeraEtiquetaTesteira::CriarEtq(e, false);
            conclusao->esperar(std::chrono::seconds(10));
            impressa = conclusao->etiquetaImpressa();
        });
        requisitante.join();
        QCoreApplication::processEvents();
        if (!impressa) {
            state.SkipWithError("label not printed");
            break;
        }
        bytes = QFile(e.portaImpressora).size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["mensagens"] = mensagens;
    QCoreApplication::processEvents();
    TGeraEtiquetaTesteira::definirPausaConfirmacao(nullptr);
    TGeraEtiquetaTesteira::definirExibicaoMensagem(nullptr);
}
BENCHMARK(BM_LabelToFilePort)
    ->Arg(1)
    ->Arg(2)
    ->ArgNames({"layout"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

} // namespace
