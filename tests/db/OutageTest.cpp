// A lost session and a database that refuses writes: the failure is told apart as an outage, and on
// the server the next statement opens the session again, with the settings every session gets.
#include "db/Outage.h"
#include "QueryFixture.h"
#include "db/SqliteConnection.h"

#include <QTemporaryDir>
#include <csignal>
#include <sqlite3.h>
#include <sys/resource.h>

namespace kapro::testing {
namespace {

class Outage : public DbTest {};

TEST_F(Outage, ALostSessionIsAnOutageAndTheNextStatementOpensItAgain) {
    if (!test::onServer())
        GTEST_SKIP() << "a server's session";
    exec(QStringLiteral("insert into kapro.kapro_session (name, c_value) values ('antes', 'x')"));
    const QString usuario = text(QStringLiteral("select user from dual"));
    const QString pid = text(QStringLiteral("select pg_backend_pid() from dual"));
    test::onDatabase(m_fresh.name(), QStringLiteral("select pg_terminate_backend(%1)").arg(pid));
    const int antes = outageNumber();
    try {
        scalar(QStringLiteral("select 1 from dual"));
        ADD_FAILURE() << "the statement on the ended session ran";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(isOutage(e)) << (e.sqlState() + u' ' + e.message()).toStdString();
    }
    EXPECT_EQ(outageNumber(), antes + 1);
    EXPECT_TRUE(inOutage());
    // A new session: its own objects (the hand-over rows are the old session's, gone with it) and the
    // layer's settings (the session's user, dates read day first).
    EXPECT_NE(text(QStringLiteral("select pg_backend_pid() from dual")), pid);
    EXPECT_FALSE(inOutage());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from kapro.kapro_session")).toInt64(), 0);
    EXPECT_EQ(text(QStringLiteral("select user from dual")), usuario);
    EXPECT_EQ(
        text(QStringLiteral("select to_char(to_date('02/01/2026', 'dd/mm/yyyy'), 'dd/mm/yyyy') from dual")),
        QStringLiteral("02/01/2026"));
    exec(QStringLiteral("insert into kapro.kapro_session (name, c_value) values ('depois', 'x')"));
}

// A component that connects by itself: its after-connect handler prepares the new session too, before
// the statement that found the old one gone runs again.
TEST_F(Outage, TheAfterConnectHandlerPreparesTheNewSessionToo) {
    if (!test::onServer())
        GTEST_SKIP() << "a server's session";
    TDatabase proprio(QStringLiteral("Proprio_Base"));
    proprio.params() = {QStringLiteral("DATABASE PATH=") + m_fresh.name()};
    int preparos = 0;
    proprio.afterConnect = [&preparos](TDatabase& banco) {
        ++preparos;
        TDatabase sessao(banco.databaseName() + QStringLiteral("$Sessao"));
        sessao.adoptHandle(banco.handle());
        TQuery q(sessao.databaseName());
        q.setSql(QStringLiteral("BEGIN KAPRO.PKG_KAPRO.SET_EMPRESA(:empresa); END;"));
        q.paramByName(QStringLiteral("empresa")).setAsInteger(7);
        q.execSql();
    };
    const auto consulta = [](const char* sql) {
        TQuery q(QStringLiteral("Proprio_Base"));
        q.setSql(QString::fromLatin1(sql));
        q.open();
        return q.field(0).value();
    };
    EXPECT_EQ(consulta("select KAPRO.PKG_KAPRO.Get_Empresa e from dual").toInt(), 7);
    const QString pid = consulta("select pg_backend_pid() from dual").toString();
    test::onDatabase(m_fresh.name(), QStringLiteral("select pg_terminate_backend(%1, 10000)").arg(pid));
    EXPECT_THROW(consulta("select 1 from dual"), DatabaseError);
    EXPECT_EQ(consulta("select KAPRO.PKG_KAPRO.Get_Empresa e from dual").toInt(), 7);
    EXPECT_NE(consulta("select pg_backend_pid() from dual").toString(), pid);
    EXPECT_EQ(preparos, 2);
}

TEST_F(Outage, AFileThatRefusesWritesIsAnOutageAndOtherFailuresAreNot) {
    if (test::onServer())
        GTEST_SKIP() << "the refusal is made on the embedded file";
    db::sqliteConnectionFor(m_handle)->exec("PRAGMA query_only = 1");
    const struct {
        const char* sql;
        bool outage;
    } casos[] = {
        {"insert into dual (dummy) values ('Y')", true},
        {"select kapro_pcp.sq_producao_automatica.nextval from dual", true}, // the sequence's own write
        {"select nao_existe from dual", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.sql);
        try {
            exec(QString::fromLatin1(c.sql));
            ADD_FAILURE() << "ran";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(isOutage(e), c.outage) << (e.sqlState() + u' ' + e.message()).toStdString();
        }
    }
    db::sqliteConnectionFor(m_handle)->exec("PRAGMA query_only = 0");
    exec(QStringLiteral("insert into dual (dummy) values ('Y')"));
}

// The disk under the embedded file fills up: this process may not write any file past `bytes` while
// it lives (a write past it fails as on a full disk, the signal that would end the process ignored).
class DiscoCheio {
public:
    explicit DiscoCheio(rlim_t bytes) : m_sinal(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &m_antes);
        rlimit cheio = m_antes;
        cheio.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &cheio);
    }
    ~DiscoCheio() {
        setrlimit(RLIMIT_FSIZE, &m_antes);
        std::signal(SIGXFSZ, m_sinal);
    }
    DiscoCheio(const DiscoCheio&) = delete;
    DiscoCheio& operator=(const DiscoCheio&) = delete;

private:
    rlimit m_antes{};
    void (*m_sinal)(int);
};

