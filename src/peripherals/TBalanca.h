#pragma once
// Scale frame parser: cuts the weight out of fixed positions, applies implied decimals, decides
// stability from a stability character or from repeated equal readings, keeps the last good weight
// when a frame is bad, and reassembles frames from a network stream.
// Plain code that never sees a port. Not thread-safe: the reading thread owns its one instance.
//
// A frame is a reading (StringProcessada true) only when its own weight field converted: a frame of
// the wrong length, an unreadable weight field ("IIIII" while the scale is busy) or an unconfirmed
// bracketed weight leaves the weight, the stability and the repeat count as they were.
#include "platform/Variant.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace kapro {

class TBalanca {
public:
    static constexpr int kMaxAcumulador = 200;
    // Capture protocol 2 frames are bracketed: "[12.345]" stable, "[U12.345]" in motion.
    static constexpr char16_t kAbreProtocolo2 = u'[';
    static constexpr char16_t kFechaProtocolo2 = u']';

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
    std::int16_t ProtocoloCapturaPeso = 0; // 2 = bracketed frames of any width, triple confirmation
    std::int32_t CaracterInicioString = 0; // code of the character that starts a network frame
    double UltimaLeituraBalanca = 0;       // module date-time of the last network read (set by the caller)
    std::int16_t TamanhoBuffer = 0;        // exact frame length; 0 = no length check (not for protocol 2)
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
    bool protocolo2() const { return ProtocoloCapturaPeso == 2; }
    // The settings can tell a stable weight from one in motion (a stability character or a repeat
    // count); without them every reading counts as it comes.
    bool IndicaEstabilidade() const;

    // Parses one frame; updates Peso, PesoEstavel and StringProcessada. Never throws.
    void processarString(const Variant& stringBalanca);
    // Appends network text to the accumulator; returns the next complete frame (without its start
    // character; protocol 2: from "[" to "]") or empty. Call again with an empty text for the next
    // frame already received. Never throws.
    QString geraStringLeitura(const QString& str);
    // A new weighing starts: forgets the weight, stability, repeat counts and network text of the
    // previous one, so nothing read before can count for this box. The sequence number is kept: it
    // is what tells a new weighing from the previous one in sequence mode.
    void iniciarPesagem();

private:
    QString LerCaracterEstabilizacao(const QString& frame) const;
    double FatorDecimal() const;
    std::optional<double> ExtrairPeso(const QString& frame) const;
    double ExtrairSequenciaPesagem(const QString& frame);
    // Weight of a bracketed frame, and whether it was sent as stable (no "U").
    std::optional<double> ExtrairPesoProtocolo2(const QString& frame, bool& estavel) const;
    void processarProtocolo2(const QString& frame);
    void aceitar(double peso, bool estavel); // this frame is a reading
    QString proximoQuadroFixo();
    QString proximoQuadroProtocolo2();
    void restaurar();
    void contarRepeticao(double peso);

    std::optional<double> m_pesoAnterior; // empty until the weighing's first reading
    std::optional<double> m_pesoAnteriorChecagem;
    double m_peso = 0;
    bool m_pesoEstavel = false;
    bool m_pesoEstavelAnterior = false;
    QString m_stringSerial; // network accumulator
};

} // namespace kapro
