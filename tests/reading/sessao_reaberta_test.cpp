// A server's session lost in the middle of a run (a server restart, fast or immediate, or the session
// ended on the server): the new session gets what the first one got (the host's company, the station's
// advisory lock) before the station's statements run there, and the run records its next box. A
// station whose lock another host took meanwhile stops and records nothing.
#include "HandOver.h"
#include "PainelTeste.h"
#include "StationLock.h"
#include "db/DatabaseError.h"
#include "fixtures/DbFixture.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace kapro::test {
namespace {

const QString kEstacao = QStringLiteral("ESTACAO-SESSAO");

// The test run's cluster (tools/pgcluster.sh): its folder is the one of its socket.
QString pastaDoCluster() {
    const QUrl uri(qEnvironmentVariable("KAPRO_TEST_PG"));
    return QFileInfo(QUrlQuery(uri).queryItemValue(QStringLiteral("host"))).path();
}

bool pgcluster(const QStringList& argumentos) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(KAPRO_SOURCE_DIR "/tools/pgcluster.sh"), argumentos);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class SessaoReaberta : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onServer())
            GTEST_SKIP() << "a server's session";
        m_logAnterior = qgetenv("KAPRO_LOG_DIR");
        qputenv("KAPRO_LOG_DIR", m_dir.filePath(QStringLiteral("logs")).toUtf8());
        db.basicPlant();
        db.configuracao();
        db.exec(QStringLiteral("UPDATE kapro_pcp.linha_producao SET imprime_etiqueta_erro = 0"));
        // What the host does once with its session before it hands it over.
        host::setSessionCompany(QStringLiteral("Data_Base"), 1);
        m_trava = std::make_unique<host::StationLock>(db.name(), QStringLiteral("Data_Base"), kEstacao);
    }
    void TearDown() override {
        if (!onServer())
            return;
        if (m_logAnterior.isNull())
            qunsetenv("KAPRO_LOG_DIR");
        else
            qputenv("KAPRO_LOG_DIR", m_logAnterior);
    }

    // A run whose first pass makes the fault, whose second reads a box (met by the fault: it goes to the
    // journal) and whose third reads another; it ends after that.
    void rodar(PainelGravador& painel, const std::function<void()>& falha, const QString& primeira,
               const QString& segunda) {
        std::atomic<int> passadas{0};
        painel.iniciar(
            dadosDoBanco(QStringLiteral("LINHA TESTE")),
            [&, falha](TThreadLeitura& t) -> QString {
                switch (++passadas) {
                case 1:
                    if (falha)
                        falha();
                    return {};
                case 2:
                    return primeira;
                case 3:
                    return segunda;
                default:
                    t.terminate();
                    return {};
                }
            },
            [](TThreadLeitura& t) {
                t.criarEtiqueta = [](const TEtiqueta&) { return std::shared_ptr<TConclusaoEtiqueta>(); };
            });
        ASSERT_TRUE(QTest::qWaitFor([&] { return painel.fins == 1; }, 90000));
        QCoreApplication::processEvents();
    }

    int caixas(Id preEtiqueta) {
        return db.count(QStringLiteral("kapro_pcp.producao_automatica"),
                        QStringLiteral("id_pre_etiqueta = :pe AND mensagem_erro = 'Gerado Lote Entrada'"),
                        {{QStringLiteral("pe"), Variant(double(preEtiqueta))}});
    }

    // The session's advisory locks: the station's, when this session holds it.
    int travasDaSessao() {
        return db
            .scalar(QStringLiteral("select count(*) from pg_locks where locktype = 'advisory' "
                                   "and pid = pg_backend_pid()"))
            .toInt();
    }

    QTemporaryDir m_dir;
    QByteArray m_logAnterior;
    DbFixture db;
    std::unique_ptr<host::StationLock> m_trava;
};

