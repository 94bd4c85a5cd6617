// kapro-db, the administrator's tool, run as a program.
#include "KaproDbRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test runs the built kapro-db as a child process through kaproDb() and judges it by exit
// status, its two outputs and the files it leaves. Every call is a separate process, so what one
// command passes to the next has to be in the database or settings file, all kept in a temporary
// directory that goes away with the test. Statements on :memory: leave no file, so those tests do
// all their work in a single call.
class KaproDbTool : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp also keeps the test body from running, so a build without the tool
        // reports skips, not failures.
        if (!QFileInfo::exists(QStringLiteral(KAPRO_BIN_DIR "/kapro-db")))
            GTEST_SKIP() << "kapro-db not built";
    }
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir m_dir;
};

TEST_F(KaproDbTool, InitRefusesToOverwriteWithoutForce) {
    const QString db = path("plant.db");
    ToolRun r = kaproDb({QStringLiteral("init"), db});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // This row marks the first database: it must survive the refused init and be gone after the
    // forced one.
    ASSERT_EQ(kaproDb({QStringLiteral("sql"), db,
                       QStringLiteral("insert into kapro.empresas_permitidas (codigo_empresa) values (9)")})
                  .status,
              0);

    r = kaproDb({QStringLiteral("init"), db});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QLatin1String("--force"))) << r.err.toStdString();
    // The same query is run after both attempts, giving 1 while the old file stands and 0 once
    // --force has replaced it.
    const QStringList count{QStringLiteral("sql"), db,
                            QStringLiteral("select count(*) n from kapro.empresas_permitidas")};
    EXPECT_EQ(kaproDb(count).out, QStringLiteral("N\n1\n"));

    ASSERT_EQ(kaproDb({QStringLiteral("init"), db, QStringLiteral("--force")}).status, 0);
    EXPECT_EQ(kaproDb(count).out, QStringLiteral("N\n0\n"));
}

