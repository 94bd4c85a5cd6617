// The schema: every object the module's statements name, kept across re-openings, with indexes for
// the production statements.
#include "fixtures/DbFixture.h"

#include "db/DatabaseError.h"
#include "db/SqliteConnection.h"
#include "db/TQuery.h"
#include "platform/Resources.h"
#include "server/Server.h"
#include "server/Sqlite.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <initializer_list>
#include <sqlite3.h>

namespace kapro::test {
namespace {

using SchemaTest = DbFixtureTest;

// The table names are passed in upper case as schema.table, while the raw SQL in this file has to
// quote the whole lower-case name, dot included, as a single identifier. Resolving the first form
// to the second is part of what is checked here. The list is kept by hand, so a table that a new
// statement needs must be added to it to be covered.
TEST_F(SchemaTest, EveryObjectTheModuleNamesExists) {
    const char* const tables[] = {"KAPRO.CLAUSULA_IN",
                                  "KAPRO.CONFIG_KAPRO",
                                  "KAPRO.EMPRESAS_PERMITIDAS",
                                  "KAPRO.KAPRO_SESSION",
                                  "KAPRO_FIS.EMPRESA",
                                  "KAPRO_FIS.INCONSISTENCIA_CONTABILIZACAO",
                                  "KAPRO_MAT.MATERIAL",
                                  "KAPRO_MAT.TIPO_MOVIMENTACAO",
                                  "KAPRO_PCP.BALANCA",
                                  "KAPRO_PCP.FAMILIA_COMPOSICAO_PRODUTO",
                                  "KAPRO_PCP.GRUPO_MATERIA_PRIMA",
                                  "KAPRO_PCP.HISTORICO_HORAS_TABELA_PCP",
                                  "KAPRO_PCP.ITEM_TABELA_PCP",
                                  "KAPRO_PCP.LINHA_PRODUCAO",
                                  "KAPRO_PCP.LINHA_PRODUCAO_PROCESSO",
                                  "KAPRO_PCP.LOTE_ENTRADA",
                                  "KAPRO_PCP.LOTE_SEPARACAO",
                                  "KAPRO_PCP.ORDEM_PRODUCAO",
                                  "KAPRO_PCP.PARAMETROS",
                                  "KAPRO_PCP.PARAMETRO_BALANCA",
                                  "KAPRO_PCP.PARAMETRO_BALANCA_ITEM",
                                  "KAPRO_PCP.PARAMETRO_LOTE",
                                  "KAPRO_PCP.PARAMETRO_NUMERO_ETIQUETA",
                                  "KAPRO_PCP.PRE_ETIQUETA",
                                  "KAPRO_PCP.PROCESSO",
                                  "KAPRO_PCP.PRODUCAO_AUTOMATICA",
                                  "KAPRO_PCP.TABELA_PCP",
                                  "KAPRO_PCP.TOTAL_ITEM_PRODUCAO",
                                  "KAPRO_PCP.TOTAL_ORDEM_PRODUTO",
                                  "KAPRO_PCP.USUARIO_LINHA_PRODUCAO",
                                  "KAPRO_PEC.CARCACA_PESAGEM",
                                  "KAPRO_PEC.DESTINO_ABATE",
                                  "KAPRO_PEC.LOTE_ABATE",
                                  "KAPRO_PEC.ORDEM_COMPRA_GADO",
                                  "KAPRO_PEC.PARAMETROS",
                                  "KAPRO_PEC.PESAGEM_DESOSSA",
                                  "KAPRO_PEC.REGISTRO_ABATE",
                                  "KAPRO_VEN.EMBALAGEM",
                                  "KAPRO_VEN.LAYOUT_EXP",
                                  "KAPRO_VEN.LAYOUT_EXP_CAMPO",
                                  "KAPRO_VEN.LAYOUT_EXP_REGISTRO",
                                  "KAPRO_VEN.LINHA",
                                  "KAPRO_VEN.ORDEM_VENDA",
                                  "KAPRO_VEN.PRODUTO"};
    // A missing table shows up as an exception from the count. The check does not stop the loop,
    // so one run names all the tables that are missing.
    for (const char* table : tables)
        EXPECT_NO_THROW(db.count(QString::fromLatin1(table))) << table;

    // Each sequence gives a new, larger value per use.
    for (const char* seq : {"KAPRO_PCP.SQ_PRODUCAO_AUTOMATICA", "KAPRO_PCP.SQ_LOTE_ENTRADA",
                            "KAPRO_PCP.SQ_NUMERO_CAIXA", "KAPRO_PCP.SQ_LOTE_SEPARACAO"}) {
        // This is Oracle's sequence syntax, which SQLite does not have, so the database layer has
        // to supply both NEXTVAL and DUAL.
        const QString sql = QStringLiteral("SELECT %1.NEXTVAL N FROM DUAL").arg(QString::fromLatin1(seq));
        // The same text is run twice and the second value only has to be larger. Gaps are allowed,
        // so a sequence that goes 5, 9 passes and one that goes 5, 5 fails.
        const auto first = db.scalar(sql).toInt64();
        EXPECT_GT(db.scalar(sql).toInt64(), first) << seq;
    }
}

// SQLite has no date type of its own, and the index test below compares data_criacao with plain
// numbers such as 46000. The field kind therefore cannot be told from the stored value alone, and
// code that formats a date by its kind depends on this answer.
TEST_F(SchemaTest, DateColumnsAreReportedAsDateTimes) {
    db.basicPlant();
    TQuery q;
    q.setSql(
        QStringLiteral("SELECT data_criacao, peso_liquido, id_pre_etiqueta FROM kapro_pcp.pre_etiqueta"));
    q.open();
    // Fields are addressed by their position in the select list, so reordering the columns of the
    // query means reordering these three checks.
    EXPECT_EQ(q.field(0).dataType(), FieldKind::DateTime);
    EXPECT_EQ(q.field(1).dataType(), FieldKind::Float);
    EXPECT_EQ(q.field(2).dataType(), FieldKind::Integer);
}

// Hashes the whole content, so a change of a single byte counts as a write. A file that cannot be
// opened gives an empty array, which never equals a real 32-byte hash, so a file that disappears
// between two calls is reported as changed. Close connections to the file before calling this, as
// the tests here do.
QByteArray checksum(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                       : QByteArray();
}

// SQLite text on a file, outside the database layer (a file as another program, or an earlier
// version of this one, left it).
void rawExec(const QString& path, const char* sql) {
    sqlite3* raw = nullptr;
    // An ASSERT in a helper returns from the helper alone and the calling test goes on. Nothing is
    // run on a file that did not open.
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
    // This is an EXPECT so that the handle is still closed when the SQL fails. sqlite3_exec stops
    // at the first statement in error, and as the texts here open no transaction, the statements
    // before it stay applied.
    EXPECT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
    sqlite3_close(raw);
}

// Turns a refusal into text the tests can search. A call that succeeds gives an empty string, so a
// contains() on the expected words fails then too. An exception of another type is not caught and
// fails the test.
QString openError(const std::function<void()>& open) {
    try {
        open();
    } catch (const DatabaseError& e) {
        return e.message();
    }
    return {};
}

// Only a file that carries the schema's version opens; an earlier file of the station is brought up
// to date by an explicit upgrade that keeps its rows; anything else is left exactly as it was.
TEST(SchemaFileTest, VersionsOpenUpgradeAndRefusal) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("estacao.db"));
    // createDatabase returns an open handle. It is closed at once because the next steps work on
    // the file through their own raw connection and then hash it.
    closeConnection(createDatabase(path));
    // Row 7 is the one looked for after the upgrade, and the dropped turno table is one the
    // upgrade has to create again.
    rawExec(path, "INSERT INTO \"kapro.empresas_permitidas\" VALUES (7);"
                  // as the program left its files before it kept the version
                  "DROP TABLE \"kapro.versao_esquema\"; DROP TABLE \"kapro_pcp.turno\";"
                  "PRAGMA user_version = 12345;");
    // Taken after the raw changes, so the later comparison measures what the refused opening did
    // and nothing else. The variable is reused for a second baseline further down.
    QByteArray before = checksum(path);
    EXPECT_TRUE(openError([&] { openConnection(path); }).contains(QStringLiteral("kapro-db upgrade")));
    EXPECT_EQ(checksum(path), before);

