/*
 * Turns each TCP connection into at most one label: bytes gather in a buffer per connection,
 * status queries are cut out and answered as they arrive, and what is left is classified when the
 * sender disconnects. The state at that moment decides whether the label is stored or held;
 * definirEstado later passes the held ones through guardar, the same path a direct label takes.
 * The two label lists share one mutex, while state, silence and counters are atomics.
 */
#include "ImpressoraSimulada.h"

#include <QTcpSocket>
#include <memory>

namespace kapro::sim {

namespace {

const QByteArray kConsultaStatus = "~HS";

struct NomeEstado {
    const char* nome;
    EstadoImpressora estado;
};

// Searched in both directions, so a new enumerator needs its row here: without one it gets an
// empty name and cannot be chosen by name.
constexpr NomeEstado kNomes[] = {
    {"ok", EstadoImpressora::Pronta},
    {"paper-out", EstadoImpressora::SemPapel},
    {"head-open", EstadoImpressora::CabecaAberta},
    {"paused", EstadoImpressora::Pausada},
    {"ribbon-out", EstadoImpressora::SemRibbon},
    {"buffer-full", EstadoImpressora::BufferCheio},
};

// Puts STX before the fields and ETX, CR and LF after them, so "1234,0" goes out as 10 bytes.
QByteArray quadro(const QByteArray& campos) {
    return '\x02' + campos + "\x03\r\n";
}

} // namespace

std::optional<EstadoImpressora> estadoDoNome(const QString& nome) {
    for (const NomeEstado& n : kNomes)
        if (nome == QLatin1String(n.nome))
            return n.estado;
    return std::nullopt;
}

QString nomeDoEstado(EstadoImpressora estado) {
    for (const NomeEstado& n : kNomes)
        if (n.estado == estado)
            return QLatin1String(n.nome);
    return {};
}

// With SemPapel and 2 labels the first string reads 030,1,0,1245,002,0,0,0,000,0,0,0.
QByteArray respostaStatusHs(EstadoImpressora estado, int formatos) {
    // The state is a single value, so at most one flag is 1; a ready printer reports 0 in all of
    // them.
    const auto flag = [estado](EstadoImpressora e) { return estado == e ? '1' : '0'; };
    // String 1: comms, paper out, pause, label length, formats in buffer, buffer full, diagnostics,
    // partial format, unused, corrupt RAM, under and over temperature.
    QByteArray s1 = "030,";
    s1 += flag(EstadoImpressora::SemPapel);
    s1 += ',';
    s1 += flag(EstadoImpressora::Pausada);
    s1 += ",1245,";
    s1 += QByteArray::number(formatos).rightJustified(3, '0');
    s1 += ',';
    s1 += flag(EstadoImpressora::BufferCheio);
    s1 += ",0,0,000,0,0,0";
    // String 2: function settings, unused, head up, ribbon out, thermal transfer, print mode, width,
    // label waiting, labels remaining, format while printing, graphics stored.
    QByteArray s2 = "001,0,";
    s2 += flag(EstadoImpressora::CabecaAberta);
    s2 += ',';
    s2 += flag(EstadoImpressora::SemRibbon);
    s2 += ",1,2,6,0,00000000,1,000";
    return quadro(s1) + quadro(s2) + quadro("1234,0");
}

ImpressoraSimulada::ImpressoraSimulada() {
    // One signal may stand for several waiting connections, hence the loop until none is pending.
    connect(&m_servidor, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_servidor.nextPendingConnection())
            atender(socket);
    });
}

bool ImpressoraSimulada::escutar(quint16 porta) {
    return m_servidor.listen(QHostAddress::LocalHost, porta);
}

void ImpressoraSimulada::atender(QTcpSocket* socket) {
    socket->setParent(this);
    // Both lambdas hold these pointers, so the buffer and the flag outlive this method and last as
    // long as the socket's connections.
    auto dados = std::make_shared<QByteArray>();
    auto chegando = std::make_shared<bool>(false);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, dados, chegando] {
        *dados += socket->readAll();
        // A query answered is taken out of the data, so a label never carries it.
        for (qsizetype at; (at = dados->indexOf(kConsultaStatus)) >= 0;) {
            // The search covers all bytes gathered so far, so a query split between two reads is
            // still found.
            dados->remove(at, kConsultaStatus.size());
            ++m_consultas;
            if (!m_silencio)
                socket->write(respostaStatusHs(m_estado, static_cast<int>(retidas()) + m_chegando));
        }
        // Tested after the queries are gone, so a connection that sent nothing else is not counted
        // as a label; the flag keeps a label arriving in many pieces from counting more than once.
        if (!dados->isEmpty() && !*chegando) {
            *chegando = true;
            ++m_chegando;
        }
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket, dados, chegando] {
        *dados += socket->readAll();
        socket->deleteLater();
        // The label stops counting as arriving before it can be counted as held.
        if (*chegando)
            --m_chegando;
        if (dados->isEmpty())
            return;
        if (m_estado != EstadoImpressora::Pronta) {
            std::lock_guard trava(m_lock);
            m_retidas.push_back(*dados);
            return;
        }
        guardar(*dados);
    });
}

// The lock ends before the callback runs, so aoGuardar may call etiquetas() or retidas() without
// blocking on a mutex its own thread holds.
void ImpressoraSimulada::guardar(const QByteArray& etiqueta) {
    {
        std::lock_guard trava(m_lock);
        m_etiquetas.push_back(etiqueta);
    }
    m_guardou.notify_all();
    if (aoGuardar)
        aoGuardar(etiqueta);
}

void ImpressoraSimulada::definirEstado(EstadoImpressora estado) {
    m_estado = estado;
    if (estado != EstadoImpressora::Pronta)
        return;
    // The held labels are moved out under the lock and stored after it is released, because
    // guardar takes the same lock. They are printed in the order they arrived.
    std::vector<QByteArray> retidas;
    {
        std::lock_guard trava(m_lock);
        retidas.swap(m_retidas);
    }
    for (const QByteArray& etiqueta : retidas)
        guardar(etiqueta);
}

std::size_t ImpressoraSimulada::retidas() const {
    std::lock_guard trava(m_lock);
    return m_retidas.size();
}

std::vector<QByteArray> ImpressoraSimulada::etiquetas() const {
    std::lock_guard trava(m_lock);
    return m_etiquetas;
}

QByteArray ImpressoraSimulada::esperarEtiqueta(std::size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock trava(m_lock);
    // The condition is tested before waiting, so a label already stored is returned at once.
    m_guardou.wait_for(trava, timeout, [&] { return m_etiquetas.size() > n; });
    return m_etiquetas.size() > n ? m_etiquetas[n] : QByteArray();
}

} // namespace kapro::sim
