#pragma once
// DiarioLeituras: the station's journal of readings taken while the database could not record them
// (server down, disk full...). An append-only text file beside the station's lasting log, one line
// per event, each on the disk (fsync) before the call returns: a reading is acknowledged only once it
// is there. The reading thread records the pending readings when the database takes writes again, and
// at the start of a run (after a crash), and then marks them recorded. Any thread: appends to one
// file are serialised within the process.
//
//     L <tab> id <tab> instante <tab> linha <tab> leitura <tab> motivo      a reading
//     R <tab> id                                                           it was recorded
#include <QList>
#include <QString>

namespace kapro {

struct LeituraAnotada {
    QString id;       // unique in the file
    QString instante; // local time of the reading, "dd/MM/yyyy HH:mm:ss"
    int linha = 0;    // production line of the run
    QString leitura;  // the reading string, or the pre-label scanned
    QString motivo;   // why the database did not take it
};

class DiarioLeituras {
public:
    explicit DiarioLeituras(QString caminho) : m_caminho(std::move(caminho)) {}
    // The journal of a station on a database (a file path or a server's address, as messages show
    // it): the station and the database's name are in the file name, so that a station moved to
    // another database never records there what the other one did not take.
    static QString caminhoPadrao(const QString& estacao, const QString& banco);

    const QString& caminho() const { return m_caminho; }
    // The entry, once on the disk; throws std::runtime_error when it could not be made durable.
    LeituraAnotada anotar(int linha, const QString& leitura, const QString& motivo);
    // Throws std::runtime_error when the mark could not be made durable (the entry is then recorded
    // again later, which the caller's check of the database tells).
    void marcarGravada(const QString& id);
    // The entries not marked recorded, oldest first. A line cut short by a crash is skipped.
    QList<LeituraAnotada> pendentes() const;
    // Removes the file when nothing in it is pending.
    void descartarSeVazio();

private:
    void acrescentar(const QString& registro);

    QString m_caminho;
};

} // namespace kapro