    // The return value is the version the file had on entry, not the one it ends with. A station
    // file with no version table counts as 0, and a second call returns the current version
    // because it finds the file up to date.
    EXPECT_EQ(upgradeDatabase(path), 0);
    EXPECT_EQ(upgradeDatabase(path), server::schemaVersion()); // nothing left to do
    {
        // The block ends the fixture's life before the raw SQL below changes the file and its
        // checksum is taken again.
        DbFixture db(QStringLiteral("Data_Base"), path);
        EXPECT_EQ(db.count(QStringLiteral("kapro.empresas_permitidas")), 1);
        EXPECT_NO_THROW(db.count(QStringLiteral("kapro_pcp.turno")));
    }

    // The byte array from toUtf8() is a temporary that lives until the end of this full
    // expression, so the pointer stays valid during the call. Storing constData() in a variable
    // first would leave it dangling.
    rawExec(path, QStringLiteral("UPDATE \"kapro.versao_esquema\" SET versao = %1")
                      .arg(server::schemaVersion() + 1)
                      .toUtf8()
                      .constData());
    before = checksum(path);
    EXPECT_TRUE(openError([&] { openConnection(path); }).contains(QStringLiteral("mais nova")));
    // A version above the program's own is refused by the upgrade as well as by the opening, since
    // the steps only lead upwards.
    EXPECT_TRUE(openError([&] { upgradeDatabase(path); }).contains(QStringLiteral("mais nova")));

