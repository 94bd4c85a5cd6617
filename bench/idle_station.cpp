// CPU cost of a scale station waiting for a box: the reader idle, the scale (kapro-sim on a
// pseudo-terminal) streaming 20 frames a second into the scale port and its framer, and a reading
// thread waiting for a scan in the reading cycle. Reports the process's CPU use in percent of one
// core ("cpu_percent"); the simulator runs as its own process and is not counted.
#include "db/TQuery.h"
#include "fixtures/DbFixture.h"
#include "peripherals/CicloLeitura.h"
#include "peripherals/Rotinas.h"
#include "peripherals/TBalanca.h"
#include "peripherals/TComPort.h"
#include "peripherals/UltimosValores.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <atomic>
#include <benchmark/benchmark.h>
#include <ctime>
#include <fcntl.h>
#include <pty.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace kapro;

// The reading thread's sources: the two slots the receive handlers fill, and a stop flag.
class Fontes final : public FontesCiclo {
public:
    bool terminado() const override { return parar; }
    QString retirarLeitor() override { return leitorSlot.retirarPacote(); }
    QStringList pacotesBalanca() override { return balancaSlot.retirarPacotes(); }
    QString retirarRede() override { return {}; }
    void enviarBalanca(const QByteArray&) override {}
    QString leituraGenerica(const QString&) override { return {}; }
    void sincronizar() override {}
    void monitorar(const QString&) override {}
    void limparBuffers() override {}

    std::atomic<bool> parar{false};
    std::atomic<std::uint64_t> pacotes{0};
    UltimoValor leitorSlot, balancaSlot;
};

void esperar(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_StationWaitingForABox(benchmark::State& state) {
    test::DbFixture db;
    QProcess sim;
    sim.start(QStringLiteral(KAPRO_BIN_DIR "/kapro-sim"),
              {QStringLiteral("scale"), QStringLiteral("--pty"), QStringLiteral("--weight"),
               QStringLiteral("12.345")});
    if (!sim.waitForReadyRead(5000)) {
        state.SkipWithError("kapro-sim did not start");
        return;
    }
    const QString caminho = QString::fromLocal8Bit(sim.readLine()).trimmed().section(u' ', 2);

    Fontes fontes;
    TComPort balanca;
    TComDataPacket framerBalanca;
    framerBalanca.setStartString(QStringLiteral("\x02"));
    framerBalanca.onPacket = [&fontes](const QString& p) {
        fontes.balancaSlot.gravar(AparaPacote(p));
        ++fontes.pacotes;
    };
    framerBalanca.setComPort(&balanca);
    balanca.config().porta = caminho;
    balanca.open();

    int mestre = -1, escravo = -1; // the reader: a terminal nobody writes to
    char nome[256] = {};
    openpty(&mestre, &escravo, nome, nullptr, nullptr);
    TComPort leitor;
    TComDataPacket framerLeitor;
    framerLeitor.setStopString(QStringLiteral("\r"));
    framerLeitor.onPacket = [&fontes](const QString& p) { fontes.leitorSlot.gravar(AparaPacote(p)); };
    framerLeitor.setComPort(&leitor);
    leitor.config().porta = QString::fromLocal8Bit(nome);
    leitor.open();

    TBalanca parser;
    TParametrizacaoPeriferico parametro;
    TQuery aux, linha;
    QString vERRO;
    int vLinha = 0, vLimite = 0, vImprime = 0;
    std::atomic<bool> pesagemAtiva{false};
    std::thread leitura([&] {
        CicloLeitura(fontes, {vERRO, vLinha, vLimite, vImprime, pesagemAtiva}, aux, linha, parser, parametro)
            .capturar();
    });

    double cpu = 0, parede = 0;
    for (auto _ : state) {
        const std::clock_t c0 = std::clock();
        const auto t0 = std::chrono::steady_clock::now();
        esperar(5000);
        cpu += double(std::clock() - c0) / CLOCKS_PER_SEC;
        parede += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    fontes.parar = true;
    leitura.join();
    sim.kill();
    sim.waitForFinished();
    ::close(mestre);
    ::close(escravo);
    state.counters["cpu_percent"] = 100.0 * cpu / parede;
    state.counters["frames_per_s"] = double(fontes.pacotes.load()) / parede;
}
BENCHMARK(BM_StationWaitingForABox)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
