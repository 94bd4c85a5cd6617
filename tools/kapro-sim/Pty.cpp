/*
 * Opens a raw pseudo-terminal pair, keeps both ends open for the life of the object and has the
 * optional link point to the current slave, also after recriar has replaced the pair.
 */
#include "Pty.h"

#include <QFile>
#include <fcntl.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace kapro::sim {

Pty::Pty(const QString& link) : m_link(link) {
    abrir();
}

Pty::~Pty() {
    fechar();
    if (!m_link.isEmpty())
        QFile::remove(m_link);
}

void Pty::abrir() {
    char nome[256] = {};
    if (openpty(&m_master, &m_slaveFd, nome, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    termios t{};
    tcgetattr(m_slaveFd, &t);
    cfmakeraw(&t);
    tcsetattr(m_slaveFd, TCSANOW, &t);
    // Non-blocking, so the loop in ler ends when no data is left and escrever fails instead of
    // waiting when the buffer is full.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_slave = QString::fromLocal8Bit(nome);
    if (!m_link.isEmpty()) {
        // A link cannot be created over an existing name, such as the one recriar leaves in place.
        QFile::remove(m_link);
        if (!QFile::link(m_slave, m_link))
            throw std::runtime_error("cannot create the link " + m_link.toStdString());
    }
}

void Pty::fechar() {
    if (m_master >= 0)
        ::close(m_master);
    if (m_slaveFd >= 0)
        ::close(m_slaveFd);
    m_master = m_slaveFd = -1;
}

bool Pty::escrever(const QByteArray& dados) {
    return ::write(m_master, dados.constData(), static_cast<size_t>(dados.size())) == dados.size();
}

QByteArray Pty::ler() {
    QByteArray lido;
    char buf[256];
    for (ssize_t n; (n = ::read(m_master, buf, sizeof buf)) > 0;)
        lido.append(buf, static_cast<qsizetype>(n));
    return lido;
}

void Pty::recriar() {
    fechar();
    abrir();
}

} // namespace kapro::sim
