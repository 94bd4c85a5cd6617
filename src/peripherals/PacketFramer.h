#pragma once
// Packet framing by start and stop strings of any length, as plain code that never sees a port.
// - start set: everything before it is dropped; the packet starts after it.
// - stop set: the packet ends before it; without a stop string the next start string ends it.
// - neither: every received chunk is one packet.
// Packets are delivered without their start and stop strings. The pending text is capped so a
// device that never sends the stop string cannot make it grow.
#include <QString>
#include <QStringList>

namespace kapro {

class PacketFramer {
public:
    static constexpr int kMaxPendente = 4096;

    void setStartString(const QString& s);
    void setStopString(const QString& s);
    const QString& startString() const { return m_start; }
    const QString& stopString() const { return m_stop; }

    QStringList feed(const QString& chunk); // the packets completed by this chunk, in order
    void reset() { m_pendente.clear(); }

private:
    QString m_start;
    QString m_stop;
    QString m_pendente;
};

} // namespace kapro
