// Scale frame parser across settings: whatever the frames, the weight stays a finite number that
// fits the weight field of the settings (the last good weight when a frame is bad).
#include "Fuzz.h"
#include "peripherals/TBalanca.h"

#include <QStringList>
#include <cmath>

using namespace kapro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    TBalanca b;
    b.PosicaoCaracterEstabilizacao = static_cast<std::int16_t>(in.pick(30));
    b.CaracterPesoEstavel = in.latin1(1);
    b.PosicaoInicioPeso = static_cast<std::int16_t>(in.pick(30));
    b.TamanhoPeso = static_cast<std::int16_t>(in.pick(12));
    b.CasasDecimaisPeso = static_cast<std::int16_t>(in.pick(6));
    b.UtilizaEstabilizacaoBalanca = static_cast<std::int16_t>(in.pick(3));
    b.QuantidadeVerificacoesPeso = static_cast<std::int16_t>(in.pick(5));
    b.UtilizaProtocoloPrt1 = in.pick(2) == 1;
    b.ProtocoloCapturaPeso = static_cast<std::int16_t>(in.pick(3));
    b.CaracterInicioString = in.pick(256);
    b.TamanhoBuffer = static_cast<std::int16_t>(in.pick(30));
    b.FormaEnvioPeso = static_cast<std::int16_t>(in.pick(2));
    b.PosicaoInicioIndicadorPesagem = static_cast<std::int16_t>(in.pick(30));
    const bool bracketed = b.ProtocoloCapturaPeso == 2;
    // The largest number the field's digits can hold, with the implied decimals.
    const double limit = std::pow(10.0, b.TamanhoPeso) / std::pow(10.0, b.CasasDecimaisPeso);

    const auto check = [&](const QString& frame) {
        b.processarString(Variant(frame));
        FUZZ_CHECK(std::isfinite(b.Peso()), frame);
        FUZZ_CHECK(bracketed || std::fabs(b.Peso()) <= limit,
                   QStringLiteral("%1 from '%2'").arg(b.Peso()).arg(frame));
    };
    for (const QString& piece : QString::fromLatin1(in.rest()).split(u'\n')) {
        check(piece);
        const QString assembled = b.geraStringLeitura(piece); // the network path
        if (!assembled.isEmpty())
            check(assembled);
    }
    return 0;
}
