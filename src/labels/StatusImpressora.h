#pragma once
// The status of a network label printer, asked with the host-status query "~HS" before and after
// a label: the printer answers three framed strings (STX ... ETX CR LF) of comma-separated flags.
// The parsing is a plain function; the query opens its own short connection.
#include <QByteArray>
#include <QString>
#include <chrono>
#include <optional>

namespace kapro {

enum class CondicaoImpressora {
    Pronta,
    CabecaAberta,
    SemPapel,
    SemRibbon,
    Pausada,
    BufferCheio,
    SemResposta
};

// The operator's text of a condition: "sem papel", "sem resposta"... (empty for Pronta).
QString textoCondicao(CondicaoImpressora condicao);

// The condition a "~HS" answer reports, the one that stops printing first when several are set;
// nullopt when the bytes are not a complete answer.
std::optional<CondicaoImpressora> lerRespostaHs(const QByteArray& resposta);

// Ports whose printer is asked for its status: "tcp://HOST:PORT".
bool impressoraDeRede(const QString& porta);

inline constexpr std::chrono::milliseconds kTempoStatusImpressora{1500};

// Asks the printer of a network port for its status. SemResposta when it took the connection but
// did not answer within the timeout, or the connection was not made in that time; nullopt when the
// connection was refused at once (nothing listens there: the label send reports that itself).
std::optional<CondicaoImpressora>
consultarStatusImpressora(const QString& porta, std::chrono::milliseconds timeout = kTempoStatusImpressora);

// Once per condition, not per label: true the first time a port is found in a condition other
// than Pronta, false while it stays in it; Pronta forgets the port's last condition. Process-wide,
// thread-safe.
bool condicaoNova(const QString& porta, CondicaoImpressora condicao);

} // namespace kapro
