/*
 * Keeps a table of named tags that a station reads and writes through a line-based TCP protocol,
 * and feeds it queued readings one at a time. New readings arrive through enqueue and requests
 * through onLine; both end up in publishNext, which moves a reading into the tags only when the
 * handshake allows it. The station's "0" in the write tag releases the current reading, and its
 * next "1" lets the following one out. Sockets, standard input and the queue are all served by one
 * event loop, so the shared tag table has no lock.
 */
#include "PlcSimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <cstdio>

namespace kapro::sim {

namespace {
constexpr int kDataTags = 32;
}

PlcSimulator::PlcSimulator(const PlcTags& tags, QObject* parent)
    : QObject(parent), m_names(tags), m_server(new QTcpServer(this)) {
    // The keys put in here are the only items a client may use, since onLine refuses other names.
    // The write tag starts at "0", so nothing is published until a station sets it to "1".
    m_tags[m_names.ident] = QStringLiteral("0");
    m_tags[m_names.write] = QStringLiteral("0");
    for (int i = 0; i < kDataTags; ++i)
        m_tags[QStringLiteral("%1[%2]").arg(m_names.read).arg(i)] = QString();
    connect(m_server, &QTcpServer::newConnection, this, &PlcSimulator::onConnection);
}

bool PlcSimulator::listen(quint16 port) {
    return m_server->listen(QHostAddress::LocalHost, port);
}

quint16 PlcSimulator::port() const {
    return m_server->serverPort();
}

// Tries to publish at once, because a station that is already waiting with "1" may send no further
// SET to trigger it.
void PlcSimulator::enqueue(const QString& reading) {
    m_queue.enqueue(reading);
    publishNext();
}

void PlcSimulator::onConnection() {
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // TCP may deliver half a line or several together: complete lines are all handled now, and
        // a partial one stays in the socket until its end arrives.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine())
                onLine(socket, socket->readLine().trimmed());
        });
    }
}

// Gives one answer line per request line. For "SET name some text" the value is everything after
// the second space, so it may contain spaces itself. SERVER is tested first because its argument
// is a server name and not a tag.
void PlcSimulator::onLine(QTcpSocket* socket, const QByteArray& line) {
    const QString text = QString::fromUtf8(line);
    const QString verb = text.section(u' ', 0, 0);
    const QString name = text.section(u' ', 1, 1);
    QByteArray answer;
    if (verb == QLatin1String("SERVER")) {
        answer = text.section(u' ', 1) == m_names.server ? "OK" : "ERR unknown server";
    } else if (!m_tags.contains(name)) {
        answer = "ERR unknown item";
    } else if (verb == QLatin1String("GET")) {
        answer = "VAL " + m_tags.value(name).toUtf8();
    } else if (verb == QLatin1String("SET")) {
        m_tags[name] = text.section(u' ', 2);
        // Only a "0" that arrives while a reading is out counts as an acknowledgement; repeating
        // it does not emit the signal again.
        if (name == m_names.write && m_tags[name] == QLatin1String("0") &&
            m_tags[m_names.ident] == QLatin1String("1")) {
            m_tags[m_names.ident] = QStringLiteral("0"); // the station took the reading
            emit readingAcknowledged(m_current);
        }
        answer = "OK";
        // Any SET may have opened the way for the next reading. It runs before the answer is
        // written, so when the station gets OK for its "1", a queued reading is already in the
        // tags.
        publishNext();
    } else {
        answer = "ERR unknown request";
    }
    socket->write(answer + '\n');
}

// Does nothing unless a reading is queued, the write tag is "1" and the identifier is not "1", so
// it can be called after any change and never overwrites a reading still waiting for its
// acknowledgement.
void PlcSimulator::publishNext() {
    if (m_queue.isEmpty() || m_tags.value(m_names.write) != QLatin1String("1") ||
        m_tags.value(m_names.ident) == QLatin1String("1"))
        return;
    const QString reading = m_queue.dequeue();
    m_current = reading;
    // All the data tags are rewritten, so a short reading leaves nothing of the one before: "AB"
    // gives "65", "66" and then empty tags.
    for (int i = 0; i < kDataTags; ++i)
        m_tags[QStringLiteral("%1[%2]").arg(m_names.read).arg(i)] =
            i < reading.size() ? QString::number(reading.at(i).unicode()) : QString();
    m_tags[m_names.ident] = QStringLiteral("1");
    ++m_published;
    emit readingPublished(reading);
}