TEST_F(KaproDbTool, RolePasswordIsGeneratedIntoAPrivateFileOrTakenFromTheEnvironment) {
    const QString generated = path("gerada.db");
    ToolRun r = kaproDb({QStringLiteral("init"), generated});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QString file = generated + QStringLiteral(".kapro.ini");
    EXPECT_TRUE(r.out.contains(file));
    // Masks out all but the read bits for group and others, and expects none of them to be left.
    EXPECT_EQ(QFileInfo(file).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
    const QString password =
        QSettings(file, QSettings::IniFormat).value(QStringLiteral("Database/RolePassword")).toString();
    EXPECT_EQ(password.size(), 29);
    // The output names the file that holds the password, but must not show the password itself.
    EXPECT_FALSE(r.out.contains(password));
    // The role statement runs in a new process, so success means that the database stored the same
    // password that the settings file carries.
    EXPECT_EQ(kaproDb({QStringLiteral("sql"), generated,
                       QStringLiteral("SET ROLE KAPRO_USER IDENTIFIED BY ") + password})
                  .status,
              0);

    // Replacing the database keeps its password: the settings files that carry it stay right.
    r = kaproDb({QStringLiteral("init"), generated, QStringLiteral("--force")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("mantida"))) << r.out.toStdString();
    EXPECT_EQ(QSettings(file, QSettings::IniFormat).value(QStringLiteral("Database/RolePassword")).toString(),
              password);
    EXPECT_EQ(kaproDb({QStringLiteral("sql"), generated,
                       QStringLiteral("SET ROLE KAPRO_USER IDENTIFIED BY ") + password})
                  .status,
              0);

    // The same password for a second database, from the file and from the environment.
    const QString fromFile = path("arquivo.db");
    ASSERT_EQ(
        kaproDb({QStringLiteral("init"), fromFile, QStringLiteral("--role-password-file"), file}).status, 0);
    // With a password supplied, nothing is generated, so no settings file appears beside the new
    // database. The same holds below for the one from the environment.
    EXPECT_FALSE(QFileInfo::exists(fromFile + QStringLiteral(".kapro.ini")));
    EXPECT_EQ(kaproDb({QStringLiteral("sql"), fromFile,
                       QStringLiteral("SET ROLE KAPRO_USER IDENTIFIED BY ") + password})
                  .status,
              0);

    const QString fromEnvironment = path("ambiente.db");
    ASSERT_EQ(kaproDb({QStringLiteral("init"), fromEnvironment}, {}, QStringLiteral("SENHA1")).status, 0);
    EXPECT_FALSE(QFileInfo::exists(fromEnvironment + QStringLiteral(".kapro.ini")));
    // A wrong password has to fail with Oracle's own error number, which also shows that the
    // successes above were real comparisons.
    r = kaproDb(
        {QStringLiteral("sql"), fromEnvironment, QStringLiteral("SET ROLE KAPRO_USER IDENTIFIED BY SENHA2")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QLatin1String("ORA-01979"))) << r.err.toStdString();
}

// A password the module could not state in SET ROLE is refused before anything is written.
TEST_F(KaproDbTool, RefusesARolePasswordTheModuleWouldRefuse) {
    const QString db = path("senha.db");
    // One case each for a blank, a punctuation mark and a leading digit.
    for (const QString& bad :
         {QStringLiteral("senha com espaco"), QStringLiteral("Senha!"), QStringLiteral("1SENHA")}) {
        const ToolRun r = kaproDb({QStringLiteral("init"), db}, {}, bad);
        EXPECT_EQ(r.status, 1) << bad.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String("SET ROLE"))) << r.err.toStdString();
        // The refusal explains itself through SET ROLE without repeating the password in the error
        // output.
        EXPECT_FALSE(r.err.contains(bad));
        // Refusal comes before the file is created, which is also why all three cases and the
        // valid init below can use one path.
        EXPECT_FALSE(QFileInfo::exists(db));
    }
    ASSERT_EQ(kaproDb({QStringLiteral("init"), db}, {}, QStringLiteral("SENHA1")).status, 0);
    // Changing the password of an existing database applies the same rule, and a refused change
    // must leave SENHA1 working.
    const ToolRun r = kaproDb({QStringLiteral("role-password"), db}, {}, QStringLiteral("SENHA 2"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(kaproDb({QStringLiteral("sql"), db, QStringLiteral("SET ROLE KAPRO_USER IDENTIFIED BY SENHA1")})
                  .status,
              0); // the old password stays
}

// Upgrading a database that is already current succeeds and says so, while a file that isn't a
// station's database is refused by every command that opens it, and left as it was.
TEST_F(KaproDbTool, UpgradeKeepsTheStationsFileAndRefusesAnyOther) {
    const QString db = path("estacao.db");
    ASSERT_EQ(kaproDb({QStringLiteral("init"), db}).status, 0);
    ToolRun r = kaproDb({QStringLiteral("upgrade"), db});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("já está na versão"))) << r.out.toStdString();

    const QString empty = path("vazio.db");
    // The temporary QFile closes at the end of this statement, leaving a file of zero bytes for
    // the tool to find.
    QFile(empty).open(QIODevice::WriteOnly);
    for (const char* command : {"upgrade", "sql", "role-password"}) {
        QStringList args{QString::fromLatin1(command), empty};
        // Only sql takes a statement after the path.
        if (args[0] == u"sql")
            args << QStringLiteral("select 1 from dual");
        r = kaproDb(args, {}, QStringLiteral("SENHA1"));
        EXPECT_EQ(r.status, 3) << command; // a database the tool cannot use, as the host answers it
        EXPECT_TRUE(r.err.contains(QStringLiteral("não é um banco de dados da estação")))
            << r.err.toStdString();
        // Still zero bytes: a command that refuses the file must not have begun to turn it into a
        // database.
        EXPECT_EQ(QFileInfo(empty).size(), 0) << command;
    }
}

TEST_F(KaproDbTool, SqlPrintsHeaderAndTabSeparatedRows) {
    // The columns cover one formatting rule each. Unquoted names come out in capitals while "Data"
    // keeps its case, null is an empty cell between two tabs, 2 has no decimals, and 0.1 + 0.2
    // shows the full double, 0.30000000000000004.
    const ToolRun r = kaproDb(
        {QStringLiteral("sql"), QStringLiteral(":memory:"),
         QStringLiteral("select 1.5 a, 2 b, null c, 'x y' d, 0.1 + 0.2 e, "
                        "to_date('15/12/2026 10:30:00', 'DD/MM/YYYY HH24:MI:SS') \"Data\" from dual")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral(
                         "A\tB\tC\tD\tE\tData\n1.5\t2\t\tx y\t0.30000000000000004\t2026-12-15 10:30:00\n"));
}

// Each input line is a statement and the blank one is passed over. The block and the insert print
// nothing, so the output holds just the two selects. EMPRESA is 4 only because the first line set
// it in the same session.
TEST_F(KaproDbTool, StatementsFromStandardInputShareTheSession) {
    const ToolRun r =
        kaproDb({QStringLiteral("sql"), QStringLiteral(":memory:")},
                "BEGIN KAPRO.PKG_KAPRO.SET_EMPRESA(4); END;\n"
                "\n"
                "insert into kapro.kapro_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '3', 1)\n"
                "select KAPRO.PKG_KAPRO.Get_Empresa EMPRESA from dual\n"
                "select name, c_value from kapro.kapro_session\n");
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("EMPRESA\n4\nNAME\tC_VALUE\n*BDE*LANGUAGE\t3\n"));
}