TEST_F(SessaoReaberta, ANovaSessaoRefazOPreparoDaPrimeiraEACorridaGravaAProximaCaixa) {
    const QString usuario = db.scalar(QStringLiteral("select user from dual")).toString();
    QString pid; // the session's server process when its run starts
    const auto encerrarSessao = [&] {
        onDatabase(db.name(), QStringLiteral("select pg_terminate_backend(%1, 10000)").arg(pid));
    };
    const auto pararServidor = [](const char* modo) {
        return [modo] {
            EXPECT_TRUE(pgcluster({QStringLiteral("halt"), pastaDoCluster(), QLatin1String(modo)}));
            EXPECT_TRUE(pgcluster({QStringLiteral("resume"), pastaDoCluster()}));
        };
    };
    const struct {
        const char* caso;
        std::function<void()> falha;
    } casos[] = {
        {"primeira conexão", {}},
        {"servidor parado com -m fast e iniciado de novo", pararServidor("fast")},
        {"servidor parado com -m immediate e iniciado de novo", pararServidor("immediate")},
        {"sessão encerrada no servidor", encerrarSessao},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const Id primeira = db.preEtiqueta();
        const Id segunda = db.preEtiqueta();
        // The test run's cluster does not wait for its disk: the pre-labels are written to it before
        // an immediate stop could take them away.
        onDatabase(db.name(), QStringLiteral("CHECKPOINT"));
        pid = db.scalar(QStringLiteral("select pg_backend_pid() from dual")).toString();
        PainelGravador painel;
        rodar(painel, c.falha, db.leitura(primeira, 25), db.leitura(segunda, 25));
        EXPECT_FALSE(painel.erro);
        EXPECT_EQ(caixas(segunda), 1);
        // The session as the host left it: its company, its user, the station's lock.
        EXPECT_EQ(db.scalar(QStringLiteral("select KAPRO.PKG_KAPRO.Get_Empresa e from dual")).toInt(), 1);
        EXPECT_EQ(db.scalar(QStringLiteral("select user from dual")).toString(), usuario);
        EXPECT_EQ(travasDaSessao(), 1);
    }
}

// Another host of the station took the lock while this one's session was lost: this one's run stops
// with the reason, records nothing, and its statements keep failing so while the other holds it.
TEST_F(SessaoReaberta, OutroHostQueAssumiuAEstacaoNaPerdaDaSessaoAPara) {
    const QString pid = db.scalar(QStringLiteral("select pg_backend_pid() from dual")).toString();
    TDatabase outro(QStringLiteral("Outro_Host"));
    outro.adoptHandle(openConnection(db.name()));
    const DbHandle handleOutro = outro.handle();
    const Id caixa = db.preEtiqueta();
    const QString leitura = db.leitura(caixa, 25);
    PainelGravador painel;
    rodar(
        painel,
        [&] {
            onDatabase(db.name(), QStringLiteral("select pg_terminate_backend(%1, 10000)").arg(pid));
            host::StationLock tomada(db.name(), QStringLiteral("Outro_Host"), kEstacao);
        },
        leitura, leitura);
    EXPECT_TRUE(painel.erro);
    const QStringList linhas = painel.linhas();
    EXPECT_TRUE(linhas.join(u'\n').contains(QStringLiteral("outro kapro-host a assumiu")))
        << linhas.join(u'\n').toStdString();
    try {
        db.scalar(QStringLiteral("select 1 from dual"));
        ADD_FAILURE() << "a statement ran without the station's lock";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("a estação ESTACAO-SESSAO já está em execução")))
            << e.message().toStdString();
    }
    outro.releaseHandle();
    closeConnection(handleOutro);
    // Once the other host is gone the station's session comes back with its lock.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            try {
                return travasDaSessao() == 1;
            } catch (const DatabaseError&) {
                return false;
            }
        },
        10000));
    EXPECT_EQ(db.count(QStringLiteral("kapro_pcp.producao_automatica"),
                       QStringLiteral("id_pre_etiqueta = :pe"),
                       {{QStringLiteral("pe"), Variant(double(caixa))}}),
              0);
}

} // namespace
} // namespace kapro::test
