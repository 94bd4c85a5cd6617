/*
 * Delivers label data to a raw TCP printer, a device or file path, or the system's default
 * printer. escreverNaPorta picks TCP or file by the prefix of the port text, while
 * imprimirNaImpressoraPadrao draws the text page by page. Each route opens its target, calls
 * avisarEnvio, and only then writes, returning the first step that failed. The notice is held per
 * thread, so sends on different threads do not see each other's.
 */
#include "labels/SaidaPorta.h"

#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTcpSocket>
#include <QUrl>

namespace kapro {

namespace {

constexpr auto kPrefixoTcp = QLatin1String("tcp://");

thread_local std::function<void()> t_avisoEnvio; // this thread's notice, see AvisoEnvio

FalhaPorta escreverTcp(const QString& porta, const QByteArray& dados) {
    const QUrl url(porta);
    if (!url.isValid() || url.host().isEmpty() || url.port() <= 0 ||
        !(url.path().isEmpty() || url.path() == u"/"))
        return FalhaPorta::Conexao;
    QTcpSocket socket;
    socket.connectToHost(url.host(), static_cast<quint16>(url.port()));
    if (!socket.waitForConnected(static_cast<int>(kTempoConexaoRede.count())))
        return FalhaPorta::Abertura;
    // Called between connecting and writing: if the notice throws, no byte has been sent and the
    // socket is closed as the function unwinds.
    avisarEnvio();
    if (socket.write(dados) != dados.size())
        return FalhaPorta::Escrita;
    // write() only queues the bytes, so they are waited for here. The timeout applies to each
    // wait, not to the whole transfer; a slow printer that keeps accepting data is not cut off.
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(static_cast<int>(kTempoEscritaRede.count()))) {
            socket.abort();
            return FalhaPorta::Escrita;
        }
    }
    socket.disconnectFromHost();
    // The socket may already be unconnected after disconnectFromHost, and waiting in that state
    // returns false, which would look like a failed close.
    if (socket.state() != QAbstractSocket::UnconnectedState &&
        !socket.waitForDisconnected(static_cast<int>(kTempoEscritaRede.count()))) {
        socket.abort();
        return FalhaPorta::Fechamento;
    }
    return FalhaPorta::Nenhuma;
}

FalhaPorta escreverArquivo(const QString& porta, const QByteArray& dados) {
    if (porta.trimmed().isEmpty())
        return FalhaPorta::Conexao;
    // Unbuffered: the label goes to the port in one write, without a copy in between.
    QFile arquivo(porta);
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return FalhaPorta::Abertura;
    avisarEnvio();
    if (arquivo.write(dados) != dados.size())
        return FalhaPorta::Escrita;
    if (!arquivo.flush())
        return FalhaPorta::Fechamento;
    arquivo.close();
    return arquivo.error() == QFileDevice::NoError ? FalhaPorta::Nenhuma : FalhaPorta::Fechamento;
}

} // namespace

// Keeps the thread's previous notice and puts it back on destruction. Nested objects must
// therefore end in reverse order, on the thread that created them.
AvisoEnvio::AvisoEnvio(std::function<void()> aviso) : m_anterior(std::move(t_avisoEnvio)) {
    t_avisoEnvio = std::move(aviso);
}

AvisoEnvio::~AvisoEnvio() {
    t_avisoEnvio = std::move(m_anterior);
}

void avisarEnvio() {
    if (t_avisoEnvio)
        t_avisoEnvio();
}

bool portaImpressoraPadrao(const QString& porta) {
    return porta == u"TSPRN" || porta == u"PRN";
}

FalhaPorta escreverNaPorta(const QString& porta, const QByteArray& dados) {
    if (porta.startsWith(kPrefixoTcp, Qt::CaseInsensitive))
        return escreverTcp(porta, dados);
    return escreverArquivo(porta, dados);
}

FalhaPorta imprimirNaImpressoraPadrao(const QString& texto) {
    const QPrinterInfo padrao = QPrinterInfo::defaultPrinter();
    if (padrao.isNull())
        return FalhaPorta::Conexao;
    QPrinter impressora(padrao);
    impressora.setDocName(QStringLiteral("Etiqueta"));
    QPainter pintor;
    if (!pintor.begin(&impressora))
        return FalhaPorta::Abertura;
    avisarEnvio();
    pintor.setFont(QFont(QStringLiteral("Monospace"), 10));
    // Measured after the font is set, through the painter, so the line height is in the printer's
    // own units like the viewport.
    const int altura = pintor.fontMetrics().lineSpacing();
    const QRect pagina = pintor.viewport();
    int y = altura;
    for (const QString& linha : texto.split(u'\n')) {
        // y is the baseline of the next line. With a page height of 1000 and lines of 100,
        // baselines 100 to 1000 hold ten lines; the eleventh, at 1100, starts a new page at 100.
        if (y > pagina.height()) {
            if (!impressora.newPage())
                return FalhaPorta::Escrita;
            y = altura;
        }
        pintor.drawText(0, y, QString(linha).remove(u'\r'));
        y += altura;
    }
    return pintor.end() ? FalhaPorta::Nenhuma : FalhaPorta::Fechamento;
}

} // namespace kapro
