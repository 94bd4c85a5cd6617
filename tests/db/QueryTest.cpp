/*
 * Exercises the query layer on a live database: how a text and its parameters become a statement,
 * how rows and fields come back, and what transactions, sequences, threads and handles do around
 * them. Most tests share one small table, created in a fresh database for each test, and reach it
 * through queries that name no database and so use "Data_Base". Tests that adopt a handle of their
 * own give it back with releaseHandle before closing it, because an adopted connection does not
 * belong to the component. Where the back ends differ in a type, a setting or a way to provoke a
 * failure, the test asks test::onServer().
 */
#include "QueryFixture.h"
#include "db/ParameterNames.h"
#include "db/PgConnection.h"
#include "db/SqliteConnection.h"

#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <optional>
#include <sqlite3.h>
#include <thread>

namespace kapro::testing {
namespace {

// Adds the table the tests write to. It starts out empty for each test, so expected counts refer
// to rows the test itself inserted.
class QueryTest : public DbTest {
protected:
    // Runs after the base constructor, which has already adopted the open handle; without that
    // exec would find no connection. The type of obs differs by back end, but the column has to
    // read as a memo on both.
    QueryTest() {
        // The server has no CLOB: its long bytes are bytea.
        exec(QStringLiteral(
                 "create table kapro_pcp.caixa (id integer, peso real, nome text, data date, obs %1)")
                 .arg(test::onServer() ? QStringLiteral("bytea") : QStringLiteral("clob")));
    }
    // Leaves data and obs NULL. The parameters are asked for in a different case than the text
    // writes them, so each use also checks that names ignore case. An empty nome is stored as
    // NULL.
    void insert(int id, double peso, const QString& nome) {
        TQuery q;
        q.setSql(QStringLiteral("insert into KAPRO_PCP.CAIXA (id, peso, nome) values (:id, :peso, :nome)"));
        q.paramByName(QStringLiteral("ID")).setAsInteger(id);
        q.paramByName(QStringLiteral("peso")).setAsFloat(peso);
        q.paramByName(QStringLiteral("Nome")).setAsString(nome);
        q.execSql();
    }
    // Counts what the calling session sees, so inside a transaction its own uncommitted rows are
    // included.
    int count() { return scalar(QStringLiteral("select count(*) from kapro_pcp.caixa")).toInt(); }
};

TEST_F(QueryTest, TypedParametersAndFieldsByName) {
    TQuery ins;
    ins.setSql(QStringLiteral(
        "insert into KAPRO_PCP.CAIXA (id, peso, nome, data, obs) values (:id, :peso, :nome, :data, :obs)"));
    ins.paramByName(QStringLiteral("ID")).setAsInteger(7);
    ins.paramByName(QStringLiteral("peso")).setAsFloat(12.5);
    ins.paramByName(QStringLiteral("nome")).setAsString(QStringLiteral("Caixa á"));
    // Dates travel as a day number whose fraction is the time: .5 is noon. The value is exact in
    // binary, so it can be compared after the round trip without a tolerance.
    ins.paramByName(QStringLiteral("data")).setAsDateTime(46000.5);
    ins.paramByName(QStringLiteral("obs")).setAsString(QStringLiteral("longo"));
    ins.execSql();
    EXPECT_EQ(ins.rowsAffected(), 1);

    TQuery q;
    // The last column is an expression, not a column of the table, so no declared type stands
    // behind it; it still has to come back as a Float field.
    q.setSql(
        QStringLiteral("select id, peso, nome, data \"Data\", obs, peso * 2 dobro from kapro_pcp.caixa"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    // The text says id in lower case: an unquoted name is reported in upper case, as Oracle does.
    EXPECT_EQ(q.field(0).fieldName(), QStringLiteral("ID"));
    EXPECT_EQ(q.field(3).fieldName(), QStringLiteral("Data")); // quoted alias keeps its case
    EXPECT_EQ(q.fieldByName(QStringLiteral("id")).asInteger(), 7);
    EXPECT_EQ(q.fieldByName(QStringLiteral("id")).dataType(), FieldKind::Integer);
    EXPECT_EQ(q.fieldByName(QStringLiteral("PESO")).dataType(), FieldKind::Float);
    EXPECT_EQ(q.fieldByName(QStringLiteral("Nome")).dataType(), FieldKind::Text);
    EXPECT_EQ(q.fieldByName(QStringLiteral("data")).dataType(), FieldKind::DateTime);
    EXPECT_EQ(q.fieldByName(QStringLiteral("OBS")).dataType(), FieldKind::Memo);
    EXPECT_EQ(q.fieldByName(QStringLiteral("dobro")).dataType(), FieldKind::Float);
    EXPECT_DOUBLE_EQ(q.fieldByName(QStringLiteral("PESO")).asFloat(), 12.5);
    EXPECT_EQ(q.fieldByName(QStringLiteral("NOME")).asString(), QStringLiteral("Caixa á"));
    EXPECT_DOUBLE_EQ(q.fieldByName(QStringLiteral("data")).asDateTime(), 46000.5);
    // The two lookups differ for a name that is not there: findField answers with a null pointer,
    // while fieldByName throws and so can return a reference.
    EXPECT_EQ(q.findField(QStringLiteral("nada")), nullptr);
    EXPECT_THROW(q.fieldByName(QStringLiteral("nada")), DatabaseError);
}

TEST_F(QueryTest, RowsAreFetchedAndWalked) {
    for (int i = 1; i <= 3; ++i)
        insert(i, i * 1.5, QStringLiteral("c%1").arg(i));
    TQuery q;
    q.setSql(QStringLiteral("select id from kapro_pcp.caixa where id >= :min order by id desc"));
    q.paramByName(QStringLiteral("MIN")).setAsInteger(2);
    q.open();
    EXPECT_EQ(q.recordCount(), 2);
    QList<int> ids;
    // Once next() has passed the last row, eof() ends the loop; the query stays open, which is why
    // a field can still be asked for below.
    for (q.first(); !q.eof(); q.next())
        ids << q.fieldByName(QStringLiteral("ID")).asInteger();
    EXPECT_EQ(ids, (QList<int>{3, 2}));
    EXPECT_TRUE(q.fieldByName(QStringLiteral("ID")).isNull()); // past the end
}

TEST_F(QueryTest, ANameUsedTwiceTakesOneValue) {
    insert(1, 2.0, QStringLiteral("a"));
    insert(2, 3.0, QStringLiteral("b"));
    TQuery q;
    // Four spellings of one name make one parameter. With 0 the first condition holds for both
    // rows, giving 2; with 2 it is left to the id, which matches one row.
    q.setSql(
        QStringLiteral("select count(*) n from kapro_pcp.caixa where (:id = 0 or id = :ID) and :Id = :id"));
    EXPECT_EQ(q.paramCount(), 1);
    q.paramByName(QStringLiteral("id")).setAsInteger(0);
    q.open();
    EXPECT_EQ(q.fieldByName(QStringLiteral("N")).asInteger(), 2);
    // The value changes while the query is open: opening again has to run the statement anew with
    // it, not keep the earlier rows.
    q.paramByName(QStringLiteral("id")).setAsInteger(2);
    q.open();
    EXPECT_EQ(q.fieldByName(QStringLiteral("N")).asInteger(), 1);
    EXPECT_THROW(q.paramByName(QStringLiteral("outro")), DatabaseError);
}

TEST_F(QueryTest, EmptyTextIsNullAsLiteralAndAsParameter) {
    // A null QString, an empty one and the literal '' below have to end up alike, as NULL, so
    // three rows are counted.
    insert(1, 1.0, QString());
    insert(2, 1.0, QStringLiteral(""));
    exec(QStringLiteral("insert into kapro_pcp.caixa (id, nome) values (3, '')"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from kapro_pcp.caixa where nome is null")).toInt(), 3);
    TQuery q;
    // The same NULL is seen two ways: nvl replaces it, while || passes over it and leaves 'x'. By
    // PostgreSQL's own rule the whole concatenation would be NULL.
    q.setSql(QStringLiteral("select nvl(:p, 'nulo') r, :p || 'x' c from dual"));
    q.paramByName(QStringLiteral("p")).setAsString(QString());
    q.open();
    EXPECT_EQ(q.fieldByName(QStringLiteral("R")).asString(), QStringLiteral("nulo"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("C")).asString(), QStringLiteral("x"));
    q.paramByName(QStringLiteral("p")).setNull();
    q.open();
    EXPECT_EQ(q.fieldByName(QStringLiteral("R")).asString(), QStringLiteral("nulo"));
}

TEST_F(QueryTest, UnsetParameterIsAnError) {
    TQuery q;
    q.setSql(QStringLiteral("select :x from dual"));
    // A parameter nobody set is an error, not a silent NULL. Whoever means NULL has to say so with
    // setNull or an empty text.
    EXPECT_THROW(q.open(), DatabaseError);
}

// A text edited line by line: names still in it keep their values (and their objects), new names
// start unset, and a new text starts over.
TEST_F(QueryTest, ParametersFollowTheTextAsItIsEdited) {
    TQuery q;
    q.setSql(QStringLiteral("select :a n from dual"));
    // The address is kept to show that adding a line does not replace or move the parameter
    // object; code may hold such a reference while it goes on building the text.
    TParam* a = &q.paramByName(QStringLiteral("A"));
    a->setAsInteger(1);
    q.addSql(QStringLiteral("union all select :b from dual"));
    // Counting through a const reference must already include :b, although nothing has asked for
    // the parameters since the line was added.
    const TQuery& seen = q;
    EXPECT_EQ(seen.paramCount(), 2);
    EXPECT_EQ(&q.paramByName(QStringLiteral("a")), a);
    EXPECT_THROW(q.open(), DatabaseError); // :b has no value yet
    q.paramByName(QStringLiteral("b")).setAsInteger(2);
    q.open();
    EXPECT_EQ(q.recordCount(), 2);
    // The same text as at the start, but given whole: the 1 set for :a earlier must not survive,
    // so opening fails for want of a value.
    q.setSql(QStringLiteral("select :a n from dual"));
    EXPECT_THROW(q.open(), DatabaseError);
}

// One store of parameter names serves every thread; texts that differ only in a quoted or commented
// ":name" keep their own names, also after the store filled up and started over.
TEST(ParameterNames, SharedByThreadsAndBounded) {
    // Names are expected in upper case, once each and in order of appearance. The second and third
    // texts hide a ":name" in a quoted text and in a comment, where it is no parameter.
    const std::vector<std::pair<QString, QStringList>> cases{
        {QStringLiteral("select :a, :B from dual where x = :a"), {QStringLiteral("A"), QStringLiteral("B")}},
        {QStringLiteral("select :a, ':b' from dual"), {QStringLiteral("A")}},
        {QStringLiteral("select :a, :b from dual -- :c"), {QStringLiteral("A"), QStringLiteral("B")}},
    };
    // The threads count mismatches here and the test checks the total after joining them; the
    // counter is atomic because all four add to it.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Each thread alone asks for more distinct texts than the limit, so the store has to
            // start over while the others are reading from it.
            for (std::size_t i = 0; i < sql::kParameterNamesLimit + 100; ++i) {
                // The fixed texts are asked for in every round, so they are looked up both when
                // the store knows them and after it has dropped them.
                for (const auto& [text, names] : cases)
                    wrong += sql::cachedParameterNames(text) != names;
                // The thread number keeps these texts different between threads, so each one is a
                // new entry.
                const QString once = QStringLiteral("P%1_%2").arg(t).arg(i);
                wrong += sql::cachedParameterNames(QStringLiteral("select :") + once) != QStringList{once};
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_LE(sql::cachedParameterTexts(), sql::kParameterNamesLimit);
}

TEST_F(QueryTest, RepeatedColumnNamesAreNumbered) {
    TQuery q;
    q.setSql(QStringLiteral("select 'a' X1, 'b' X1, 'c' x1, 'd' X2 from dual"));
    q.open();
    QStringList names;
    for (int i = 0; i < q.fieldCount(); ++i)
        names << q.field(i).fieldName();
    // The first X1 keeps its name and later ones get _1 and _2. Names are compared after the
    // change to upper case, so x1 counts as a repeat.
    EXPECT_EQ(names, (QStringList{QStringLiteral("X1"), QStringLiteral("X1_1"), QStringLiteral("X1_2"),
                                  QStringLiteral("X2")}));
}

TEST_F(QueryTest, BlocksRunEveryStepInOrder) {
    insert(1, 1.0, QStringLiteral("a"));
    TQuery q;
    // The DELETE has no FROM, which Oracle allows. Both steps share the one :id: row 1 goes and 1
    // + 10 = 11 is written, so 11 is the single id left.
    q.setSql(QStringLiteral("BEGIN\n  DELETE KAPRO_PCP.CAIXA WHERE ID = :id;\n  insert into kapro_pcp.caixa "
                            "(id) values (:id + 10);\nEND;"));
    q.paramByName(QStringLiteral("id")).setAsInteger(1);
    q.execSql();
    EXPECT_EQ(scalar(QStringLiteral("select id from kapro_pcp.caixa")).toInt(), 11);
}

TEST_F(QueryTest, AFailingBlockLeavesNothingHalfWritten) {
    insert(1, 1.0, QStringLiteral("a"));
    TQuery q;
    // The DELETE succeeds before the second step fails. The one row counted afterwards shows that
    // the block was undone as a whole, though no Transaction was opened around it.
    q.setSql(QStringLiteral(
        "BEGIN DELETE KAPRO_PCP.CAIXA; insert into kapro_pcp.caixa (id) values (to_number('x')); END;"));
    EXPECT_THROW(q.execSql(), DatabaseError);
    EXPECT_EQ(count(), 1);
}

// Oracle undoes a failed statement only, whether it fails when read (an unknown column) or when run.
TEST_F(QueryTest, AFailedStatementInsideATransactionLeavesTheRestOfIt) {
    {
        Transaction t;
        insert(1, 1.0, QStringLiteral("a"));
        EXPECT_THROW(scalar(QStringLiteral("select nada from kapro_pcp.caixa")), DatabaseError);
        EXPECT_THROW(scalar(QStringLiteral("select to_number('x') from dual")), DatabaseError);
        // This write is the point of the test. PostgreSQL by itself refuses further statements in
        // a transaction after an error, so each failure above has to be undone on its own for row
        // 2 to get in.
        insert(2, 1.0, QStringLiteral("b"));
        t.commit();
    }
    EXPECT_EQ(count(), 2);
}

// A statement sent with the next one (on the server, in its round trip) has run before that one reads,
// runs at the commit when no statement follows, fails in the next statement without spoiling the
// transaction, and is undone unsent by a rollback.
TEST_F(QueryTest, AStatementSentWithTheNextOneKeepsItsPlaceInTheTransaction) {
    TQuery q;
    // The id goes in as text and is converted by the database, so a bad value such as "x" fails
    // when the statement runs and not when the parameter is set.
    q.setSql(QStringLiteral("insert into KAPRO_PCP.CAIXA (id, peso, nome) values (to_number(:id), 1, 'x')"));
    const auto comOProximo = [&](const char* id) {
        q.paramByName(QStringLiteral("ID")).setAsString(QLatin1String(id));
        q.execSqlWithNext();
    };
    {
        Transaction t;
        q.paramByName(QStringLiteral("ID")).setAsString(QStringLiteral("1"));
        q.execSql(); // prepared: the next ones may wait for company
        comOProximo("2");
        // The count is the statement that follows, and it has to see row 2 already: rows 1 and 2
        // make 2.
        EXPECT_EQ(count(), 2);
        // Nothing but the commit comes after this one; had it been left waiting, the count below
        // would be 2 and not 3.
        comOProximo("3");
        t.commit();
    }
    EXPECT_EQ(count(), 3);
    {
        Transaction t;
        // Both calls stand inside the check because the error may come from either, depending on
        // whether the first statement runs at once or waits for the count.
        EXPECT_THROW(
            {
                comOProximo("x"); // no number
                count();
            },
            DatabaseError);
        insert(4, 1.0, QStringLiteral("d"));
        t.commit();
    }
    EXPECT_EQ(count(), 4);
    {
        // No commit here: the destructor rolls back, and row 5 has to be missing whether or not it
        // had been sent.
        Transaction t;
        comOProximo("5");
    }
    EXPECT_EQ(count(), 4);
}

// Queries opened together read as each would alone, outside a transaction and inside one, the first
// time (each prepared alone on a server) and after (one round trip): one that fails is left closed with
// those after it, without a word, and those before keep their rows; opened alone it raises its error,
// and the transaction goes on. A statement that went with them and fails is raised.
TEST_F(QueryTest, QueriesOpenedTogetherReadAsEachAlone) {
    insert(1, 1.0, QStringLiteral("a"));
    insert(2, 2.0, QStringLiteral("b"));
    for (const bool emTransacao : {false, true}) {
        SCOPED_TRACE(emTransacao);
        // The optional lets one body run with and without a transaction. It is destroyed at the
        // end of the round without a commit, so what that round wrote is undone.
        std::optional<Transaction> t;
        if (emTransacao)
            t.emplace();
        for (int vez = 1; vez <= 2; ++vez) {
            // The queries are new objects in each pass, so anything the second pass reuses has to
            // be kept outside them.
            TQuery total, nome, falha, depois;
            total.setSql(QStringLiteral("select count(*) from kapro_pcp.caixa"));
            nome.setSql(QStringLiteral("select nome from kapro_pcp.caixa where id = :id"));
            nome.paramByName(QStringLiteral("id")).setAsInteger(2);
            TQuery::openTogether({&total, &nome});
            EXPECT_EQ(total.field(0).asInteger(), 2);
            EXPECT_EQ(nome.field(0).asString(), QStringLiteral("b"));

            falha.setSql(QStringLiteral("select to_number('x') from dual"));
            depois.setSql(QStringLiteral("select peso from kapro_pcp.caixa where id = 1"));
            // total is still open from the call before and is read again; the failing query stands
            // in the middle to show both what happens before it and what happens after it.
            TQuery::openTogether({&total, &falha, &depois});
            EXPECT_TRUE(total.active());
            EXPECT_FALSE(falha.active());
            EXPECT_FALSE(depois.active());
            // openTogether kept quiet about the failure, so a caller learns of it here. A query
            // left closed must therefore be opened this way before its fields are read.
            EXPECT_THROW(falha.openIfClosed(), DatabaseError);
            depois.openIfClosed();
            EXPECT_DOUBLE_EQ(depois.field(0).asFloat(), 1.0);
        }
        // Just the round with a transaction writes a row: it shows the transaction still usable
        // after two failed queries. Row 3 goes with the rollback, hence the 2 after the loop.
        if (t) {
            insert(3, 3.0, QStringLiteral("c"));
            EXPECT_EQ(count(), 3);
        }
    }
    EXPECT_EQ(count(), 2);
    {
        Transaction t;
        TQuery escrita;
        escrita.setSql(
            QStringLiteral("insert into KAPRO_PCP.CAIXA (id, peso, nome) values (to_number(:id), 1, 'x')"));
        escrita.paramByName(QStringLiteral("ID")).setAsString(QStringLiteral("9"));
        escrita.execSql(); // prepared: the next one may wait for company
        TQuery total;
        total.setSql(QStringLiteral("select count(*) from kapro_pcp.caixa"));
        // A waiting write is different from a failed query of the group: no later open would
        // report it, so its error has to be thrown at once, and total stays closed.
        EXPECT_THROW(
            {
                escrita.paramByName(QStringLiteral("ID")).setAsString(QStringLiteral("x"));
                escrita.execSqlWithNext();
                TQuery::openTogether({&total});
            },
            DatabaseError);
        EXPECT_FALSE(total.active());
    }
}

// A transaction whose commit does not wait for the disk commits all the same; the setting is its own
// (the next transaction's commit waits again). On the embedded file only a file in write-ahead-log
// mode commits without waiting.
TEST_F(QueryTest, ACommitThatDoesNotWaitIsACommitOfItsOwnTransactionOnly) {
    // Declared before the database component, so the directory and the file in it are removed
    // after the component is gone.
    QTemporaryDir dir;
    const bool servidor = test::onServer();
    TDatabase arquivo(QStringLiteral("Arquivo"));
    // The embedded case needs a file of its own, with its own copy of the table, under a database
    // name other than "Data_Base", which the fixture holds.
    if (!servidor) {
        const QString path = dir.filePath(QStringLiteral("espera.db"));
        closeConnection(createDatabase(path));
        arquivo.adoptHandle(openConnection(path));
        TQuery tabela(arquivo.databaseName());
        tabela.setSql(QStringLiteral("create table kapro_pcp.caixa (id integer, peso real, nome text)"));
        tabela.execSql();
    }
    const QString nome = servidor ? QStringLiteral("Data_Base") : arquivo.databaseName();
    const DbHandle handle = servidor ? m_handle : arquivo.handle();
    // How the connection's next commit waits: the server's setting, the file's synchronous level.
    const auto espera = [&] {
        if (servidor)
            return db::pgConnectionFor(handle)->value(QStringLiteral("SHOW synchronous_commit"));
        sqlite3_stmt* st = nullptr;
        // The level is read straight from the SQLite connection, past the query layer, so asking
        // for it is no statement of the layer and does not disturb the transaction being looked
        // at.
        sqlite3_prepare_v2(db::sqliteConnectionFor(handle)->db(), "PRAGMA synchronous", -1, &st, nullptr);
        sqlite3_step(st);
        const QString nivel = QString::number(sqlite3_column_int(st, 0));
        sqlite3_finalize(st);
        return nivel;
    };
    const auto inserir = [&](int id) {
        TQuery q(nome);
        q.setSql(QStringLiteral("insert into kapro_pcp.caixa (id, peso, nome) values (:id, 1, 'x')"));
        q.paramByName(QStringLiteral("id")).setAsInteger(id);
        q.execSqlWithNext();
    };
    const auto caixas = [&] {
        TQuery q(nome);
        q.setSql(QStringLiteral("select count(*) from kapro_pcp.caixa"));
        q.open();
        return q.field(0).asInteger();
    };
    QString semEspera;
    // Called on the spot, so the value can be const and the first transaction is over before the
    // next one begins.
    const QString comEspera = [&] {
        Transaction t(nome);
        inserir(1);
        const QString nivel = espera();
        t.commit();
        return nivel;
    }();
    {
        Transaction t(nome, Transaction::Durability::Deferred);
        inserir(2);
        semEspera = espera();
        t.commit();
    }
    {
        Transaction t(nome);
        // Back to what the first transaction saw: the deferred setting must have ended with its
        // transaction and not stay on the connection.
        EXPECT_EQ(espera(), comEspera);
        inserir(3);
        t.commit();
    }
    // One row from each of the three transactions, so the commit that did not wait is a full
    // commit too.
    EXPECT_EQ(caixas(), 3);
    // The server's setting; on the file NORMAL (1): no sync at commit, where the file's own level syncs.
    EXPECT_EQ(semEspera, servidor ? QStringLiteral("off") : QStringLiteral("1"));
    // Compared on the file alone: what a server uses by default is its own configuration, which
    // could be off as well. The file's handle was adopted, so it is released and then closed by
    // hand.
    if (!servidor) {
        EXPECT_NE(semEspera, comEspera);
        const DbHandle h = arquivo.handle();
        arquivo.releaseHandle();
        closeConnection(h);
    }
}

TEST_F(QueryTest, DatabaseErrorsCarryTheDatabaseMessageWithoutValues) {
    TQuery q;
    // The unknown column makes the statement fail while a recognisable value is bound, so the
    // message can be searched for both: the column should be in it, the value should not.
    q.setSql(QStringLiteral("select nada from kapro_pcp.caixa where nome = :segredo"));
    q.paramByName(QStringLiteral("segredo")).setAsString(QStringLiteral("s3cr3t"));
    try {
        q.open();
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("nada")));
        EXPECT_FALSE(e.message().contains(QStringLiteral("s3cr3t")));
    }
    // A failed open leaves the query closed, not open without rows.
    EXPECT_FALSE(q.active());
}

TEST_F(QueryTest, SequencesIncrementAndCurrvalIsPerSession) {
    // The server is told the first value to give, the embedded table the last one given, so 42 on
    // one side and 41 on the other both make 42 the first NEXTVAL.
    exec(test::onServer()
             ? QStringLiteral("create sequence kapro.sq_teste start with 42")
             : QStringLiteral("insert into kapro_sequence (name, value) values ('kapro.sq_teste', 41)"));
    // CURRVAL has no value until this session has drawn one, even though the sequence itself
    // already exists.
    EXPECT_THROW(scalar(QStringLiteral("select kapro.sq_teste.currval from dual")), DatabaseError);
    EXPECT_EQ(scalar(QStringLiteral("select KAPRO.SQ_TESTE.NEXTVAL id from dual")).toInt(), 42);
    EXPECT_EQ(scalar(QStringLiteral("select kapro.sq_teste.nextval id from dual")).toInt(), 43);
    EXPECT_EQ(scalar(QStringLiteral("select kapro.sq_teste.currval from dual")).toInt(), 43);
}

// Sequences stand outside transactions: whatever undoes the work that drew a value, the value stays
// spent (and CURRVAL still shows it).
TEST_F(QueryTest, AValueDrawnInWorkThatRollsBackIsNeverDrawnAgain) {
    const auto next = [this] {
        return scalar(QStringLiteral("select kapro_pcp.sq_lote_entrada.nextval from dual")).toInt();
    };
    const auto current = [this] {
        return scalar(QStringLiteral("select kapro_pcp.sq_lote_entrada.currval from dual")).toInt();
    };
    // The first insert draws a value and succeeds, then the second fails on to_number('x') and
    // takes the first row with it. The value drawn must not be given back.
    const auto failingBlock = [this] {
        TQuery q;
        q.setSql(QStringLiteral(
            "BEGIN insert into kapro_pcp.caixa (id) values (kapro_pcp.sq_lote_entrada.nextval); "
            "insert into kapro_pcp.caixa (id) values (to_number('x')); END;"));
        EXPECT_THROW(q.execSql(), DatabaseError);
    };
    const struct {
        const char* what;
        std::function<void()> work;
    } cases[] = {
        {"transaction rolled back",
         [&] {
             Transaction t;
             next();
         }},
        {"inner transaction rolled back, outer committed",
         [&] {
             // The inner transaction is undone while the outer one commits, so the value has to
             // survive a partial rollback as well as a complete one.
             Transaction outer;
             {
                 Transaction inner;
                 next();
             }
             outer.commit();
         }},
        {"failed block", failingBlock},
        {"failed block inside a transaction that commits",
         [&] {
             Transaction t;
             failingBlock();
             t.commit();
         }},
        {"failed block inside a transaction rolled back",
         [&] {
             Transaction t;
             failingBlock();
         }},
        {"failed statement",
         [&] {
             // The value is drawn in the very statement that fails: dummy holds no number, so
             // to_number raises the error.
             EXPECT_THROW(scalar(QStringLiteral(
                              "select kapro_pcp.sq_lote_entrada.nextval, to_number(dummy) from dual")),
                          DatabaseError);
         }},
    };
    for (const auto& c : cases) {
        c.work();
        // Read after the work was undone: if it drew 5, CURRVAL still says 5 and the next draw
        // must give 6. A value handed back would come out as 5 again.
        const int drawn = current();
        EXPECT_EQ(next(), drawn + 1) << c.what;
    }
    // The draws survived but none of the rows did, which confirms that each case really was
    // undone.
    EXPECT_EQ(count(), 0);
}

TEST_F(QueryTest, AFailedCommitRollsBackAndKeepsItsValuesSpent) {
    if (test::onServer())
        GTEST_SKIP() << "the failure is injected into the embedded file";
    // The failure is made on the SQLite connection itself, so the layer meets it as it would meet
    // a real one.
    sqlite3* raw = db::sqliteConnectionFor(m_handle)->db();
    int drawn = 0;
    {
        Transaction t;
        insert(1, 1.0, QStringLiteral("a"));
        drawn = scalar(QStringLiteral("select kapro_pcp.sq_lote_entrada.nextval from dual")).toInt();
        int failures = 1; // the transaction's commit fails, the ones after it succeed
        // SQLite turns a commit into a rollback when this hook returns something other than 0. The
        // counter starts at 1, so the first commit is refused and later ones pass, among them any
        // the layer needs to keep the drawn value.
        sqlite3_commit_hook(
            raw, [](void* left) { return (*static_cast<int*>(left))-- > 0 ? 1 : 0; }, &failures);
        EXPECT_THROW(t.commit(), DatabaseError);
        // Taken out before the block ends, because the hook holds the address of failures, a local
        // variable.
        sqlite3_commit_hook(raw, nullptr, nullptr);
    }
    EXPECT_TRUE(sqlite3_get_autocommit(raw)); // no transaction left open behind the failed commit
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select kapro_pcp.sq_lote_entrada.nextval from dual")).toInt(),
              drawn + 1);
}

// Two sessions on one file: each has its own CURRVAL, and a value one session drew and rolled back is
// not handed to the other.
TEST(Sequences, SessionsOnOneFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sequencias.db"));
    closeConnection(createDatabase(path));
    TDatabase a(QStringLiteral("Sessao_A")), b(QStringLiteral("Sessao_B"));
    // Two connections to the same file, so two sessions: the sequence is shared between them, the
    // last value drawn is not.
    a.adoptHandle(openConnection(path));
    b.adoptHandle(openConnection(path));
    const auto value = [](const QString& session, const char* op) {
        TQuery q(session);
        q.setSql(QStringLiteral("select kapro_pcp.sq_numero_caixa.%1 v from dual").arg(QLatin1String(op)));
        q.open();
        return q.fieldByName(QStringLiteral("V")).asInteger();
    };
    int drawnByA = 0;
    {
        // The transaction is on A alone and ends here without a commit, before B draws. If A drew
        // 1, B has to get 2.
        Transaction t(a.databaseName());
        drawnByA = value(a.databaseName(), "nextval");
    }
    const int drawnByB = value(b.databaseName(), "nextval");
    EXPECT_EQ(drawnByB, drawnByA + 1);
    // Read after B has drawn: A still sees its own value, although it was rolled back and the
    // sequence has moved on.
    EXPECT_EQ(value(a.databaseName(), "currval"), drawnByA);
    EXPECT_EQ(value(b.databaseName(), "currval"), drawnByB);
    // The handles were adopted, so the components would not close them; each is released first and
    // then closed.
    for (TDatabase* d : {&a, &b}) {
        const DbHandle h = d->handle();
        d->releaseHandle();
        closeConnection(h);
    }
}

TEST_F(QueryTest, LikeIsCaseSensitive) {
    insert(1, 1.0, QStringLiteral("Caixa"));
    // SQLite's LIKE ignores case for ASCII letters unless told otherwise, while Oracle's does not.
    // The second query makes sure that the 0 is not merely a pattern that fails to match anything.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from kapro_pcp.caixa where nome like 'caixa%'")).toInt(),
              0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from kapro_pcp.caixa where nome like 'Cai%'")).toInt(),
              1);
}

TEST_F(QueryTest, ClosingTheDatabaseClosesItsQueries) {
    insert(1, 1.0, QStringLiteral("a"));
    TQuery q;
    q.setSql(QStringLiteral("select * from kapro_pcp.caixa"));
    q.open();
    ASSERT_TRUE(q.active());
    m_db.close(); // an adopted handle stays open
    EXPECT_FALSE(q.active());
    EXPECT_FALSE(m_db.connected());
    EXPECT_TRUE(isValidHandle(m_handle));
    // Adopted again so that the fixture's destructor finds the component as the constructor left
    // it, before it releases and closes the handle.
    m_db.adoptHandle(m_handle);
}

TEST_F(QueryTest, TransactionRollsBackUnlessCommitted) {
    {
        Transaction t;
        insert(1, 1.0, QStringLiteral("a"));
        {
            Transaction inner;
            insert(2, 1.0, QStringLiteral("b"));
        } // rolled back: only row 2 goes
        EXPECT_EQ(count(), 1);
    }
    // The outer transaction was not committed either, so row 1 goes too, after having survived the
    // inner rollback.
    EXPECT_EQ(count(), 0);
    {
        Transaction t;
        insert(3, 1.0, QStringLiteral("c"));
        t.commit();
    }
    EXPECT_EQ(count(), 1);
}

TEST_F(QueryTest, AnotherThreadWaitsForTheTransaction) {
    std::atomic<bool> otherDone = false;
    // Declared outside the block because it has to be joined after the transaction ends. Joining
    // inside would wait for a thread that is itself waiting for the transaction.
    std::thread other;
    {
        Transaction t;
        insert(1, 1.0, QStringLiteral("a"));
        other = std::thread([&] {
            insert(2, 1.0, QStringLiteral("b")); // waits for the transaction to end
            otherDone = true;
        });
        // Gives the other thread time to reach its insert. Were it not held back, it would most
        // likely be done by now and the check below would fail.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(otherDone);
        EXPECT_EQ(count(), 1); // the other thread's row is not in this transaction
    }                          // rollback
    other.join();
    EXPECT_TRUE(otherDone);
    // Row 1 was rolled back and row 2 was written afterwards, outside that transaction, so it is
    // the one left.
    EXPECT_EQ(scalar(QStringLiteral("select id from kapro_pcp.caixa")).toInt(), 2);
}

TEST_F(QueryTest, ThreadsShareTheConnectionOneStatementAtATime) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                // Ids do not collide between threads: thread 0 writes 0 to 49, thread 3 writes 300
                // to 349. The read that follows mixes queries in among the writes of the other
                // threads.
                insert(t * 100 + i, i, QStringLiteral("t"));
                scalar(QStringLiteral("select count(*) from kapro_pcp.caixa"));
            }
        });
    for (auto& th : threads)
        th.join();
    // Four threads with 50 rows each; a lost or failed write would show as fewer than 200.
    EXPECT_EQ(count(), 200);
}

