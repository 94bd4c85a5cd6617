#pragma once
// A private print spooler for tests: a CUPS daemon of its own (own configuration and spool folders
// in a temporary folder, listening on a loopback port), with one raw queue "etiquetas", the default,
// that sends its jobs to a socket:// printer on loopback. CUPS_SERVER points libcups at it.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>

namespace kapro::test {

class CupsPrivado {
public:
    // Starts the daemon; ok() is false (with motivo()) when it cannot run here.
    explicit CupsPrivado(std::uint16_t portaImpressora);
    ~CupsPrivado();
    CupsPrivado(const CupsPrivado&) = delete;
    CupsPrivado& operator=(const CupsPrivado&) = delete;

    bool ok() const { return m_motivo.isEmpty(); }
    const QString& motivo() const { return m_motivo; }
    QString registroErros() const; // the daemon's error log, for failure reports

private:
    QTemporaryDir m_pasta;
    QProcess m_cupsd;
    QString m_motivo;
    QByteArray m_servidorAnterior;
};

} // namespace kapro::test