    const QString foreign = dir.filePath(QStringLiteral("agenda.db"));
    rawExec(foreign, "CREATE TABLE contato (nome TEXT); INSERT INTO contato VALUES ('Ana');");
    const QByteArray foreignBefore = checksum(foreign);
    // The three entry points must all recognise a database that is not the station's.
    // createDatabase is among them because the file already exists and holds somebody's rows,
    // which it must not build the schema over.
    for (const auto& open : std::initializer_list<std::function<void()>>{[&] { openConnection(foreign); },
                                                                         [&] { createDatabase(foreign); },
                                                                         [&] { upgradeDatabase(foreign); }})
        EXPECT_TRUE(openError(open).contains(QStringLiteral("não é um banco de dados da estação")));
    EXPECT_EQ(checksum(foreign), foreignBefore);
    // Compared with the baseline taken after the version was raised, so it covers both refused
    // calls on the newer file.
    EXPECT_EQ(checksum(path), before);
}

// The schema of a file: each table's columns (in any order: an upgrade adds a column last) and the
// text of each index, trigger and view, with runs of blanks as one.
QStringList schemaLines(const QString& path) {
    // A raw connection is used so that the listing does not depend on the version check of
    // openConnection.
    sqlite3* raw = nullptr;
    EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
    QStringList lines;
    {
        // One line per column, holding the table, name, type, not-null flag, default and key
        // position. The column's ordinal is left out, which is what makes the order irrelevant.
        // The ifnull calls matter because joining text with NULL gives NULL in SQLite: a column
        // without a default, or an automatic index, whose sql is NULL, would otherwise lose its
        // whole line.
        server::Statement q(
            raw, "SELECT m.name || ' ' || c.name || ' ' || c.type || ' ' || c.\"notnull\" || ' ' || "
                 "ifnull(c.dflt_value, '') || ' ' || c.pk "
                 "FROM sqlite_master m, pragma_table_xinfo(m.name) c WHERE m.type = 'table' "
                 "UNION ALL SELECT type || ' ' || name || ' ' || ifnull(sql, '') FROM sqlite_master "
                 "WHERE type <> 'table'");
        while (q.step())
            lines << q.text(0).simplified();
    }
    // The statement has gone out of scope by now. sqlite3_close answers SQLITE_BUSY and leaves the
    // connection open while a statement is still unfinalized.
    sqlite3_close(raw);
    // Neither SELECT has an ORDER BY, and an upgraded file creates its objects in another order
    // than a new one, so the lists can be compared only once sorted.
    lines.sort();
    return lines;
}

