#pragma once
// A network label printer on 127.0.0.1 for commissioning, tests and the demo. Every connection is
// read until the sender closes it; the host-status query "~HS" in it is answered at once with the
// status chosen (unless the printer has been made silent) and taken out of the data; what remains,
// when not empty, is one stored label.
//
// The printer object belongs to the thread that created it and needs that thread's event loop (or
// an event-processing wait). Its status, its silence and its stored labels may be set and read from
// any thread.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace kapro::sim {

enum class EstadoImpressora { Pronta, SemPapel, CabecaAberta, Pausada, SemRibbon, BufferCheio };

// "ok", "paper-out", "head-open", "paused", "ribbon-out", "buffer-full".
std::optional<EstadoImpressora> estadoDoNome(const QString& nome);
QString nomeDoEstado(EstadoImpressora estado);

// The printer's three framed status strings, as a ZPL printer answers "~HS".
QByteArray respostaStatusHs(EstadoImpressora estado);

class ImpressoraSimulada : public QObject {
public:
    ImpressoraSimulada();

    // Listens on 127.0.0.1 (port 0: one the system chooses). False when the port is taken.
    bool escutar(quint16 porta = 0);
    quint16 porta() const { return m_servidor.serverPort(); }
    QString endereco() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(porta()); }

    void definirEstado(EstadoImpressora estado) { m_estado = estado; }
    EstadoImpressora estado() const { return m_estado; }
    // A silent printer keeps accepting connections and data but answers nothing.
    void definirSilencio(bool silencio) { m_silencio = silencio; }

    std::vector<QByteArray> etiquetas() const;
    // Waits (without processing events) until label n (0-based) is stored; empty on timeout. For a
    // printer running on another thread.
    QByteArray esperarEtiqueta(std::size_t n, std::chrono::milliseconds timeout) const;
    int consultasStatus() const { return m_consultas; }

    // Called on the printer's thread with each label stored.
    std::function<void(const QByteArray& etiqueta)> aoGuardar;

private:
    void atender(class QTcpSocket* socket);

    QTcpServer m_servidor;
    std::atomic<EstadoImpressora> m_estado{EstadoImpressora::Pronta};
    std::atomic<bool> m_silencio{false};
    std::atomic<int> m_consultas{0};
    mutable std::mutex m_lock; // guards m_etiquetas
    mutable std::condition_variable m_guardou;
    std::vector<QByteArray> m_etiquetas;
};

} // namespace kapro::sim
