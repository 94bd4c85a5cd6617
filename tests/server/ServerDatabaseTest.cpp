// A database on a PostgreSQL server (the server run only): kapro-db init on it, the programs' answer
// to a database they cannot use, and a connection the server drops.
#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/PgConnection.h"
#include "fixtures/DbFixture.h"
#include "server/Server.h"

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kapro::test {
namespace {

struct ToolRun {
    // -1 stands for a program that did not end normally. The tools' own statuses tested here are
    // 0, 1 and 3, so a crash cannot be taken for one of them.
    int status = -1;
    QString out;
    QString err;
};

// Runs a built program to its end with the test's own environment plus a few settings. With
// pgPassword left empty, PGPASSWORD is not touched and the child sees whatever the test process
// has.
ToolRun program(const QString& name, const QStringList& args, const QString& pgPassword = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Fixing the role's password lets the tests name it in their SET ROLE statement. The test of
    // generated passwords must not have this variable, so it starts its process by itself.
    env.insert(QStringLiteral("KAPRO_ROLE_PASSWORD"), QStringLiteral("SENHA1"));
    // Lets a Qt program with windows start on a machine that has no display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // PGPASSWORD is the variable libpq reads, so the password reaches the program without being
    // part of its arguments or of the connection text.
    if (!pgPassword.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), pgPassword);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KAPRO_BIN_DIR "/") + name, args);
    p.waitForFinished(60000);
    // exitCode() has a meaning only after a normal exit, hence the test before it is read.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

ToolRun kaproDb(const QStringList& args, const QString& pgPassword = {}) {
    return program(QStringLiteral("kapro-db"), args, pgPassword);
}

class ServerDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so the tests of this class need no
        // check of their own.
        if (!onServer())
            GTEST_SKIP() << "server run only";
    }
};

TEST_F(ServerDatabase, InitCreatesTheSchemaOnceAndReplacesItOnlyWhenForced) {
    // The false asks for a database without the schema, which is what init expects to find.
    const FreshDatabase empty(false);
    ToolRun r = kaproDb({QStringLiteral("init"), empty.name(), QStringLiteral("--demo")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // The same reading is repeated after each step: the tool prints the column's name in upper
    // case and then the value, so two demonstration lines give N, 2.
    const QStringList lines{QStringLiteral("sql"), empty.name(),
                            QStringLiteral("select count(*) n from kapro_pcp.linha_producao")};
    EXPECT_EQ(kaproDb(lines).out, QStringLiteral("N\n2\n"));
    // The role can be taken with the password from the environment, which shows that init used
    // that one.
    EXPECT_EQ(kaproDb({QStringLiteral("sql"), empty.name(),
                       QStringLiteral("SET ROLE KAPRO_USER IDENTIFIED BY SENHA1")})
                  .status,
              0);

    r = kaproDb({QStringLiteral("init"), empty.name()});
    // Status 1 is a refused command. A database that cannot be used gives 3, as the tests further
    // down check.
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QLatin1String("--force"))) << r.err.toStdString();
    EXPECT_EQ(kaproDb(lines).out, QStringLiteral("N\n2\n"));

    // Replacing it takes the database's name typed, or named where there is no terminal (as here).
    const QString name = empty.name().section(QStringLiteral("dbname="), 1).section(u' ', 0, 0);
    // The name is the word after dbname= in the connection text: "host=h dbname=plant user=u"
    // gives plant. An empty name has to stop the test, because contains() is true for an empty
    // string and the checks below would then prove nothing.
    ASSERT_FALSE(name.isEmpty()) << empty.name().toStdString();
    // The two ways of not confirming are --force with no name at all and --force with the name of
    // some other database. Both must end with the two demonstration lines still there.
    for (const QStringList& unconfirmed :
         {QStringList{QStringLiteral("--force")},
          QStringList{QStringLiteral("--force"), QStringLiteral("--yes-i-mean-kapro")}}) {
        r = kaproDb(QStringList{QStringLiteral("init"), empty.name()} + unconfirmed);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.contains(name) && r.err.contains(QStringLiteral("nada foi feito")))
            << r.err.toStdString();
        EXPECT_EQ(kaproDb(lines).out, QStringLiteral("N\n2\n"));
    }
    ASSERT_EQ(kaproDb({QStringLiteral("init"), empty.name(), QStringLiteral("--force"),
                       QStringLiteral("--yes-i-mean-") + name})
                  .status,
              0);
    // The replacement was made without --demo, so a count of 0 shows that the old rows went with
    // the old schema.
    EXPECT_EQ(kaproDb(lines).out, QStringLiteral("N\n0\n"));
}