// --- handles, names and connecting ---------------------------------------------------------------

QString errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const DatabaseError& e) {
        return e.message();
    }
    // Empty text means that no DatabaseError came; an exception of another type passes through and
    // fails the test.
    return {};
}

TEST(Handles, UnknownOrClosedHandlesAreRejected) {
    const DbHandle h = openConnection(QStringLiteral(":memory:"));
    EXPECT_TRUE(isValidHandle(h));
    EXPECT_FALSE(isValidHandle(0));
    // A number that was not handed out, as opposed to 0, which stands for no handle at all.
    EXPECT_FALSE(isValidHandle(h + 1));
    TDatabase db(QStringLiteral("Outro"));
    EXPECT_FALSE(errorOf([&] { db.adoptHandle(h + 1); }).isEmpty());
    closeConnection(h);
    EXPECT_FALSE(isValidHandle(h));
    // A closed handle is refused like an unknown one, and closing it a second time is reported as
    // an error too, not ignored.
    EXPECT_FALSE(errorOf([&] { db.adoptHandle(h); }).isEmpty());
    EXPECT_FALSE(errorOf([&] { closeConnection(h); }).isEmpty());
}

TEST(Handles, BadFilesAreNamedInTheError) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("nao_existe.db"));
    // SQLite can create a missing file when asked to open it; here that has to be an error, and
    // one that names the path.
    EXPECT_TRUE(errorOf([&] { openConnection(missing); }).contains(missing));
    const QString corrupt = dir.filePath(QStringLiteral("corrompido.db"));
    QFile f(corrupt);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Not a SQLite file: the header is wrong. It is closed before the connection opens it, so the
    // bytes are really in the file and not still in a buffer.
    f.write(QByteArray(4096, 'x'));
    f.close();
    EXPECT_TRUE(errorOf([&] { openConnection(corrupt); }).contains(corrupt));
}

