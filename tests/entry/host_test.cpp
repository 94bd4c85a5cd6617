// kapro-host as an operator starts it: a clean run in both modes, and a clear message with its own
// exit status for each thing that can be missing.
#include "HandOver.h"
#include "db/Connection.h"
#include "fixtures/DbFixture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdexcept>

using namespace kapro;

namespace {

// A run that crashes, times out or never starts keeps status -1, which no test expects, so it
// can't pass for one of the host's own exit codes.
struct HostRun {
    int status = -1;
    QString errors;
    QString output;
};

// platform "xcb" without DISPLAY: a window system that cannot be reached.
HostRun runHost(const QStringList& arguments,
                const QString& program = QStringLiteral(KAPRO_BIN_DIR "/kapro-host"),
                const QString& platform = QStringLiteral("offscreen")) {
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    // The environment is inherited from the test run, so a developer's desktop session has to be
    // taken out; otherwise "xcb" would find a display and the tests without a window system would
    // prove nothing.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Lets a copy of the host started from another folder still find its shared libraries in the
    // build folder.
    env.insert(QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral(KAPRO_BIN_DIR));
    host.setProcessEnvironment(env);
    host.start(program, arguments);
    // False after 60 seconds, or when the program could not start. The second wait lets the killed
    // process end before its QProcess is destroyed.
    if (!host.waitForFinished(60000)) {
        host.kill();
        host.waitForFinished();
        return {};
    }
    // exitCode() means something only after a normal exit, so a crash is reported as -1.
    return {host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1,
            QString::fromUtf8(host.readAllStandardError()), QString::fromUtf8(host.readAllStandardOutput())};
}

class Host : public ::testing::Test {
protected:
    // googletest builds a new fixture for each test, so each one gets its own folder and database
    // file. The handle is closed at once: the host, a separate process, is the one to open the
    // file.
    void SetUp() override {
        m_database = m_dir.filePath(QStringLiteral("estacao.db"));
        closeConnection(createDatabase(m_database)); // a database with the schema
    }
    // Deletes the folder when the test ends, along with the database and whatever the test put
    // beside it.
    QTemporaryDir m_dir;
    QString m_database;
};

} // namespace

TEST_F(Host, RunsTheModuleAndEndsCleanlyInBothModes) {
    for (const QString& mode : {QStringLiteral("--modal"), QStringLiteral("--no-modal")}) {
        // "--close-after 1" lets the run end without an operator; a host that stayed open would
        // reach the time limit of runHost and come back as -1.
        const HostRun run =
            runHost({QStringLiteral("--db"), m_database, mode, QStringLiteral("--language"),
                     QStringLiteral("3"), QStringLiteral("--param"), QStringLiteral("ESTACAO=LINHA 1"),
                     QStringLiteral("--close-after"), QStringLiteral("1")});
        EXPECT_EQ(run.status, 0) << qPrintable(mode) << qPrintable(run.errors);
    }
}

TEST_F(Host, EachMissingPieceHasItsMessageAndStatus) {
    const HostRun noArguments = runHost({});
    EXPECT_EQ(noArguments.status, 2);
    EXPECT_TRUE(noArguments.errors.contains(QStringLiteral("--db é obrigatório")))
        << qPrintable(noArguments.errors);

    // "X" has no "=", unlike "ESTACAO=LINHA 1" above. The database is given, so status 2 can't
    // come from a missing --db.
    const HostRun badParam =
        runHost({QStringLiteral("--db"), m_database, QStringLiteral("--param"), QStringLiteral("X")});
    EXPECT_EQ(badParam.status, 2);

    const QString missing = m_dir.filePath(QStringLiteral("nao-existe.db"));
    const HostRun noDatabase = runHost({QStringLiteral("--db"), missing});
    EXPECT_EQ(noDatabase.status, 3);
    EXPECT_TRUE(noDatabase.errors.contains(QStringLiteral("banco de dados não encontrado: ") + missing));
    EXPECT_FALSE(QFile::exists(missing)); // never created by mistake

    // A copy of the host in a folder without the module.
    const QString alone = m_dir.filePath(QStringLiteral("kapro-host"));
    // QFile::copy refuses an existing target, which the fixture's new folder rules out, and
    // carries the permissions over, so the copy can be run.
    ASSERT_TRUE(QFile::copy(QStringLiteral(KAPRO_BIN_DIR "/kapro-host"), alone));
    // The database is a good one here, so the module is the only piece missing.
    const HostRun noModule = runHost({QStringLiteral("--db"), m_database}, alone);
    EXPECT_EQ(noModule.status, 4);
    EXPECT_TRUE(noModule.errors.contains(QStringLiteral("módulo não encontrado")))
        << qPrintable(noModule.errors);
}