// A generated role password goes to the station's configuration folder (or the file named), never
// to the folder the tool runs in; a forced init keeps the replaced database's password unless asked
// for a new one, so the stations' settings files stay right.
TEST_F(ServerDatabase, TheRolePasswordIsKeptAcrossAForcedInitAndItsFileIsNeverWrittenInTheCurrentFolder) {
    const FreshDatabase empty(false);
    const QString name = empty.name().section(QStringLiteral("dbname="), 1).section(u' ', 0, 0);
    QTemporaryDir dir;
    // The configuration folder is only named, not created, so init has to create it. The working
    // folder below must exist, because the process is started in it.
    const QString config = dir.filePath(QStringLiteral("config"));
    const QString here = dir.filePath(QStringLiteral("here"));
    ASSERT_TRUE(QDir().mkpath(here));
    // Starts the tool without program(), which would set the role's password and leave nothing to
    // generate. XDG_CONFIG_HOME moves the configuration folder into the temporary one, so the
    // user's real settings are not touched.
    const auto init = [&](const QStringList& options) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("KAPRO_ROLE_PASSWORD"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(here);
        p.start(QStringLiteral(KAPRO_BIN_DIR "/kapro-db"),
                QStringList{QStringLiteral("init"), empty.name()} + options);
        p.waitForFinished(60000);
        return ToolRun{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                       QString::fromUtf8(p.readAllStandardError())};
    };
    // Reads the password back as a settings file is read. A missing file or key gives an empty
    // string.
    const auto password = [](const QString& file) {
        return QSettings(file, QSettings::IniFormat)
            .value(QStringLiteral("Database/RolePassword"))
            .toString();
    };
    // Asks the server instead of comparing texts: a password counts as right when SET ROLE takes
    // it, so a file that disagrees with the database is found out.
    const auto accepted = [&](const QString& secret) {
        return kaproDb({QStringLiteral("sql"), empty.name(),
                        QStringLiteral("SET ROLE KAPRO_USER IDENTIFIED BY ") + secret})
                   .status == 0;
    };
    const QString forced = QStringLiteral("--yes-i-mean-") + name;

    ToolRun r = init({});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // The file carries the database's name, so the passwords of two databases on one station do
    // not overwrite each other.
    const QString file = config + QStringLiteral("/kapro/") + name + QStringLiteral(".kapro.ini");
    EXPECT_TRUE(r.out.contains(file)) << r.out.toStdString();
    const QString first = password(file);
    EXPECT_TRUE(accepted(first));

    r = init({QStringLiteral("--force"), forced});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("mantida"))) << r.out.toStdString();
    // The password read before the replacement still opens the role afterwards. A station whose
    // settings file was written at the first init therefore goes on working.
    EXPECT_TRUE(accepted(first));

    const QString given = dir.filePath(QStringLiteral("nova.ini"));
    r = init({QStringLiteral("--force"), forced, QStringLiteral("--new-role-password"),
              QStringLiteral("--role-password-out"), given});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(given)) << r.out.toStdString();
    // Three things must hold together: the new password differs, the role accepts it, and the old
    // one no longer works. Without the last check, a role that accepted any password would pass.
    EXPECT_NE(password(given), first);
    EXPECT_TRUE(accepted(password(given)));
    EXPECT_FALSE(accepted(first));
    // All three runs had this folder as their working directory, so it is checked once, at the
    // end.
    EXPECT_TRUE(QDir(here).isEmpty());
}