TEST(Handles, TheSessionUserIsUpperCase) {
    const DbHandle h = openConnection(QStringLiteral(":memory:"), QStringLiteral("operador"));
    TDatabase db(QStringLiteral("data_base"));
    db.adoptHandle(h);
    TQuery q; // names its database "Data_Base": found without regard to case
    // USER has to be quoted as an alias because it is a reserved word. The name given on opening
    // in lower case comes back in upper case.
    q.setSql(QStringLiteral("select USER \"USER\" from dual"));
    q.open();
    EXPECT_EQ(q.fieldByName(QStringLiteral("USER")).asString(), QStringLiteral("OPERADOR"));
    db.releaseHandle();
    closeConnection(h);
}

TEST(Handles, ADatabaseConnectsByItselfAndRunsAfterConnect) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("proprio.db"));
    closeConnection(createDatabase(path));
    TDatabase db(QStringLiteral("Data_Base"));
    // Each entry is a name and a value joined by =. The handler below asks for the second one in
    // lower case, so names are matched without regard to case.
    db.params() << QStringLiteral("DATABASE PATH=%1").arg(path) << QStringLiteral("DEFAULT COMPANY=3");
    int calls = 0;
    db.afterConnect = [&](TDatabase& d) {
        ++calls;
        EXPECT_EQ(d.paramValue(QStringLiteral("default company")), QStringLiteral("3"));
    };
    TQuery q;
    q.setSql(QStringLiteral("select 1 x from dual"));
    q.open(); // connects on first use
    EXPECT_TRUE(db.connected());
    EXPECT_EQ(calls, 1);
    // Kept because the number is needed after close(), to see that it is no longer valid.
    const DbHandle own = db.handle();
    db.close();
    EXPECT_FALSE(isValidHandle(own)); // its own connection is closed with it

    // A handler that fails makes the whole open fail: its message reaches the caller unchanged,
    // and the database does not stay connected without its preparation.
    db.afterConnect = [](TDatabase&) { throw DatabaseError(QStringLiteral("falhou")); };
    EXPECT_EQ(errorOf([&] { db.open(); }), QStringLiteral("falhou"));
    EXPECT_FALSE(db.connected());
}

TEST(Handles, QueriesNeedARegisteredDatabase) {
    TQuery q(QStringLiteral("Nenhum"));
    q.setSql(QStringLiteral("select 1 from dual"));
    // The query can be built with an unknown name; the error comes on opening and names the
    // database that was asked for.
    EXPECT_TRUE(errorOf([&] { q.open(); }).contains(QStringLiteral("Nenhum")));
}

} // namespace
} // namespace kapro::testing
