#pragma once
// A network label printer on 127.0.0.1 for commissioning, tests and the demo. Every connection is
// read until the sender closes it; the host-status query "~HS" in it is answered at once with the
// status chosen (unless the printer has been made silent) and taken out of the data; what remains,
// when not empty, is one label. A ready printer prints (stores) it at once; one that is not ready
// holds it, as a real printer keeps formats in its buffer, and prints it when it is made ready
// again. Its status answer counts held labels and those still arriving as formats in its buffer.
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

// The printer's three framed status strings, as a ZPL printer answers "~HS"; formatos: the labels
// held in its receive buffer.
QByteArray respostaStatusHs(EstadoImpressora estado, int formatos = 0);

class ImpressoraSimulada : public QObject {
public:
    ImpressoraSimulada();

    // Listens on 127.0.0.1 (port 0: one the system chooses). False when the port is taken.
    bool escutar(quint16 porta = 0);
    quint16 porta() const { return m_servidor.serverPort(); }
    QString endereco() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(porta()); }

    // Made ready, it prints the labels it held (aoGuardar runs for them on the calling thread).
    void definirEstado(EstadoImpressora estado);
    EstadoImpressora estado() const { return m_estado; }
    // A silent printer keeps accepting connections and data but answers nothing.
    void definirSilencio(bool silencio) { m_silencio = silencio; }

    std::vector<QByteArray> etiquetas() const; // printed
    std::size_t retidas() const;               // held, not printed yet
    // Waits (without processing events) until label n (0-based) is stored; empty on timeout. For a
    // printer running on another thread.
    QByteArray esperarEtiqueta(std::size_t n, std::chrono::milliseconds timeout) const;
    int consultasStatus() const { return m_consultas; }

    // Called on the printer's thread with each label stored.
    std::function<void(const QByteArray& etiqueta)> aoGuardar;

private:
    void atender(class QTcpSocket* socket);
    void guardar(const QByteArray& etiqueta);

    QTcpServer m_servidor;
    std::atomic<EstadoImpressora> m_estado{EstadoImpressora::Pronta};
    std::atomic<bool> m_silencio{false};
    std::atomic<int> m_consultas{0};
    std::atomic<int> m_chegando{0}; // connections whose label has started to arrive
    mutable std::mutex m_lock;      // guards m_etiquetas and m_retidas
    mutable std::condition_variable m_guardou;
    std::vector<QByteArray> m_etiquetas;
    std::vector<QByteArray> m_retidas;
};

} // namespace kapro::sim