// Every way a database cannot be used: a clear message naming it without the password, status 3
// from the tool and the host alike, and nothing written.
TEST_F(ServerDatabase, AnUnusableDatabaseIsNamedWithoutItsPasswordAndEndsWithStatusThree) {
    const FreshDatabase empty(false);
    const FreshDatabase withoutOrafce;
    // CASCADE also removes the objects that depend on the extension, without which the DROP would
    // be refused. The schema's version row is meant to stay, so that the missing extension is what
    // gets reported.
    onDatabase(withoutOrafce.name(), QStringLiteral("DROP EXTENSION orafce CASCADE"));
    // A role belongs to the whole server and not to one database, so it outlives the temporary
    // databases. One left by an interrupted run would make the CREATE ROLE below fail.
    onMaintenance(QStringLiteral("DROP ROLE IF EXISTS kapro_estacao_teste"));
    onMaintenance(QStringLiteral("CREATE ROLE kapro_estacao_teste LOGIN PASSWORD 'certa'"));
    // Takes the port out of the fixture's connection text, where it stands in quotes: port='5433'
    // gives 5433. The wrong-password case needs it to reach the same server through a URL.
    const QString port =
        serverDatabase(QStringLiteral("x")).section(QStringLiteral("port='"), 1).section(u'\'', 0, 0);
    struct Case {
        const char* what;
        QString database;
        QString password;
        // The expected words include Portuguese text with accents, so they are decoded as UTF-8
        // where they are compared.
        const char* reason;
    };
    const Case cases[] = {
        {"server down", QStringLiteral("postgresql://kapro@127.0.0.1:1/plant"), {}, "127.0.0.1"},
        {"wrong password", QStringLiteral("postgresql://kapro_estacao_teste@127.0.0.1:%1/postgres").arg(port),
         QStringLiteral("errada"), "password authentication failed"},
        {"no schema", empty.name(), {}, "falta a versão do esquema"},
        {"no orafce", withoutOrafce.name(), {}, "orafce"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The tool and the host receive the same database in different arguments, one after sql
        // and the other after --db. Running both in one loop keeps their answers from drifting
        // apart.
        for (const auto& [tool, args] :
             {std::pair{QStringLiteral("kapro-db"),
                        QStringList{QStringLiteral("sql"), c.database, QStringLiteral("select 1 from dual")}},
              std::pair{QStringLiteral("kapro-host"), QStringList{QStringLiteral("--db"), c.database}}}) {
            const ToolRun r = program(tool, args, c.password);
            EXPECT_EQ(r.status, 3) << tool.toStdString() << ": " << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.reason))) << r.err.toStdString();
            // Only one case has a password. For the others the check would fail every time,
            // because any text contains the empty string.
            if (!c.password.isEmpty()) {
                EXPECT_FALSE(r.err.contains(c.password)) << r.err.toStdString();
            }
        }
    }
    // Nothing was created in the empty database by the attempts.
    EXPECT_EQ(kaproDb({QStringLiteral("init"), empty.name()}).status, 0);

    // Dropped here because removing the temporary databases does not remove a role.
    onMaintenance(QStringLiteral("DROP ROLE kapro_estacao_teste"));
}