// Reads the options, opens the port, queues the initial readings and then serves stations and
// standard input from the event loop. Returns 1 if the port or the file cannot be opened.
int runPlc(const QStringList& args) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulated conveyor PLC. Readings (32 characters: the 25-character pre-label, the weight in "
        "grams and the piece count, see README) come from --reading, --file and standard input, one per "
        "line."));
    parser.addHelpOption();
    PlcTags tags;
    parser.addOptions({
        {QStringLiteral("port"), QStringLiteral("TCP port on 127.0.0.1 (default 48400, 0 = any)."),
         QStringLiteral("port"), QStringLiteral("48400")},
        {QStringLiteral("server"), QStringLiteral("Tag server name."), QStringLiteral("name"), tags.server},
        {QStringLiteral("tag-read"), QStringLiteral("Base name of the data tags."), QStringLiteral("name"),
         tags.read},
        {QStringLiteral("tag-ident"), QStringLiteral("Identifier tag."), QStringLiteral("name"), tags.ident},
        {QStringLiteral("tag-write"), QStringLiteral("Acknowledgement tag."), QStringLiteral("name"),
         tags.write},
        {QStringLiteral("reading"), QStringLiteral("A reading to publish (repeatable)."),
         QStringLiteral("text")},
        {QStringLiteral("file"), QStringLiteral("File with one reading per line."), QStringLiteral("path")},
    });
    parser.process(args);
    // Must be done before the simulator is built, because its constructor copies the names and
    // creates the tags under them.
    tags.server = parser.value(QStringLiteral("server"));
    tags.read = parser.value(QStringLiteral("tag-read"));
    tags.ident = parser.value(QStringLiteral("tag-ident"));
    tags.write = parser.value(QStringLiteral("tag-write"));

    PlcSimulator plc(tags);
    if (!plc.listen(static_cast<quint16>(parser.value(QStringLiteral("port")).toUInt()))) {
        std::fprintf(stderr, "kapro-sim plc: cannot listen on port %s\n", qPrintable(parser.value("port")));
        return 1;
    }
    std::printf("kapro-sim plc: listening on 127.0.0.1:%u\n", plc.port());
    std::fflush(stdout);
    QObject::connect(&plc, &PlcSimulator::readingPublished, [](const QString& r) {
        std::printf("published %s\n", qPrintable(r));
        std::fflush(stdout);
    });
    QObject::connect(&plc, &PlcSimulator::readingAcknowledged, [](const QString& r) {
        std::printf("acknowledged %s\n", qPrintable(r));
        std::fflush(stdout);
    });
    // These only fill the queue for now: the write tag is still "0", and no request is handled
    // before exec() runs.
    for (const QString& r : parser.values(QStringLiteral("reading")))
        plc.enqueue(r);
    if (parser.isSet(QStringLiteral("file"))) {
        QFile f(parser.value(QStringLiteral("file")));
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
            std::fprintf(stderr, "kapro-sim plc: cannot read %s\n", qPrintable(f.fileName()));
            return 1;
        }
        QTextStream in(&f);
        while (!in.atEnd())
            if (const QString line = in.readLine().trimmed(); !line.isEmpty())
                plc.enqueue(line);
    }
    // Unbuffered: each fgets takes one line and leaves the rest in the pipe, so the notifier fires
    // again for lines that arrived together.
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    QSocketNotifier input(fileno(stdin), QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        if (!std::fgets(buffer, sizeof buffer, stdin)) {
            // At end of input the descriptor stays readable and would fire the notifier without
            // pause. The PLC itself keeps serving.
            input.setEnabled(false);
            return;
        }
        if (const QString line = QString::fromUtf8(buffer).trimmed(); !line.isEmpty())
            plc.enqueue(line);
    });
    return QCoreApplication::exec();
}

} // namespace kapro::sim