TEST_F(Host, HelpAndBadArgumentsNeedNoWindowSystem) {
    const QString host = QStringLiteral(KAPRO_BIN_DIR "/kapro-host");
    for (const QString& help : {QStringLiteral("--help"), QStringLiteral("-h")}) {
        // With "xcb" and no display, a host that set up its window system before reading the
        // arguments would fail instead of printing the help.
        const HostRun run = runHost({help}, host, QStringLiteral("xcb"));
        EXPECT_EQ(run.status, 0) << qPrintable(run.errors);
        EXPECT_TRUE(run.output.startsWith(QStringLiteral("uso: kapro-host"))) << qPrintable(run.output);
    }
    const HostRun bad =
        runHost({QStringLiteral("--db"), m_database, QStringLiteral("--bogus")}, host, QStringLiteral("xcb"));
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(bad.errors.contains(QStringLiteral("opção desconhecida: --bogus"))) << qPrintable(bad.errors);
}

// An empty file still has a 32-byte hash; the empty result is left for a file that can't be
// opened.
QByteArray checksum(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// A file that is not the station's database is refused before anything is written to it.
TEST_F(Host, RefusesAFileThatIsNotTheStationsDatabaseAndLeavesItAsItWas) {
    const QString empty = m_dir.filePath(QStringLiteral("vazio.db"));
    // Opening for writing creates the file, and the temporary QFile closes it at the end of the
    // statement with zero bytes. SQLite accepts such a file as an empty database, so opening it
    // without an error is not enough to recognise the station's.
    QFile(empty).open(QIODevice::WriteOnly);
    const QString foreign = m_dir.filePath(QStringLiteral("agenda.db"));
    // The second case is a sound SQLite file with a table of its own: only its contents show that
    // it belongs to something else.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(foreign.toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE contato (nome TEXT); INSERT INTO contato VALUES ('Ana');", nullptr,
                 nullptr, nullptr);
    // Closed before the first checksum, so the test holds no connection to the file while the host
    // runs.
    sqlite3_close(db);
    for (const QString& path : {empty, foreign}) {
        const QByteArray before = checksum(path);
        const HostRun run =
            runHost({QStringLiteral("--db"), path, QStringLiteral("--close-after"), QStringLiteral("1")});
        // The same status as for a database that isn't there; the message tells the two apart.
        EXPECT_EQ(run.status, 3) << qPrintable(path);
        EXPECT_TRUE(run.errors.contains(QStringLiteral("não é um banco de dados da estação")))
            << qPrintable(run.errors);
        EXPECT_EQ(checksum(path), before) << qPrintable(path);
    }
}

