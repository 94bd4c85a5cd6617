#pragma once
// Serial port component on QSerialPort, and the packet framer component attached to it.
// Both are UI-thread objects: QSerialPort delivers its events there. The few calls the reading
// thread makes (connected, clearBuffers, close) are safe from any thread: they cross to the UI
// thread and wait; escrever crosses without waiting.
//
// A device that disappears while open (a USB adapter unplugged) closes the port, tells the
// operator once (onDesconexao) and retries the same settings every kIntervaloReconexaoMs until it
// returns; so does one that is not there yet when the station starts (aguardarDispositivo). A closed
// port never spins.
#include "peripherals/PacketFramer.h"
#include "peripherals/TPeriferico.h"

#include <QByteArray>
#include <QSerialPort>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>

class QTimer;

namespace kapro {

class TComDataPacket;

// A failure of the serial component itself (port missing, busy, settings refused).
class EComPort : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Settings a port object holds; a new object starts with these defaults.
struct ConfiguracaoSerial {
    QString porta;
    qint32 baud = 9600;
    QSerialPort::DataBits dados = QSerialPort::Data8;
    QSerialPort::StopBits parada = QSerialPort::OneStop;
    QSerialPort::Parity paridade = QSerialPort::NoParity;
    QSerialPort::FlowControl fluxo = QSerialPort::NoFlowControl;

    bool operator==(const ConfiguracaoSerial&) const = default;
};

class TComPort final : public TPeriferico {
public:
    static constexpr int kIntervaloReconexaoMs = 2000;

    TComPort();
    ~TComPort() override;
    TComPort(const TComPort&) = delete;
    TComPort& operator=(const TComPort&) = delete;

    // Settings used by the next open(); changing them does not touch an open port.
    ConfiguracaoSerial& config() { return m_config; }
    const ConfiguracaoSerial& config() const { return m_config; }

    void open(); // throws EComPort
    // For a device that is not there (yet): opens the port with the settings as soon as it appears,
    // trying every kIntervaloReconexaoMs until then or until close(). UI thread.
    void aguardarDispositivo();
    void close(); // no effect when closed; also stops a pending reconnection
    bool connected() const { return m_connected.load(); }
    void clearBuffers();                       // drops pending input and output
    void escrever(const QByteArray& dados);    // any thread; returns at once; nothing when closed
    QByteArray read(int maxChars, int waitMs); // waits up to waitMs for data, then reads what is there

    // Basic settings (port, baud, data bits, stop bits, parity, flow) in an INI file.
    void storeSettings(const QString& iniPath) const; // throws EComPort when the file cannot be written
    void loadSettings(const QString& iniPath);        // missing file or keys keep the current values

    // Called on the UI thread with the operator's message when the device vanished while open.
    std::function<void(const QString& mensagem)> onDesconexao;

private:
    friend class TComDataPacket;
    void onReadyRead();
    void onError(QSerialPort::SerialPortError e);
    void tentarReconectar();
    bool abrir(); // with the settings; false when the device refused

    ConfiguracaoSerial m_config;
    std::unique_ptr<QSerialPort> m_port;
    std::unique_ptr<QTimer> m_reconexao;
    std::atomic<bool> m_connected{false};
    bool m_leituraDireta = false;       // read() is taking the data itself
    TComDataPacket* m_packet = nullptr; // attached framer, not owned
};

// Framer component: cuts the text received on its port into packets by start and stop strings and
// hands each packet, without them, to onPacket (on the UI thread).
class TComDataPacket final {
public:
    TComDataPacket() = default;
    ~TComDataPacket();
    TComDataPacket(const TComDataPacket&) = delete;
    TComDataPacket& operator=(const TComDataPacket&) = delete;

    void setComPort(TComPort* port); // detaches from the previous port; nullptr detaches
    TComPort* comPort() const { return m_port; }
    void setStartString(const QString& s) { m_framer.setStartString(s); }
    void setStopString(const QString& s) { m_framer.setStopString(s); }
    const QString& startString() const { return m_framer.startString(); }
    const QString& stopString() const { return m_framer.stopString(); }

    std::function<void(const QString& packet)> onPacket;

private:
    friend class TComPort;
    void receber(const QByteArray& bytes);

    PacketFramer m_framer;
    TComPort* m_port = nullptr; // not owned
};

} // namespace kapro
