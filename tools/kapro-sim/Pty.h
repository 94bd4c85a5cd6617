#pragma once
// A pseudo-terminal that plays a serial device: the simulator writes on the master side, the
// station opens the slave (or a symbolic link to it). The slave is held open in raw mode, so what
// is written waits there until the station reads it.
#include <QByteArray>
#include <QString>

namespace kapro::sim {

class Pty {
public:
    explicit Pty(const QString& link = QString()); // link: a fixed path that points to the slave
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    QString caminho() const { return m_link.isEmpty() ? m_slave : m_link; }
    bool escrever(const QByteArray& dados); // false when nobody can receive it
    QByteArray ler();                       // what the station sent since the last call (never waits)
    void recriar(); // the device goes away and comes back as a new terminal (the link follows)

private:
    void abrir();
    void fechar();

    QString m_link;
    QString m_slave;
    int m_master = -1;
    int m_slaveFd = -1;
};

} // namespace kapro::sim
