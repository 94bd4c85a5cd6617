// The demo plant: one company, two automated lines, this machine as their station, products, orders,
// a separation-lot destination, pre-labels ready to scan and label layouts (listed in README.md).
#include "db/PgConnection.h"
#include "db/SqliteConnection.h"
#include "platform/DateTime.h"
#include "platform/Resources.h"
#include "server/Server.h"
#include "server/Sqlite.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSysInfo>
#include <cmath>
#include <sqlite3.h>

namespace kapro::server {

namespace {

QString sqlText(const QString& value) {
    return QLatin1Char('\'') + QString(value).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

QString sqlNumber(double value) {
    return QString::number(value, 'f', 10);
}

// Folder for the station's file-like peripherals (printer output, reader device): beside the
// database file, or a folder in the temporary directory for an in-memory database or a server's.
QString peripheralsFolder(sqlite3* db) {
    const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
    if (file && *file)
        return QFileInfo(QString::fromUtf8(file)).absolutePath();
    return QDir::temp().filePath(QStringLiteral("kapro-demo"));
}

// A date of the demo as the back end writes it: a day number on the file, a timestamp on a server.
QString sqlDate(double days, bool server) {
    if (!server)
        return sqlNumber(days);
    return QStringLiteral("TIMESTAMP '%1'")
        .arg(fromDelphiDate(days).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

// The demo script of the back end, its placeholders filled in.
QString demoScript(const QDir& folder, bool server) {
    const double now = nowDateTime();
    const double today = std::floor(now);
    QString script = resourceText(server ? QStringLiteral(":/server/pg/demo.sql")
                                         : QStringLiteral(":/server/sql/demo.sql"));
    script.replace(QStringLiteral("{{ESTACAO}}"), sqlText(stationName()))
        .replace(QStringLiteral("{{HOJE}}"), sqlDate(today, server))
        .replace(QStringLiteral("{{ONTEM}}"), sqlDate(today - 1, server))
        .replace(QStringLiteral("{{AGORA}}"), sqlDate(now, server))
        .replace(QStringLiteral("{{LEITOR}}"), sqlText(folder.filePath(QStringLiteral("tty-leitor"))))
        .replace(QStringLiteral("{{IMPRESSORA}}"),
                 sqlText(folder.filePath(QStringLiteral("impressora.prn"))));
    return script;
}

// The session user of the database layer, when the environment names one other than KAPRO.
QString environmentUser() {
    return QProcessEnvironment::systemEnvironment()
        .value(QStringLiteral("KAPRO_DB_USER"))
        .trimmed()
        .toUpper();
}

void appendLe16(QByteArray& out, quint16 v) {
    const char bytes[2] = {char(v & 0xFF), char(v >> 8)};
    out.append(bytes, 2);
}

void appendLe32(QByteArray& out, quint32 v) {
    appendLe16(out, quint16(v & 0xFFFF));
    appendLe16(out, quint16(v >> 16));
}

// The company logo: a 24-bit bitmap (the format the module loads) of a blue band with a white
// diagonal stripe.
QByteArray demoLogo() {
    constexpr int width = 120;
    constexpr int height = 40;
    constexpr int rowBytes = (width * 3 + 3) / 4 * 4;
    constexpr int pixelBytes = rowBytes * height;
    QByteArray bmp;
    bmp.append("BM", 2);
    appendLe32(bmp, 54 + pixelBytes);
    appendLe32(bmp, 0);
    appendLe32(bmp, 54);
    appendLe32(bmp, 40);
    appendLe32(bmp, width);
    appendLe32(bmp, height);
    appendLe16(bmp, 1);
    appendLe16(bmp, 24);
    appendLe32(bmp, 0);
    appendLe32(bmp, pixelBytes);
    appendLe32(bmp, 2835);
    appendLe32(bmp, 2835);
    appendLe32(bmp, 0);
    appendLe32(bmp, 0);
    for (int y = 0; y < height; ++y) {
        QByteArray row;
        for (int x = 0; x < width; ++x) {
            const bool stripe = std::abs((x - 40) - y) < 6;
            row.append(stripe ? "\xFF\xFF\xFF" : "\xA0\x50\x10", 3); // blue, green, red
        }
        row.append(QByteArray(rowBytes - row.size(), '\0'));
        bmp.append(row);
    }
    return bmp;
}

void loadDemoPlant(sqlite3* db) {
    const QString script = demoScript(QDir(peripheralsFolder(db)), false);
    // All or nothing: a failure leaves the database as it was.
    execScript(db, QStringLiteral("SAVEPOINT demo_plant"));
    try {
        execScript(db, script);
        Statement(db, "UPDATE \"kapro_fis.empresa\" SET logotipo = ? WHERE codigo_empresa = 1")
            .bindBlob(1, demoLogo())
            .run();
        const QString user = environmentUser();
        if (!user.isEmpty())
            Statement(
                db, "INSERT OR IGNORE INTO \"kapro_pcp.usuario_linha_producao\" (usuario, id_linha_producao) "
                    "SELECT ?, id_linha_producao FROM \"kapro_pcp.linha_producao\"")
                .bind(1, user)
                .run();
        execScript(db, QStringLiteral("RELEASE demo_plant"));
    } catch (...) {
        execScript(db, QStringLiteral("ROLLBACK TO demo_plant; RELEASE demo_plant"));
        throw;
    }
}

void loadDemoPlant(db::PgConnection& conn) {
    const QString script = demoScript(QDir(peripheralsFolder(nullptr)), true);
    const QString transaction = QStringLiteral("demo_plant");
    conn.savepoint(transaction);
    try {
        conn.exec(script);
        conn.exec(QStringLiteral("UPDATE kapro_fis.empresa SET logotipo = pg_catalog.decode('%1', 'hex') "
                                 "WHERE codigo_empresa = 1")
                      .arg(QString::fromLatin1(demoLogo().toHex())));
        const QString user = environmentUser();
        if (!user.isEmpty())
            conn.exec(
                QStringLiteral("INSERT INTO kapro_pcp.usuario_linha_producao (usuario, id_linha_producao) "
                               "SELECT %1, id_linha_producao FROM kapro_pcp.linha_producao "
                               "ON CONFLICT DO NOTHING")
                    .arg(sqlText(user)));
        conn.release(transaction);
    } catch (...) {
        conn.rollbackTo(transaction);
        throw;
    }
}

} // namespace

QString stationName() {
    QString name = QSysInfo::machineHostName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    name.truncate(15); // a NetBIOS computer name has at most 15 characters
    for (QChar& c : name)
        if (c.unicode() >= u'a' && c.unicode() <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    return name;
}

void loadDemoPlant(DbHandle handle) {
    const std::shared_ptr<db::Connection> conn = db::connectionFor(handle);
    std::lock_guard lock(conn->mutex());
    if (auto* file = dynamic_cast<db::SqliteConnection*>(conn.get()))
        loadDemoPlant(file->db());
    else
        loadDemoPlant(dynamic_cast<db::PgConnection&>(*conn));
}

} // namespace kapro::server
