/*
 * Runs a serial port through its whole life: opening with the held settings, reading, writing, and
 * reopening after the device vanishes. Received bytes go from onReadyRead() to the attached
 * TComDataPacket, whose framer cuts them into packets for onPacket, unless read() is taking them
 * directly. Losing the device leads through onError() to a closed port and a running timer, and
 * tentarReconectar() ends that wait. Port and packet point at each other without owning, so
 * whichever dies first clears the other's pointer. Settings can also be kept in an INI file.
 */
#include "peripherals/TComPort.h"

#include "peripherals/Avisos.h"
#include "platform/UiThread.h"

#include <QPointer>
#include <QSettings>
#include <QTimer>

namespace kapro {

namespace {

const QString kSecao = QStringLiteral("ComPort/");

// Text is stored instead of the enum's number because Qt gives OneAndHalfStop the value 3, which
// would mislead anyone reading the file.
QString textoParada(QSerialPort::StopBits s) {
    switch (s) {
    case QSerialPort::OneStop:
        return QStringLiteral("1");
    case QSerialPort::OneAndHalfStop:
        return QStringLiteral("1.5");
    case QSerialPort::TwoStop:
        break;
    }
    return QStringLiteral("2");
}

// Qt has no parity with value 1, so the empty entry holds that place and keeps Even at 2 and Mark
// at 5. Reordering the list would change what storeSettings() writes and loadSettings()
// understands.
const QStringList kParidades{QStringLiteral("None"),  QString(),
                             QStringLiteral("Even"),  QStringLiteral("Odd"),
                             QStringLiteral("Space"), QStringLiteral("Mark")}; // index = QSerialPort::Parity
// Here too the index is the enum value: None 0, Hardware 1, Software 2.
const QStringList kFluxos{QStringLiteral("None"), QStringLiteral("Hardware"), QStringLiteral("Software")};

QString mensagemDesconexao(const QString& porta) {
    return QStringLiteral(
               "ATENÇÃO! A porta de comunicação \"%1\" foi desconectada. A leitura continua assim que o "
               "dispositivo for reconectado.")
        .arg(porta);
}

} // namespace

TComPort::TComPort() : m_port(std::make_unique<QSerialPort>()), m_reconexao(std::make_unique<QTimer>()) {
    QObject::connect(m_port.get(), &QSerialPort::readyRead, this, [this] { onReadyRead(); });
    QObject::connect(m_port.get(), &QSerialPort::errorOccurred, this,
                     [this](QSerialPort::SerialPortError e) { onError(e); });
    m_reconexao->setInterval(kIntervaloReconexaoMs);
    QObject::connect(m_reconexao.get(), &QTimer::timeout, this, [this] { tentarReconectar(); });
}

TComPort::~TComPort() {
    // The packet may outlive the port; without this its destructor would write through a dangling
    // pointer.
    if (m_packet)
        m_packet->m_port = nullptr;
}

bool TComPort::abrir() {
    m_port->setPortName(m_config.porta);
    m_port->setBaudRate(m_config.baud);
    m_port->setDataBits(m_config.dados);
    m_port->setStopBits(m_config.parada);
    m_port->setParity(m_config.paridade);
    m_port->setFlowControl(m_config.fluxo);
    return m_port->open(QIODevice::ReadWrite);
}

void TComPort::open() {
    if (m_port->isOpen())
        return;
    if (!abrir())
        throw EComPort(
            QStringLiteral("Porta \"%1\": %2").arg(m_config.porta, m_port->errorString()).toStdString());
    m_connected = true;
}

void TComPort::aguardarDispositivo() {
    // The first attempt comes one interval later, not at once. An open port is left alone, since a
    // tick would try to open it a second time.
    if (!m_port->isOpen())
        m_reconexao->start();
}

void TComPort::close() {
    if (!isUiThread()) {
        runOnUiThread([this] { close(); });
        return;
    }
    // Stopped first, so that no later tick reopens a port that was closed on purpose.
    m_reconexao->stop();
    m_connected = false;
    if (m_port->isOpen())
        m_port->close();
    // A half-received packet must not be joined to the first bytes of the next opening.
    if (m_packet)
        m_packet->m_framer.reset();
}

void TComPort::clearBuffers() {
    if (!isUiThread()) {
        runOnUiThread([this] { clearBuffers(); });
        return;
    }
    if (m_port->isOpen()) {
        m_port->clear(QSerialPort::AllDirections);
        m_port->readAll(); // what Qt had already buffered
    }
    if (m_packet)
        m_packet->m_framer.reset();
}

void TComPort::escrever(const QByteArray& dados) {
    if (!isUiThread()) {
        queueOnUiThread([porta = QPointer<TComPort>(this), dados] {
            if (porta)
                porta->escrever(dados);
        });
        return;
    }
    if (m_port->isOpen())
        m_port->write(dados);
}

// Returns as soon as some data is there, so the result may be shorter than maxChars; it is empty
// on timeout or with a closed port. Bytes already buffered are taken without waiting.
QByteArray TComPort::read(int maxChars, int waitMs) {
    if (!m_port->isOpen())
        return {};
    m_leituraDireta = true; // readyRead raised by the wait must not hand the data to the framer
    if (m_port->bytesAvailable() == 0)
        m_port->waitForReadyRead(waitMs);
    // The wait can raise an error signal, and onError() may then have closed the port, hence the
    // second check.
    QByteArray lido = m_port->isOpen() ? m_port->read(maxChars) : QByteArray();
    m_leituraDireta = false;
    return lido;
}

void TComPort::storeSettings(const QString& iniPath) const {
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.setValue(kSecao + QStringLiteral("Port"), m_config.porta);
    ini.setValue(kSecao + QStringLiteral("BaudRate"), m_config.baud);
    ini.setValue(kSecao + QStringLiteral("DataBits"), static_cast<int>(m_config.dados));
    ini.setValue(kSecao + QStringLiteral("StopBits"), textoParada(m_config.parada));
    ini.setValue(kSecao + QStringLiteral("Parity"), kParidades.value(m_config.paridade));
    ini.setValue(kSecao + QStringLiteral("FlowControl"), kFluxos.value(m_config.fluxo));
    // QSettings delays its writing; without sync() the status below could still say NoError for a
    // file that cannot be written.
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw EComPort(QStringLiteral("Não foi possível gravar \"%1\".").arg(iniPath).toStdString());
}

void TComPort::loadSettings(const QString& iniPath) {
    const QSettings ini(iniPath, QSettings::IniFormat);
    auto texto = [&ini](const char* chave) { return ini.value(kSecao + QLatin1String(chave)).toString(); };
    // Presence is tested, not content: a missing key keeps the current port, while a key stored
    // empty replaces it.
    if (ini.contains(kSecao + QStringLiteral("Port")))
        m_config.porta = texto("Port");
    bool ok = false;
    // A missing key gives an empty text, which toInt() refuses, so ok is false and the current
    // rate stays.
    const int baud = texto("BaudRate").toInt(&ok);
    if (ok && baud > 0)
        m_config.baud = baud;
    const int dados = texto("DataBits").toInt(&ok);
    if (ok && dados >= 5 && dados <= 8)
        m_config.dados = static_cast<QSerialPort::DataBits>(dados);
    const QString parada = texto("StopBits");
    if (parada == u"1")
        m_config.parada = QSerialPort::OneStop;
    else if (parada == u"1.5")
        m_config.parada = QSerialPort::OneAndHalfStop;
    else if (parada == u"2")
        m_config.parada = QSerialPort::TwoStop;
    const QString paridade = texto("Parity");
    // The empty text must be refused explicitly, because kParidades contains it as the placeholder
    // at index 1 and a missing key would match it. The comparison is case-sensitive: "Even" gives
    // 2, "even" changes nothing.
    if (!paridade.isEmpty() && kParidades.contains(paridade))
        m_config.paridade = static_cast<QSerialPort::Parity>(kParidades.indexOf(paridade));
    if (kFluxos.contains(texto("FlowControl")))
        m_config.fluxo = static_cast<QSerialPort::FlowControl>(kFluxos.indexOf(texto("FlowControl")));
}

void TComPort::onReadyRead() {
    if (m_leituraDireta)
        return;
    const QByteArray dados = m_port->readAll();
    if (m_packet && !dados.isEmpty())
        m_packet->receber(dados);
}

void TComPort::onError(QSerialPort::SerialPortError e) {
    // A vanished device shows as a resource error (a USB adapter unplugged) or as a failing read (a
    // hung-up terminal): close, since a dead descriptor would raise events without end, and wait for it.
    if ((e != QSerialPort::ResourceError && e != QSerialPort::ReadError) || !m_port->isOpen())
        return;
    m_port->close();
    m_connected = false;
    if (m_packet)
        m_packet->m_framer.reset();
    m_reconexao->start();
    const QString mensagem = mensagemDesconexao(m_config.porta);
    if (onDesconexao)
        onDesconexao(mensagem);
    else // shown later: not inside the port's own signal
        queueOnUiThread([mensagem] { advertencia(mensagem); });
}

void TComPort::tentarReconectar() {
    // Uses m_config as it is now, so settings changed during the wait apply to the next attempt.
    if (!abrir())
        return; // still gone: try again at the next tick
    m_reconexao->stop();
    m_port->clear(QSerialPort::AllDirections);
    m_connected = true;
}

TComDataPacket::~TComDataPacket() {
    setComPort(nullptr);
}

void TComDataPacket::setComPort(TComPort* port) {
    // Both ends of the old link are undone before the new one is made. A port serves one packet:
    // if another was attached to it, that one is left without a port.
    if (m_port)
        m_port->m_packet = nullptr;
    m_port = port;
    if (!port)
        return;
    if (port->m_packet && port->m_packet != this)
        port->m_packet->m_port = nullptr;
    port->m_packet = this;
}

void TComDataPacket::receber(const QByteArray& bytes) {
    // Latin-1 maps each byte to the character of the same code (0xE9 becomes U+00E9), so no byte
    // is lost or merged and positions in the packet match those on the wire.
    for (const QString& pacote : m_framer.feed(QString::fromLatin1(bytes)))
        if (onPacket)
            onPacket(pacote);
}

} // namespace kapro
