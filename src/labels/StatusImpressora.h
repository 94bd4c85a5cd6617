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

// The operator's text of a condition: "sem papel", "sem resposta"... (empty for Pronta), as the
// logs and the production log keep it; the screen shows it translated in this context.
inline constexpr char kContextoCondicaoImpressora[] = "kapro::CondicaoImpressora";
QString textoCondicao(CondicaoImpressora condicao);

// The condition a "~HS" answer reports, the one that stops printing first when several are set;
// nullopt when the bytes are not a complete answer. pendentes, when given, gets the labels the
// printer holds and has not printed yet: the formats in its receive buffer plus the labels left in
// its batch.
std::optional<CondicaoImpressora> lerRespostaHs(const QByteArray& resposta, int* pendentes = nullptr);

// Ports whose printer is asked for its status: "tcp://HOST:PORT".
bool impressoraDeRede(const QString& porta);

// Whether the printer of a network port is asked for its status around a label. The port's option
// "hs" says so for its printer ("tcp://HOST:PORT?hs=1" yes, "?hs=0" no); without it, `padrao`:
// printers of ZPL layouts are asked, printers of text layouts are not (raw printers that take plain
// text often never answer, and would never get a label).
bool perguntarStatusImpressora(const QString& porta, bool padrao);

inline constexpr std::chrono::milliseconds kTempoStatusImpressora{1500};

// Asks the printer of a network port for its status. SemResposta when it took the connection but
// did not answer within the timeout, or the connection was not made in that time; nullopt when the
// connection was refused at once (nothing listens there: the label send reports that itself).
// pendentes as for lerRespostaHs (left alone without an answer).
std::optional<CondicaoImpressora>
consultarStatusImpressora(const QString& porta, std::chrono::milliseconds timeout = kTempoStatusImpressora,
                          int* pendentes = nullptr);

// Once per condition, not per label: true the first time a port is found in a condition other
// than Pronta, false while it stays in it; Pronta forgets the port's last condition. Process-wide,
// thread-safe.
bool condicaoNova(const QString& porta, CondicaoImpressora condicao);

} // namespace kapro