// What each version added, as the text that takes it away from a new file (versions 0 and 1: none).
const char* const kAddedByVersion[] = {
    nullptr,
    nullptr,
    // 2: the label outcome of each box
    "ALTER TABLE \"kapro_pcp.producao_automatica\" DROP COLUMN situacao_etiqueta;"
    "ALTER TABLE \"kapro_pcp.producao_automatica\" DROP COLUMN motivo_etiqueta;",
    // 3: the running totals
    "DROP TABLE \"kapro_pcp.total_item_producao\";"
    "DROP TABLE \"kapro_pcp.total_ordem_produto\";"
    "DROP INDEX \"kapro_pcp.ix_pre_etiqueta_ordem_separada\";"
    "DROP INDEX \"kapro_pcp.ix_pre_etiqueta_ordem_ultima\";"
    "DROP TRIGGER \"kapro_pcp.tg_total_item_producao_inclui\";"
    "DROP TRIGGER \"kapro_pcp.tg_total_item_producao_altera\";"
    "DROP TRIGGER \"kapro_pcp.tg_total_item_producao_exclui\";"
    "DROP TRIGGER \"kapro_pcp.tg_total_ordem_produto_inclui\";"
    "DROP TRIGGER \"kapro_pcp.tg_total_ordem_produto_altera\";"
    "DROP TRIGGER \"kapro_pcp.tg_total_ordem_produto_exclui\";",
    // 4: one success row per pre-label
    "DROP INDEX \"kapro_pcp.ux_producao_automatica_sucesso\";",
    // 5: the day's separated pre-labels
    "DROP INDEX \"kapro_pcp.ix_pre_etiqueta_dia_separada\";",
    // 6: the day's highest lot sequence
    "DROP INDEX \"kapro_pcp.ix_lote_separacao_dia_sequencia\";",
    // 7: the weighing record
    "DROP TABLE \"kapro_pcp.registro_pesagem\";",
    // 8: the label outcome in the weighing record
    "ALTER TABLE \"kapro_pcp.registro_pesagem\" DROP COLUMN numero_alibi_caixa;"
    "ALTER TABLE \"kapro_pcp.registro_pesagem\" DROP COLUMN situacao_etiqueta;"
    "ALTER TABLE \"kapro_pcp.registro_pesagem\" DROP COLUMN motivo_etiqueta;"
    "ALTER TABLE \"kapro_pcp.registro_pesagem\" DROP COLUMN valores_etiqueta;",
};

// A file of each earlier version, upgraded, has the schema of a new file.
TEST(SchemaFileTest, UpgradeFromEachVersionGivesTheSchemaOfANewFile) {
    // The array is indexed by version from 0 up to the current one, so version 8 needs nine
    // entries. Raising the schema version without adding its undo text stops here, before the loop
    // below could read past the end.
    ASSERT_EQ(server::schemaVersion() + 1, static_cast<int>(std::size(kAddedByVersion)));
    QTemporaryDir dir;
    const QString fresh = dir.filePath(QStringLiteral("novo.db"));
    closeConnection(createDatabase(fresh));
    const QStringList expected = schemaLines(fresh);
    // Version 0, a file without the version table, is left to the test of opening and refusal
    // above. The current version needs no upgrade.
    for (int from = 1; from < server::schemaVersion(); ++from) {
        const QString path = dir.filePath(QStringLiteral("v%1.db").arg(from));
        closeConnection(createDatabase(path));
        QString back;
        // The undo texts run from the newest version down. Version 8 drops columns of
        // registro_pesagem and version 7 drops that table, so the opposite order would fail on a
        // table already gone. For from = 6 the loop joins 8 and then 7; it stops above from, which
        // is at least 1, so the two null entries are not used.
        for (int version = server::schemaVersion(); version > from; --version)
            back += QLatin1String(kAddedByVersion[version]);
        // The version row is changed last, in the same text. Without it the upgrade would take the
        // file for a current one and skip the steps under test.
        rawExec(path, (back + QStringLiteral("UPDATE \"kapro.versao_esquema\" SET versao = %1").arg(from))
                          .toUtf8()
                          .constData());
        EXPECT_EQ(upgradeDatabase(path), from);
        EXPECT_EQ(schemaLines(path), expected) << "from version " << from;
    }
}

