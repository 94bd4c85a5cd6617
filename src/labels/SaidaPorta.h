#pragma once
// Low-level printer outputs shared by the label channels. None of them shows anything: each reports
// the step that failed, and the caller turns it into its own operator message.
#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>

namespace kapro {

enum class FalhaPorta {
    Nenhuma,
    Conexao,   // the target cannot be bound (no name, a malformed tcp:// address, no default printer)
    Abertura,  // it cannot be opened (file or device refused, printer unreachable)
    Escrita,   // writing failed or timed out
    Fechamento // the final flush or close failed
};

inline constexpr std::chrono::milliseconds kTempoConexaoRede{3000};
inline constexpr std::chrono::milliseconds kTempoEscritaRede{5000};

// The moment a label leaves: every output of this file and the spooler's call avisarEnvio() once the
// printer is reached and just before its bytes are handed over. A thread installs its notice for a
// scope (the label worker, around each label); without one avisarEnvio does nothing. A notice that
// throws stops the send: the exception leaves the output.
class AvisoEnvio {
public:
    explicit AvisoEnvio(std::function<void()> aviso);
    ~AvisoEnvio();
    AvisoEnvio(const AvisoEnvio&) = delete;
    AvisoEnvio& operator=(const AvisoEnvio&) = delete;

private:
    std::function<void()> m_anterior;
};
void avisarEnvio();

// "TSPRN" and "PRN", exactly: the default printer.
bool portaImpressoraPadrao(const QString& porta);

// Writes the bytes to a port: "tcp://HOST:PORT" is a raw TCP connection to a network printer
// (connect and write timeouts above), anything else a device or file path, created or truncated.
FalhaPorta escreverNaPorta(const QString& porta, const QByteArray& dados);

// Prints text on the default printer as a plain document of text lines.
FalhaPorta imprimirNaImpressoraPadrao(const QString& texto);

} // namespace kapro
