// The line figures' cost on the UI thread per box on a busy day: 2,000 events of the line and day
// are there (half of them boxes); each iteration records one more box (not timed) and then times
// what the screen does for it: the running-total update (one query for the new row) and the
// panel's texts and charts painted. The target is under 5 ms per box.
#include "fixtures/DbFixture.h"
#include "platform/DateTime.h"
#include "screen/IndicadoresLinha.h"
#include "screen/PainelIndicadores.h"

#include <QDate>
#include <benchmark/benchmark.h>

namespace {

using namespace kapro;

constexpr int kEventosDia = 2000;

void BM_LineFiguresPerBox(benchmark::State& state) {
    test::DbFixture db;
    db.empresa();
    db.parametros();
    const test::Id linha = db.linha();
    db.produto({{"permite_peso_padrao", 1}, {"tipo_peso_padrao", "V"}, {"peso_liquido", 20.0}});
    db.ordem();
    db.item({{"quantidade_produzir", 5000.0}});
    const double dia = delphiDate(QDate::currentDate());
    int id = 0;
    const auto evento = [&](bool caixa) {
        ++id;
        test::Row r{{"id_producao_automatica", id},
                    {"id_linha_producao", linha},
                    {"data_criacao", Variant::dateTime(dia + 0.25 + (id % kEventosDia) * 0.0002)}};
        if (caixa)
            r["id_lote_entrada"] =
                db.loteEntrada({{"peso", 20.0}, {"peso_padrao_real", 20.0 + (id % 7) * 0.05}});
        else
            r["mensagem_erro"] = QStringLiteral("ERROR_0002: sem peso");
        db.producaoAutomatica(r);
    };
    for (int i = 0; i < kEventosDia; ++i)
        evento(i % 2 == 0);

    IndicadoresLinha indicadores;
    PainelIndicadores painel;
    painel.resize(1100, 120);
    indicadores.atualizar(static_cast<double>(linha), dia);
    for (auto _ : state) {
        state.PauseTiming();
        evento(true);
        state.ResumeTiming();
        indicadores.atualizar(static_cast<double>(linha), dia);
        painel.mostrar(indicadores, nowDateTime());
        benchmark::DoNotOptimize(painel.grab());
    }
    state.counters["day_boxes"] = indicadores.caixasDia();
}
BENCHMARK(BM_LineFiguresPerBox)->Unit(benchmark::kMillisecond)->Iterations(300);

} // namespace