// A file of the version before the label outcome of each box (the step that adds it is the last one)
// gets the two nullable columns, and its production-log rows keep what they had.
TEST(SchemaFileTest, TheFileBeforeTheLabelOutcomeGetsItsColumns) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("v1.db"));
    closeConnection(createDatabase(path));
    // Just the two columns and the version number go back. The totals, indexes and weighing record
    // of later versions stay in the file, so the later steps have to accept objects that already
    // exist.
    rawExec(path, "ALTER TABLE \"kapro_pcp.producao_automatica\" DROP COLUMN situacao_etiqueta;"
                  "ALTER TABLE \"kapro_pcp.producao_automatica\" DROP COLUMN motivo_etiqueta;"
                  "INSERT INTO \"kapro_pcp.producao_automatica\" (id_producao_automatica, mensagem_erro) "
                  "VALUES (1, 'Gerado Lote Entrada');"
                  "UPDATE \"kapro.versao_esquema\" SET versao = 1;"); // the version before the outcome
    EXPECT_EQ(upgradeDatabase(path), 1);
    DbFixture db(QStringLiteral("Data_Base"), path);
    // An old row has no known label outcome, so the added column must read as NULL and not as some
    // default that looks like a result.
    EXPECT_TRUE(
        db.scalar(QStringLiteral("select situacao_etiqueta from kapro_pcp.producao_automatica")).isNull());
    EXPECT_EQ(db.scalar(QStringLiteral("select mensagem_erro from kapro_pcp.producao_automatica")).toString(),
              QStringLiteral("Gerado Lote Entrada"));
}

// A file of the version before the rule "one success row per pre-label" takes it when its rows keep
// it; a file where a pre-label has two success rows is refused with the problem named, and stays
// exactly as it was.
TEST(SchemaFileTest, OneSuccessRowPerPreLabelOrTheUpgradeStops) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("v3.db"));
    closeConnection(createDatabase(path));
    // The index is dropped first, as it would reject row 2. Pre-label 7 has two success rows and
    // breaks the rule; pre-label 8 has two equal error rows, which the rule allows, so they must
    // not be what stops the upgrade.
    rawExec(path, "DROP INDEX \"kapro_pcp.ux_producao_automatica_sucesso\";"
                  "INSERT INTO \"kapro_pcp.producao_automatica\" (id_producao_automatica, id_pre_etiqueta, "
                  "mensagem_erro) VALUES (1, 7, 'Gerado Lote Entrada'), (2, 7, 'Gerado Lote Entrada'), "
                  "(3, 8, 'ERROR_0005: x'), (4, 8, 'ERROR_0005: x');"
                  "UPDATE \"kapro.versao_esquema\" SET versao = 3;");
    const QByteArray before = checksum(path);
    const QString refused = openError([&] { upgradeDatabase(path); });
    EXPECT_TRUE(refused.contains(QStringLiteral("mais de uma linha 'Gerado Lote Entrada'")))
        << refused.toStdString();
    // Equal bytes mean that the version number and any work done before the duplicate was found
    // were left out of the file too.
    EXPECT_EQ(checksum(path), before);

    rawExec(path, "DELETE FROM \"kapro_pcp.producao_automatica\" WHERE id_producao_automatica = 2;");
    // Deleting row 2 leaves one success row for pre-label 7 and both error rows of 8. The result
    // is still 3, which confirms that the refused attempt did not move the version on.
    EXPECT_EQ(upgradeDatabase(path), 3);
    DbFixture db(QStringLiteral("Data_Base"), path);
    // Row 1 already holds the success of pre-label 7, so a new id does not help: the insert fails
    // on the index the upgrade has just created.
    EXPECT_THROW(
        db.exec(QStringLiteral("insert into kapro_pcp.producao_automatica (id_producao_automatica, "
                               "id_pre_etiqueta, mensagem_erro) values (5, 7, 'Gerado Lote Entrada')")),
        DatabaseError);
}