// --version, with no window system: the version, then the SHA-256 of the module beside the host in
// the form sha256sum checks; a host without its module says so with the module's status.
TEST_F(Host, VersionNamesTheModuleByItsSha256) {
    const QString host = QStringLiteral(KAPRO_BIN_DIR "/kapro-host");
    const HostRun run = runHost({QStringLiteral("--version")}, host, QStringLiteral("xcb"));
    EXPECT_EQ(run.status, 0) << qPrintable(run.errors);
    // The output ends in a newline, and SkipEmptyParts drops the empty piece after it, so two
    // printed lines count as two.
    const QStringList lines = run.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << qPrintable(run.output);
    // Three numeric parts are required: "kapro-host 1.2.3" matches, "kapro-host 1.2" does not.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^kapro-host \\d+\\.\\d+\\.\\d+$")).match(lines[0]).hasMatch())
        << qPrintable(lines[0]);
    // Group 1 is the digest, 32 bytes as 64 lowercase hex digits, and group 2 the path, with
    // exactly two spaces between them.
    const QRegularExpressionMatch digest =
        QRegularExpression(QStringLiteral("^([0-9a-f]{64})  (.*/libproducao\\.so)$")).match(lines[1]);
    ASSERT_TRUE(digest.hasMatch()) << qPrintable(lines[1]);
    // Canonical paths resolve links and "..", so two spellings of the same file compare equal.
    EXPECT_EQ(QFileInfo(digest.captured(2)).canonicalFilePath(),
              QFileInfo(QStringLiteral(KAPRO_BIN_DIR "/libproducao.so")).canonicalFilePath());
    EXPECT_EQ(digest.captured(1).toLatin1(),
              checksum(QStringLiteral(KAPRO_BIN_DIR "/libproducao.so")).toHex());

    const QString alone = m_dir.filePath(QStringLiteral("kapro-host"));
    ASSERT_TRUE(QFile::copy(host, alone));
    const HostRun noModule = runHost({QStringLiteral("--version")}, alone, QStringLiteral("xcb"));
    EXPECT_EQ(noModule.status, 4);
    EXPECT_TRUE(noModule.errors.contains(QStringLiteral("módulo não encontrado")))
        << qPrintable(noModule.errors);
}

// The company is checked against the database but counts as a wrong argument: status 2, not the 3
// of a database that can't be used.
TEST_F(Host, ACompanyTheDatabaseDoesNotHaveIsABadArgument) {
    const HostRun run =
        runHost({QStringLiteral("--db"), m_database, QStringLiteral("--company"), QStringLiteral("9")});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.errors.contains(QStringLiteral("empresa 9 não existe"))) << qPrintable(run.errors);
}

// The session's company, set before the module is handed the session: the one asked for, else the
// database's first.
TEST(HostCompany, TheAskedOrTheFirstCompanyBecomesTheSessions) {
    // No host process runs here: the functions are called directly and find the fixture's
    // connection by the name "Host_Base".
    kapro::test::DbFixture db(QStringLiteral("Host_Base"));
    // Reads the company back through SQL, from the session itself, rather than trusting what the
    // host functions return.
    const auto current = [&] {
        return db.scalar(QStringLiteral("select KAPRO.PKG_KAPRO.Get_Empresa e from dual")).toInt();
    };
    EXPECT_EQ(host::sessionCompany(QStringLiteral("Host_Base"), std::nullopt), 0); // no company yet
    db.empresa({{"codigo_empresa", 5}});
    // Inserted after 5 on purpose: the expected 3 shows that "first" means the lowest code, not
    // the oldest row.
    db.empresa({{"codigo_empresa", 3}});
    EXPECT_EQ(host::sessionCompany(QStringLiteral("Host_Base"), std::nullopt), 3);
    EXPECT_EQ(host::sessionCompany(QStringLiteral("Host_Base"), 5), 5);
    // Without a wish, an empty table gives 0; a company asked for by number must exist, or the
    // call throws.
    EXPECT_THROW(host::sessionCompany(QStringLiteral("Host_Base"), 9), std::invalid_argument);
    // 5 is not the default choice, which would be 3, so the value read back can only come from
    // this call.
    host::setSessionCompany(QStringLiteral("Host_Base"), 5);
    EXPECT_EQ(current(), 5);
}