// Rows as another program sees them in the file (a second connection).
int linhasVistasDeFora(const QString& caminho) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(caminho.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "select count(*) from dual where dummy = 'Y'", -1, &st, nullptr);
    const int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

// The station's writes: a transaction that draws a number and writes a row with it. `sorteado` gets
// the number drawn, also when the commit fails.
void gravarUmaCaixa(std::int64_t& sorteado) {
    Transaction t;
    TQuery q;
    q.setSql(QStringLiteral("select kapro_pcp.sq_producao_automatica.nextval n from dual"));
    q.open();
    sorteado = q.field(0).value().toInt64();
    TQuery insere;
    insere.setSql(QStringLiteral("insert into dual (dummy) values ('Y')"));
    insere.execSql();
    t.commit();
}

// A disk that fills up under the embedded file and is freed again: while full every write fails as an
// outage and leaves nothing behind; once freed, every commit is in the file for any other program to
// read, at every size the file had reached when the disk filled. A number drawn by a write that failed
// is never drawn again.
TEST(EmbeddedFileOutage, AFullDiskFreedAgainTakesWritesThatOtherProgramsSee) {
    const struct {
        const char* caso;
        int caixasAntes; // written before the disk fills
        rlim_t limite;   // bytes any file may have while the disk is full
    } casos[] = {
        {"cheio desde o início do arquivo", 2, 4096},
        {"cheio a meio do registro de transações", 2, 64 * 1024},
        {"cheio com o registro de transações já grande", 400, 256 * 1024},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        QTemporaryDir pasta;
        const QString caminho = pasta.filePath(QStringLiteral("estacao.db"));
        closeConnection(createDatabase(caminho));
        TDatabase banco(QStringLiteral("Data_Base"));
        banco.adoptHandle(openConnection(caminho, {}));
        const DbHandle handle = banco.handle();
        std::int64_t sorteado = 0;
        for (int i = 0; i < c.caixasAntes; ++i)
            gravarUmaCaixa(sorteado);
        int falhas = 0;
        std::int64_t maior = 0;
        {
            DiscoCheio cheio(c.limite);
            for (int i = 0; i < 40; ++i) {
                try {
                    gravarUmaCaixa(sorteado);
                } catch (const DatabaseError& e) {
                    EXPECT_TRUE(isOutage(e)) << (e.sqlState() + u' ' + e.message()).toStdString();
                    ++falhas;
                }
                maior = std::max(maior, sorteado);
            }
        }
        EXPECT_GT(falhas, 0) << "the disk never filled";
        const int gravadasAntes = linhasVistasDeFora(caminho);
        gravarUmaCaixa(sorteado);
        EXPECT_GT(sorteado, maior);
        for (int i = 0; i < 3; ++i)
            gravarUmaCaixa(sorteado);
        EXPECT_EQ(linhasVistasDeFora(caminho), gravadasAntes + 4);
        EXPECT_EQ(gravadasAntes, c.caixasAntes + 40 - falhas);
        banco.releaseHandle();
        closeConnection(handle);
    }
}

} // namespace
} // namespace kapro::testing