// On both back ends: a second success row of a pre-label is refused as a unique violation (the
// reading tells it apart by its SQLSTATE); error rows of a pre-label repeat freely.
TEST_F(SchemaTest, SecondSuccessRowOfAPreLabelIsAUniqueViolation) {
    const QString insert = QStringLiteral(
        "insert into kapro_pcp.producao_automatica (id_producao_automatica, id_pre_etiqueta, mensagem_erro) "
        "values (:id, 7, :m)");
    // Rows 1 to 3 are accepted: one success and two identical errors for the same pre-label. Row 4
    // differs from row 1 only in its id, so the refusal can come only from the rule on success
    // rows.
    db.exec(insert, {{"id", 1}, {"m", "Gerado Lote Entrada"}});
    db.exec(insert, {{"id", 2}, {"m", "ERROR_0005: x"}});
    db.exec(insert, {{"id", 3}, {"m", "ERROR_0005: x"}});
    QString state;
    try {
        db.exec(insert, {{"id", 4}, {"m", "Gerado Lote Entrada"}});
    } catch (const DatabaseError& e) {
        state = e.sqlState();
    }
    // 23505 is the standard code for a unique violation. SQLite reports no SQLSTATE, so on a file
    // the database layer has to supply it. If the insert were accepted, state would still be empty
    // and this check would fail.
    EXPECT_EQ(state, QStringLiteral("23505"));
    EXPECT_EQ(db.count(QStringLiteral("kapro_pcp.producao_automatica")), 3);
}

// The server's twin of the step: refused with the duplicated pre-labels named and nothing created;
// run again once they are settled, it creates the rule.
TEST_F(SchemaTest, ServerStepRefusesDuplicatedSuccessRows) {
    if (!onServer())
        GTEST_SKIP() << "the server's upgrade step";
    // Pre-label 7 has two success rows and pre-label 8 has one, so a correct message lists 7
    // alone.
    onDatabase(db.name(),
               QStringLiteral("DROP INDEX kapro_pcp.ux_producao_automatica_sucesso; "
                              "INSERT INTO kapro_pcp.producao_automatica (id_producao_automatica, "
                              "id_pre_etiqueta, mensagem_erro) VALUES (1, 7, 'Gerado Lote Entrada'), "
                              "(2, 7, 'Gerado Lote Entrada'), (3, 8, 'Gerado Lote Entrada')"));
    const QString step = resourceText(QStringLiteral(":/server/pg/upgrade_sucesso_unico.sql"));
    const QString refused = openError([&] { onDatabase(db.name(), step); });
    // The semicolon right after the 7 is part of the check: a list that went on to pre-label 8
    // would not match.
    EXPECT_TRUE(refused.contains(QStringLiteral("mais de uma linha 'Gerado Lote Entrada'")) &&
                refused.contains(QStringLiteral("producao_automatica: 7;")))
        << refused.toStdString();
    const QString rule =
        QStringLiteral("select count(*) from pg_indexes where indexname = 'ux_producao_automatica_sucesso'");
    // The catalogue is asked as well as the message, because a step could report the duplicates
    // and still leave an index behind.
    EXPECT_EQ(db.scalar(rule).toInt(), 0);

    onDatabase(db.name(),
               QStringLiteral("DELETE FROM kapro_pcp.producao_automatica WHERE id_producao_automatica = 2"));
    EXPECT_NO_THROW(onDatabase(db.name(), step));
    EXPECT_EQ(db.scalar(rule).toInt(), 1);
}

TEST(SchemaFileTest, ReopenedFileKeepsRowsAndSequences) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plant.db"));
    // The queries below are given no connection of their own. They work through the handle this
    // object has adopted, which is swapped halfway through the test.
    TDatabase database(QStringLiteral("Data_Base"));
    // A new query object is made for each call, so the call after the reopening carries nothing
    // over from the first handle.
    const auto next = [] {
        TQuery q;
        q.setSql(QStringLiteral("select kapro_pcp.sq_lote_entrada.nextval id from dual"));
        q.open();
        return q.fieldByName(QStringLiteral("ID")).asLargeInt();
    };
    DbHandle h = createDatabase(path);
    database.adoptHandle(h);
    const auto first = next();
    TQuery ins;
    ins.setSql(QStringLiteral("insert into kapro.empresas_permitidas (codigo_empresa) values (7)"));
    ins.execSql();
    // The handle is taken back from the database object before it is closed, so that the object is
    // not left holding a closed connection. The same order is kept at the end of the test.
    database.releaseHandle();
    closeConnection(h);

    h = openConnection(path);
    database.adoptHandle(h);
    // A counter held in memory would start again with the new handle. A larger value shows that
    // the sequence's position is stored in the file.
    EXPECT_GT(next(), first);
    TQuery q;
    q.setSql(QStringLiteral("select codigo_empresa from kapro.empresas_permitidas"));
    q.open();
    EXPECT_EQ(q.recordCount(), 1);
    database.releaseHandle();
    closeConnection(h);
}

