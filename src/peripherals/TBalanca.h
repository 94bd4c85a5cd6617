#pragma once
// Scale frame parser: cuts the weight out of fixed positions, applies implied decimals, decides
// stability from a stability character or from repeated equal readings, keeps the last good weight
// when a frame is bad, and reassembles fixed-length frames from a network stream.
// Plain code that never sees a port. Not thread-safe: the reading thread owns its one instance.
#include "platform/Variant.h"

#include <QString>
#include <cstdint>

namespace kapro {

class TBalanca {
public:
    static constexpr int kMaxAcumulador = 200;

    TBalanca() = default;

    // Settings (set once by the station's configuration).
    std::int16_t PosicaoCaracterEstabilizacao = 0; // 1-based
    QString CaracterPesoEstavel;
    std::int16_t PosicaoInicioPeso = 0; // 1-based
    std::int16_t TamanhoPeso = 0;
    std::int16_t CasasDecimaisPeso = 0;
    // 0 = stable after repeated equal readings, 1 = by the scale's character, other = never by itself.
    std::int16_t UtilizaEstabilizacaoBalanca = 0;
    std::int16_t QuantidadeVerificacoesPeso = 0;
    bool UtilizaProtocoloPrt1 = false;     // every reading counts as stable
    std::int16_t ProtocoloCapturaPeso = 0; // 2 = bracketed frames with triple confirmation
    std::int32_t CaracterInicioString = 0; // code of the character that starts a network frame
    double UltimaLeituraBalanca = 0;       // module date-time of the last network read (set by the caller)
    std::int16_t TamanhoBuffer = 0;        // exact frame length; 0 = no length check
    std::int16_t FormaEnvioPeso = 0;       // 1 = weighing-sequence mode
    std::int16_t PosicaoInicioIndicadorPesagem = 0;
    std::int16_t TamanhoIndicadorPesagem = 0; // recomputed from each frame in sequence mode

    // The last frame produced a new reading.
    bool StringProcessada = false;

    // Public counters.
    std::int32_t QuantidadeVezesPesoVerificado = 0;
    std::int32_t QuantidadeChecagemPeso = 0;
    double vSeqPesagemAnterior = 0;

    double Peso() const { return m_peso; }
    bool PesoEstavel() const { return m_pesoEstavel; }

    // Parses one frame; updates Peso, PesoEstavel and StringProcessada. Never throws.
    void processarString(const Variant& stringBalanca);
    // Appends network text to the accumulator; returns the next complete frame (without its start
    // character) or empty. Never throws.
    QString geraStringLeitura(const QString& str);

private:
    QString LerCaracterEstabilizacao(const QString& frame) const;
    double FatorDecimal() const;
    double ExtrairPeso(const QString& frame) const;
    double ExtrairSequenciaPesagem(const QString& frame);
    double ExtrairPesoProtocolo2(const QString& frame);
    void restaurar();
    void contarRepeticao();

    double m_pesoAnterior = 0;
    double m_pesoAnteriorChecagem = 0;
    double m_peso = 0;
    bool m_pesoEstavel = false;
    bool m_pesoEstavelAnterior = false;
    QString m_stringSerial; // network accumulator
};

} // namespace kapro
