/*
 * Runs a private cupsd on the loopback address, with one default queue that passes its jobs to the
 * TCP port given by the caller. The constructor writes the configuration into a temporary folder,
 * starts the daemon, waits until its port answers and only then points CUPS_SERVER at it. A step
 * that fails leaves its reason in m_motivo and returns before the environment is touched. The
 * destructor puts the variable back and stops the daemon. The variable belongs to the whole
 * process, so two instances must end in the reverse order of their start.
 */
#include "CupsPrivado.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <unistd.h>

namespace kapro::test {

namespace {

const QString kCupsd = QStringLiteral("/usr/sbin/cupsd");

// Port 0 makes the system choose a free one; the listener closes on return, leaving the port for
// cupsd to bind.
std::uint16_t portaLivre() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

bool escrever(const QString& caminho, const QString& texto) {
    QFile f(caminho);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(texto.toUtf8()) >= 0;
}

bool responde(std::uint16_t porta) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, porta);
    return s.waitForConnected(200);
}

} // namespace

CupsPrivado::CupsPrivado(std::uint16_t portaImpressora) {
    if (!QFile::exists(kCupsd) || geteuid() != 0) {
        m_motivo = QStringLiteral("cupsd is not installed or the tests do not run as root");
        return;
    }
    const QString raiz = m_pasta.path();
    // The backend runs as the spooler's unprivileged user: it must be able to reach the spool folder.
    QFile::setPermissions(raiz, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    for (const char* sub : {"spool", "tmp", "cache", "state"})
        QDir(raiz).mkpath(QString::fromLatin1(sub));
    const std::uint16_t porta = portaLivre();
    const bool escrito =
        escrever(raiz + "/cupsd.conf",
                 QStringLiteral("Listen 127.0.0.1:%1\nLogLevel warn\nWebInterface No\n"
                                "Browsing Off\nDefaultAuthType None\n"
                                "<Location />\nOrder allow,deny\nAllow all\n</Location>\n")
                     .arg(porta)) &&
        escrever(raiz + "/cups-files.conf",
                 QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nTempDir %1/tmp\nCacheDir %1/cache\n"
                                "StateDir %1/state\nErrorLog %1/error_log\nAccessLog %1/access_log\n"
                                "PageLog %1/page_log\nSystemGroup root\nFileDevice No\nPrintcap %1/printcap\n"
                                "ServerBin /usr/lib/cups\nDataDir /usr/share/cups\n")
                     .arg(raiz)) &&
        escrever(raiz + "/printers.conf",
                 QStringLiteral("<DefaultPrinter etiquetas>\nInfo Etiquetas\n"
                                "DeviceURI socket://127.0.0.1:%1\nState Idle\nAccepting Yes\n"
                                "Shared No\n</DefaultPrinter>\n")
                     .arg(portaImpressora));
    if (!escrito) {
        m_motivo = QStringLiteral("cannot write the spooler configuration");
        return;
    }
    // Puts standard error into the same stream, so the message for a failed start can quote it.
    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    // "-f" keeps cupsd in the foreground; otherwise it would detach, and m_cupsd could neither see
    // it end nor stop it.
    m_cupsd.start(kCupsd, {"-f", "-c", raiz + "/cupsd.conf", "-s", raiz + "/cups-files.conf"});
    // Up to 100 tries with 100 ms between them, about ten seconds; a daemon that has already
    // exited ends the wait early.
    for (int i = 0; i < 100 && !responde(porta); ++i) {
        if (m_cupsd.state() == QProcess::NotRunning)
            break;
        QThread::msleep(100);
    }
    if (!responde(porta)) {
        m_motivo = QStringLiteral("cupsd did not start: ") + QString::fromLocal8Bit(m_cupsd.readAll());
        return;
    }
    // Saved before it is overwritten. An empty value stands for "not set", and the destructor then
    // removes the variable.
    m_servidorAnterior = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", QStringLiteral("127.0.0.1:%1").arg(porta).toLatin1());
}

QString CupsPrivado::registroErros() const {
    QFile f(m_pasta.filePath("error_log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

CupsPrivado::~CupsPrivado() {
    if (ok()) {
        if (m_servidorAnterior.isEmpty())
            qunsetenv("CUPS_SERVER");
        else
            qputenv("CUPS_SERVER", m_servidorAnterior);
    }
    if (m_cupsd.state() != QProcess::NotRunning) {
        // A polite stop first, with five seconds to finish, then a kill; the last wait collects
        // the process before its QProcess goes away.
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(5000))
            m_cupsd.kill();
        m_cupsd.waitForFinished(2000);
    }
}

} // namespace kapro::test