TEST_F(KaproDbTool, ErrorsGoToStandardErrorWithStatusOneOrThreeForAMissingDatabase) {
    ToolRun r = kaproDb({QStringLiteral("sql"), QStringLiteral(":memory:"),
                         QStringLiteral("select x from kapro_pcp.nao_existe")});
    // A statement that fails in a usable database gives 1, with nothing on standard output. A
    // database that isn't there gives 3.
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_FALSE(r.err.trimmed().isEmpty());

    r = kaproDb({QStringLiteral("sql"), path("ausente.db"), QStringLiteral("select 1 from dual")});
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(r.err.contains(path("ausente.db"))) << r.err.toStdString();
    // Opening a missing path must not create it, or a mistyped name would leave a new file behind.
    EXPECT_FALSE(QFileInfo::exists(path("ausente.db")));
}

TEST_F(KaproDbTool, SequenceGrowsAtEveryRunOfTheDemoDatabase) {
    const QString db = path("demo.db");
    ToolRun r = kaproDb({QStringLiteral("init"), db, QStringLiteral("--demo")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QStringList next{QStringLiteral("sql"), db,
                           QStringLiteral("select kapro_pcp.sq_producao_automatica.nextval id from dual")};
    // The output 'ID\n7\n' would split into ID, 7 and an empty string, so the number is at index
    // 1.
    const QStringList first = kaproDb(next).out.split(QLatin1Char('\n'));
    const QStringList second = kaproDb(next).out.split(QLatin1Char('\n'));
    ASSERT_GE(first.size(), 2);
    EXPECT_EQ(first[0], QStringLiteral("ID"));
    // The two values come from separate processes, so the sequence's position must have been kept
    // in the file. value(1) gives an empty string when the row is missing, which converts to 0 and
    // fails the comparison.
    EXPECT_GT(second.value(1).toLongLong(), first[1].toLongLong());
    EXPECT_EQ(
        kaproDb({QStringLiteral("sql"), db, QStringLiteral("select count(*) n from kapro_pcp.pre_etiqueta")})
            .out,
        QStringLiteral("N\n41\n"));
}

// alibi archive copies the entries older than the kept months to a new file with the chain's closing
// hash; with none that old it writes nothing, says so and succeeds.
TEST_F(KaproDbTool, AlibiArchiveWritesOnlyWhenAnEntryIsOldEnough) {
    const QString db = path("registro.db");
    ASSERT_EQ(kaproDb({QStringLiteral("init"), db}).status, 0);
    // Each case is one state of the record, with at most a single entry: none, too recent, and old
    // enough to be archived.
    const struct {
        const char* nome;
        const char* dataServidor; // of the station's one entry; nullptr: none
        bool arquivado;
    } casos[] = {{"empty record", nullptr, false},
                 {"entry of today", "sysdate", false},
                 {"entry of a year ago", "sysdate - 365", true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.dataServidor) {
            // dataServidor is put into the text as an SQL expression, so sysdate - 365 is worked
            // out by the database. Both %1 marks are replaced by it, giving the server's time and
            // the station's clock the same value.
            ASSERT_EQ(kaproDb({QStringLiteral("sql"), db,
                               QStringLiteral("insert into kapro_pcp.registro_pesagem (estacao, numero_alibi,"
                                              " data_servidor, relogio_estacao, codigo_resultado, hash, mac)"
                                              " values ('E1', 1, %1, %1, 'Gerado Lote Entrada', 'h1', 'm1')")
                                   .arg(QLatin1String(c.dataServidor))})
                          .status,
                      0);
        }
        // The case's name is also its file name, so an archive from one case can't be taken for
        // another's.
        const QString arquivo = path(c.nome);
        const ToolRun r = kaproDb({QStringLiteral("alibi"), QStringLiteral("archive"), db, arquivo});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_EQ(QFileInfo::exists(arquivo), c.arquivado);
        if (c.arquivado) {
            QFile f(arquivo);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            // The closing hash is that of the last entry archived, and with a single entry that is
            // its own h1.
            EXPECT_TRUE(f.readAll().contains("\"hash_de_fechamento\":\"h1\""));
        } else {
            EXPECT_TRUE(r.out.contains(QStringLiteral("nada arquivado"))) << r.out.toStdString();
        }
        if (c.dataServidor) { // the next case starts from an empty record again
            // Without this the entry of today would still be in the record when the next case adds
            // its own with the same station and number.
            ASSERT_EQ(kaproDb({QStringLiteral("init"), db, QStringLiteral("--force")}).status, 0);
        }
    }
}

} // namespace