// The statements that run for every box find their rows through an index, not a scan.
TEST_F(SchemaTest, ProductionStatementsUseIndexes) {
    if (test::onServer())
        GTEST_SKIP() << "the embedded file's query plans";
    // The plans are asked of SQLite directly, below the layer that translates statements, which is
    // why the table names are written in the file's own quoted form.
    const auto conn = db::sqliteConnectionFor(db.handle());
    const struct {
        const char* sql;
        // A piece of the plan's text to look for. The entry that starts with COVERING INDEX also
        // demands that the sum be answered from the index without reading the table, and autoindex
        // stands for an index SQLite makes itself for a key or unique constraint. The query on
        // trunc(data_criacao) can use an index only if that index is built on the same expression.
        const char* index;
    } cases[] = {
        {"SELECT id_lote_entrada FROM \"kapro_pcp.producao_automatica\" WHERE id_pre_etiqueta = 5 "
         "AND id_lote_entrada IS NOT NULL",
         "ix_producao_automatica_pre_criacao"},
        {"SELECT * FROM \"kapro_pcp.producao_automatica\" pa WHERE pa.id_pre_etiqueta IS NULL "
         "AND pa.data_criacao >= 46000 AND pa.data_criacao < 46001",
         "ix_producao_automatica_pre_criacao"},
        {"SELECT * FROM \"kapro_pcp.producao_automatica\" pa WHERE trunc(pa.data_criacao) = 46000",
         "ix_producao_automatica_dia"},
        {"SELECT sum(peso) FROM \"kapro_pcp.lote_entrada\" WHERE id_item_tabela_pcp = 1000 AND producao = 1",
         "ix_lote_entrada_item"},
        {"SELECT sum(pe.peso_liquido) FROM \"kapro_pcp.pre_etiqueta\" pe WHERE pe.id_tabela_pcp = 102 "
         "AND pe.sequencial_produto = 3 AND pe.id_lote_separacao IS NOT NULL",
         "COVERING INDEX kapro_pcp.ix_pre_etiqueta_ordem_separada"},
        {"SELECT 1 FROM \"kapro_pcp.pre_etiqueta\" u WHERE u.id_tabela_pcp = 102 AND u.sequencial_produto = "
         "3 "
         "AND u.ultima_etiqueta_lote = 1",
         "ix_pre_etiqueta_ordem_ultima"},
        {"SELECT count(*) FROM \"kapro_pcp.pre_etiqueta\" WHERE id_lote_separacao = 3 AND amostra = 'S'",
         "ix_pre_etiqueta_lote"},
        {"SELECT max(id_lote_separacao) FROM \"kapro_pcp.lote_separacao\" WHERE data_lote = 46000 "
         "AND sequencial_produto = 1",
         "ix_lote_separacao_data"},
        {"SELECT max(l.sequencia_lote) FROM \"kapro_pcp.lote_separacao\" l WHERE l.data_lote = 46000",
         "ix_lote_separacao_dia_sequencia"},
        {"SELECT * FROM \"kapro_pcp.parametro_balanca\" WHERE estacao = 'X' AND codigo_empresa = 1",
         "autoindex"},
        {"SELECT * FROM \"kapro_pcp.item_tabela_pcp\" WHERE id_tabela_pcp = 100", "ix_item_tabela_pcp_ordem"},
    };
    for (const auto& c : cases) {
        // EXPLAIN QUERY PLAN describes the statement without running it, so the tables need no
        // rows. Its fourth column, number 3, holds the readable detail, and a plan can have
        // several rows, which are joined before the search.
        server::Statement plan(conn->db(), (QByteArray("EXPLAIN QUERY PLAN ") + c.sql).constData());
        QString detail;
        while (plan.step())
            detail += plan.text(3) + QLatin1Char('\n');
        EXPECT_TRUE(detail.contains(QLatin1String(c.index))) << c.sql << "\n" << detail.toStdString();
    }
}

} // namespace
} // namespace kapro::test