// The schema as the server describes it: one line per column, index, constraint, trigger, view,
// sequence and routine of the ERP schemas, sorted.
QString schemaOf(const QString& database) {
    const DbHandle h = openConnection(database);
    // The column's position and the constraint's name are not part of the lines, so a column added
    // last by an upgrade compares equal. format() writes NULL as empty text, which keeps the lines
    // of columns with no precision or default. Views and routines are reduced to an md5 of their
    // text: a difference is detected, but the failure shows the hash and not the changed code.
    // openConnection comes first, so the database must carry a version the program accepts.
    const QString lines = db::pgConnectionFor(h)->value(QStringLiteral(R"(
        SELECT string_agg(line, E'\n' ORDER BY line) FROM (
            SELECT format('column %s.%s.%s %s %s %s %s %s', table_schema, table_name, column_name, data_type,
                          numeric_precision, numeric_scale, is_nullable, column_default) AS line
              FROM information_schema.columns WHERE table_schema LIKE 'kapro%'
            UNION ALL SELECT 'index ' || indexdef FROM pg_indexes WHERE schemaname LIKE 'kapro%'
            UNION ALL SELECT format('constraint %s %s', conrelid::regclass, pg_get_constraintdef(c.oid))
              FROM pg_constraint c JOIN pg_namespace n ON n.oid = c.connamespace WHERE n.nspname LIKE 'kapro%'
            UNION ALL SELECT 'trigger ' || pg_get_triggerdef(oid) FROM pg_trigger WHERE NOT tgisinternal
            UNION ALL SELECT format('view %s.%s %s', schemaname, viewname, md5(definition))
              FROM pg_views WHERE schemaname LIKE 'kapro%'
            UNION ALL SELECT format('sequence %s.%s', sequence_schema, sequence_name)
              FROM information_schema.sequences WHERE sequence_schema LIKE 'kapro%'
            UNION ALL SELECT format('routine %s %s', p.oid::regprocedure, md5(p.prosrc))
              FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname LIKE 'kapro%'
        ) s)"));
    closeConnection(h);
    return lines;
}

// Takes a new database back to what an earlier version of the program left: without the label outcome in
// the weighing record (version 7), without the weighing record (before version 7), with the day's lots
// indexed by day and product alone (before version 6), without the index of the day's separated pre-labels
// (before version 5), without the unique rule of success rows (before version 4), without the running totals
// (before version 3), without the label outcome (before version 2), and with an older program's routines (one
// conversion missing).
QString asVersion(int version) {
    // The missing conversion is taken away for any version asked for. An upgrade that added the
    // tables but did not load the routines again would then differ from a new database.
    QString sql = QStringLiteral("DROP FUNCTION kapro_nls.texto(numeric);");
    // An exact match, unlike the tests below: before version 7 the whole table goes, so there are
    // no columns to drop. The other conditions add up. For version 4 the weighing record, the
    // day's lot indexes and the index of separated pre-labels are undone, while the unique rule
    // and the totals stay.
    if (version == 7)
        sql += QStringLiteral("ALTER TABLE kapro_pcp.registro_pesagem DROP COLUMN numero_alibi_caixa, "
                              "DROP COLUMN situacao_etiqueta, DROP COLUMN motivo_etiqueta, "
                              "DROP COLUMN valores_etiqueta;");
    // The table goes first because its trigger depends on the function, and PostgreSQL refuses to
    // drop a function that is still in use.
    if (version < 7)
        sql += QStringLiteral("DROP TABLE kapro_pcp.registro_pesagem;"
                              "DROP FUNCTION kapro_pcp.registro_pesagem_so_inclusoes;");
    // This step replaced an index instead of just adding some, so going back also has to create
    // the old one. If the upgrade forgot to remove it, the comparison of schemas would show an
    // extra line.
    if (version < 6)
        sql += QStringLiteral("DROP INDEX kapro_pcp.ix_lote_separacao_dia_produto, "
                              "kapro_pcp.ix_lote_separacao_dia_sequencia;"
                              "CREATE INDEX ix_lote_separacao_data ON kapro_pcp.lote_separacao "
                              "(data_lote, sequencial_produto);");
    if (version < 5)
        sql += QStringLiteral("DROP INDEX kapro_pcp.ix_pre_etiqueta_dia_separada;");
    if (version < 4)
        sql += QStringLiteral("DROP INDEX kapro_pcp.ux_producao_automatica_sucesso;");
    // CASCADE is needed for the two trigger functions: their triggers sit on a table that stays,
    // and would otherwise block the DROP.
    if (version < 3)
        sql += QStringLiteral(
            "DROP TABLE kapro_pcp.total_item_producao, kapro_pcp.total_ordem_produto;"
            "DROP FUNCTION kapro_pcp.tg_total_item_producao, kapro_pcp.tg_total_ordem_produto CASCADE;"
            "DROP FUNCTION kapro_pcp.soma_total_item_producao, kapro_pcp.soma_total_ordem_produto;"
            "DROP INDEX kapro_pcp.ix_pre_etiqueta_ordem_separada, kapro_pcp.ix_pre_etiqueta_ordem_ultima;");
    if (version < 2)
        sql += QStringLiteral("ALTER TABLE kapro_pcp.producao_automatica DROP COLUMN situacao_etiqueta, "
                              "DROP COLUMN motivo_etiqueta;");
    return sql + QStringLiteral("UPDATE kapro.versao_esquema SET versao = %1;").arg(version);
}

// kapro-db upgrade brings a database of every earlier version to the schema a new one gets, keeping its
// rows (and summing the running totals from them); it refuses a database of no or a newer version.
TEST_F(ServerDatabase, UpgradeGivesTheSchemaOfANewDatabaseAndKeepsTheRows) {
    const FreshDatabase fresh;
    // The expected schema comes from a new database in the same run, so a change to the schema
    // needs no edit here.
    const QString expected = schemaOf(fresh.name());
    for (int from = 1; from < server::schemaVersion(); ++from) {
        const FreshDatabase old;
        // The database is taken back before the rows go in. Below version 3 no trigger counts them
        // and the upgrade itself must build the totals; from version 3 on the triggers count them
        // on insert. Both ways have to give the same figures.
        onDatabase(old.name(), asVersion(from));
        onDatabase(old.name(),
                   QStringLiteral("INSERT INTO kapro_pcp.lote_entrada (id_lote_entrada, id_item_tabela_pcp, "
                                  "producao, peso) VALUES (1, 70, 1, 10.5), (2, 70, 1, 2), (3, 71, 0, 4);"
                                  "INSERT INTO kapro_pcp.producao_automatica (id_producao_automatica, "
                                  "mensagem_erro) VALUES (1, 'Gerado Lote Entrada')"));
        const ToolRun r = kaproDb({QStringLiteral("upgrade"), old.name()});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_TRUE(
            r.out.contains(QStringLiteral("da versão %1 para a %2").arg(from).arg(server::schemaVersion())))
            << r.out.toStdString();
        EXPECT_EQ(schemaOf(old.name()), expected) << "from version " << from;
        DbFixture db(QStringLiteral("Data_Base"), old.name());
        EXPECT_EQ(db.count(QStringLiteral("kapro_pcp.lote_entrada")), 3);
        // Item 70 has two production entries, 10.5 + 2 = 12.5, printed with a decimal comma. Entry
        // 3 belongs to item 71 and is not production, so it must not show up here.
        EXPECT_EQ(db.scalar(QStringLiteral("select caixas || '/' || peso from kapro_pcp.total_item_producao "
                                           "where id_item_tabela_pcp = 70"))
                      .toString(),
                  QStringLiteral("2/12,5"));
        // The new column is NULL for the old row, and joining it leaves the message unchanged, as
        // in Oracle. Plain PostgreSQL would make the whole result NULL.
        EXPECT_EQ(db.scalar(QStringLiteral("select mensagem_erro || situacao_etiqueta from "
                                           "kapro_pcp.producao_automatica"))
                      .toString(),
                  QStringLiteral("Gerado Lote Entrada"));
    }

    // A step that fails leaves the database as it was: here the totals table of a third party is in the way.
    const FreshDatabase blocked;
    // The obstacle sits at version 3, so the step to version 2 has already done its work when the
    // upgrade fails. That gives the test something that must be undone.
    onDatabase(blocked.name(),
               asVersion(1) + QStringLiteral("CREATE TABLE kapro_pcp.total_item_producao (outra text);"));
    ToolRun r = kaproDb({QStringLiteral("upgrade"), blocked.name()});
    EXPECT_EQ(r.status, 3);
    // Adding the column works only if the step to version 2 was rolled back. It also leaves the
    // database with one of that step's two columns, so the upgrade that follows has to accept a
    // column that is already there.
    onDatabase(blocked.name(), QStringLiteral("DROP TABLE kapro_pcp.total_item_producao;") +
                                   QStringLiteral("ALTER TABLE kapro_pcp.producao_automatica ADD COLUMN "
                                                  "situacao_etiqueta text")); // fails if the step stayed
    EXPECT_EQ(kaproDb({QStringLiteral("upgrade"), blocked.name()}).status, 0);

    const struct {
        const char* version;
        const char* reason;
    } refused[] = {{"UPDATE kapro.versao_esquema SET versao = versao + 1", "mais nova"},
                   {"DELETE FROM kapro.versao_esquema", "não é um banco de dados da estação"}};
    for (const auto& c : refused) {
        const FreshDatabase other;
        // The conversion is removed before the refused upgrade so that loading the routines would
        // leave a visible trace.
        onDatabase(other.name(),
                   QStringLiteral("DROP FUNCTION kapro_nls.texto(numeric);") + QLatin1String(c.version));
        r = kaproDb({QStringLiteral("upgrade"), other.name()});
        EXPECT_EQ(r.status, 3) << c.reason;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.reason))) << r.err.toStdString();
        // The version has to be put right before schemaOf can open the database. Deleting and then
        // inserting works for both cases, the row with a newer number and the table with no row.
        onDatabase(other.name(), QStringLiteral("DELETE FROM kapro.versao_esquema;"
                                                "INSERT INTO kapro.versao_esquema VALUES (%1)")
                                     .arg(server::schemaVersion()));
        // The difference expected here is the conversion removed above. Equal schemas would mean
        // that it had been put back.
        EXPECT_NE(schemaOf(other.name()), expected) << "the refused upgrade loaded the routines";
    }
}

TEST_F(ServerDatabase, AConnectionTheServerDropsFailsWithAClearError) {
    DbFixture db;
    const QString pid = db.scalar(QStringLiteral("select pg_backend_pid() from dual")).toString();
    // The fixture's own server process is ended from another connection, so the client does not
    // learn of it until its next statement.
    onMaintenance(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
    try {
        db.scalar(QStringLiteral("select 1 from dual"));
        // Reached only if the statement succeeds. An error of another type is not caught below and
        // fails the test as well, so the layer must report the loss as a DatabaseError.
        FAIL() << "the statement ran on a closed connection";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("perdida"))) << e.message().toStdString();
    }
}

} // namespace
} // namespace kapro::test
