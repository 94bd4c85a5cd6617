#pragma once
// Simulated conveyor PLC for `kapro-sim plc`: serves the tags of one line to the simulator tag
// library over loopback TCP and honours the acknowledgement protocol:
//  - while the acknowledgement tag holds "1" (station ready), the identifier tag is not "1" and a
//    reading is queued, the PLC publishes the next reading in the data tags (B[0]..B[31], one
//    character code each) and sets the identifier tag to "1";
//  - when the station writes "0" (busy) to the acknowledgement tag, the identifier tag goes back to "0":
//    the published reading is acknowledged (the station has its outcome) and the PLC lets it go.
#include <QHash>
#include <QObject>
#include <QQueue>
#include <QString>

class QTcpServer;
class QTcpSocket;

namespace kapro::sim {

struct PlcTags {
    QString server = QStringLiteral("Kapro.SimPLC");
    QString read = QStringLiteral("PLC.Leitura");
    QString ident = QStringLiteral("PLC.Identificador");
    QString write = QStringLiteral("PLC.Confirmacao");
};

class PlcSimulator : public QObject {
    Q_OBJECT
public:
    PlcSimulator(const PlcTags& tags, QObject* parent = nullptr);
    bool listen(quint16 port); // on 127.0.0.1; port 0 picks a free one
    quint16 port() const;
    void enqueue(const QString& reading); // a 32-character reading string
    int pending() const { return static_cast<int>(m_queue.size()); }
    int published() const { return m_published; }
    QString tag(const QString& name) const { return m_tags.value(name); }

signals:
    void readingPublished(const QString& reading);
    void readingAcknowledged(const QString& reading);

private:
    void onConnection();
    void onLine(QTcpSocket* socket, const QByteArray& line);
    void publishNext();

    PlcTags m_names;
    QTcpServer* m_server;
    QHash<QString, QString> m_tags;
    QQueue<QString> m_queue;
    QString m_current; // the reading in the data tags while the identifier tag is "1"
    int m_published = 0;
};

// Command line of `kapro-sim plc`; returns the process exit status.
int runPlc(const QStringList& args);

} // namespace kapro::sim
