/*
 * Gives the peripheral tests a pseudo-terminal in place of a serial device, and a base with an
 * in-memory database and its own temporary folder. A test writes and reads the master end while
 * the port works on the slave by its name. Helpers wait for results with a time limit.
 */
#include "Apoio.h"

#include "peripherals/Rotinas.h"

#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace kapro::test {

Pty::Pty() {
    char nome[256] = {};
    if (openpty(&m_master, &m_slaveFd, nome, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    termios t{};
    tcgetattr(m_slaveFd, &t);
    // Raw mode keeps the terminal from echoing, buffering by line or translating bytes, so both
    // ends see exactly what was written.
    cfmakeraw(&t);
    tcsetattr(m_slaveFd, TCSANOW, &t);
    // Without this the read in lerTudo would block past its deadline when no data is there.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_slave = QString::fromLocal8Bit(nome);
}

Pty::~Pty() {
    fecharMestre();
    if (m_slaveFd >= 0)
        ::close(m_slaveFd);
}

void Pty::escrever(const QByteArray& dados) {
    if (::write(m_master, dados.constData(), static_cast<size_t>(dados.size())) != dados.size())
        throw std::runtime_error("pty write failed");
}

// Collects for the whole of esperaMs, even after data has come, because the end of a transmission
// cannot be recognised.
QByteArray Pty::lerTudo(int esperaMs) {
    QByteArray r;
    const QDeadlineTimer prazo(esperaMs);
    while (!prazo.hasExpired()) {
        char buf[512];
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n > 0)
            r.append(buf, static_cast<qsizetype>(n));
        else
            QThread::msleep(5);
    }
    return r;
}

void Pty::fecharMestre() {
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
    if (m_slaveFd >= 0) // nobody but the port may hold the slave, or it never sees the hang-up
        ::close(m_slaveFd);
    m_slaveFd = -1;
}

bool processarAte(const std::function<bool()>& pred, int maxMs) {
    const QDeadlineTimer prazo(maxMs);
    while (!pred() && !prazo.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Tested once more, so a condition met by the last events counts even if the time has run out.
    return pred();
}

BaseTeste::BaseTeste() : m_tmpAnterior(qgetenv("TMPDIR")) {
    // Set before the database is opened and restored in the destructor, as the variable belongs to
    // the whole process.
    qputenv("TMPDIR", m_temp.path().toLocal8Bit()); // PORT.INI of this test only
    m_handle = openConnection(QStringLiteral(":memory:"));
    m_db = std::make_unique<TDatabase>(QStringLiteral("Data_Base"));
    m_db->adoptHandle(m_handle);
}

BaseTeste::~BaseTeste() {
    // The database object works on the adopted handle, so it goes before the handle is closed.
    m_db.reset();
    closeConnection(m_handle);
    if (m_tmpAnterior.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", m_tmpAnterior);
}

void BaseTeste::exec(const QString& sql) {
    TQuery q;
    q.setSql(sql);
    q.execSql();
}

QString BaseTeste::pastaTrabalho() const {
    return PastaTrabalhoPerifericos();
}

} // namespace kapro::test
