/*
 * Collects received text in m_pendente and cuts whole packets from it, so one packet may span
 * several feed calls and one call may complete several; changing either string drops the text
 * collected so far.
 */
#include "peripherals/PacketFramer.h"

namespace kapro {

void PacketFramer::setStartString(const QString& s) {
    m_start = s;
    m_pendente.clear();
}

void PacketFramer::setStopString(const QString& s) {
    m_stop = s;
    m_pendente.clear();
}

QStringList PacketFramer::feed(const QString& chunk) {
    QStringList pacotes;
    auto entregar = [&pacotes](const QString& p) {
        if (!p.isEmpty())
            pacotes << p;
    };
    m_pendente += chunk;
    if (m_start.isEmpty() && m_stop.isEmpty()) {
        entregar(std::exchange(m_pendente, QString()));
        return pacotes;
    }
    for (;;) {
        qsizetype corpo = 0;
        if (!m_start.isEmpty()) {
            const qsizetype inicio = m_pendente.indexOf(m_start);
            if (inicio < 0) { // keep only what may be the beginning of a start string
                // With "##" as the start string a final "#" survives, so the next chunk can
                // complete it.
                m_pendente = m_pendente.right(m_start.size() - 1);
                break;
            }
            m_pendente.remove(0, inicio);
            corpo = m_start.size();
        }
        const QString& fimTexto = m_stop.isEmpty() ? m_start : m_stop;
        const qsizetype fim = m_pendente.indexOf(fimTexto, corpo);
        if (fim < 0)
            break;
        entregar(m_pendente.mid(corpo, fim - corpo));
        // Without a stop string the start string just found stays, since it opens the next packet.
        m_pendente.remove(0, m_stop.isEmpty() ? fim : fim + m_stop.size());
    }
    if (m_pendente.size() > kMaxPendente)
        m_pendente = m_pendente.right(kMaxPendente);
    return pacotes;
}

} // namespace kapro
