// The reading thread in PLC conveyor mode against the simulator tag library and `kapro-sim plc`:
// the items added at construction, a reading assembled from the tags, the acknowledgement tag, the
// release of the connection, and the construction errors.
#include "checks_ambiente.h"
#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

namespace kapro::test {
namespace {

// Closes every message box the code under test shows and keeps their texts.
class Avisos {
public:
    Avisos() {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                textos << box->text();
                box->close();
            }
        });
        m_timer.start();
    }
    QStringList textos;

private:
    QTimer m_timer;
};

class PlcTest : public LeituraTest {
protected:
    void SetUp() override {
        db.empresa();
        db.parametros();
        db.configuracao();
        db.linha({{"descricao", "LINHA ASUAN"}, {"fornecedor_esteira_automat", "Asuan"}});
        db.estacao({{"plc_tag_server", "Kapro.SimPLC"},
                    {"plc_tag_identificador", "PLC.Identificador"},
                    {"plc_tag_read_item1", "PLC.Leitura"},
                    {"plc_tag_write_item1", "PLC.Confirmacao"}});
    }
    void TearDown() override {
        if (thread)
            thread->DesconectarPlc();
        LeituraTest::TearDown();
        if (m_plc.state() != QProcess::NotRunning) {
            m_plc.kill();
            m_plc.waitForFinished();
        }
    }

    // Starts `kapro-sim plc` on a free port with the given readings queued.
    void iniciarPlc(const QStringList& leituras) {
        QStringList args = {QStringLiteral("plc"), QStringLiteral("--port"), QStringLiteral("0")};
        for (const QString& l : leituras)
            args << QStringLiteral("--reading") << l;
        m_plc.start(QStringLiteral(KAPRO_BIN_DIR "/kapro-sim"), args);
        ASSERT_TRUE(m_plc.waitForReadyRead(10000));
        const QString porta = QRegularExpression(QStringLiteral(":(\\d+)"))
                                  .match(QString::fromUtf8(m_plc.readLine()))
                                  .captured(1);
        qputenv("KAPRO_SIM_PLC", ("127.0.0.1:" + porta).toUtf8());
    }

    // The thread of the Asuan line with its tag connection made as the constructor makes it.
    TThreadLeitura& construir() {
        TThreadLeitura& t = iniciar();
        t.vEsteira = QStringLiteral("Asuan");
        t.ConstruirModoPlc();
        return t;
    }

    // The reading as the thread returns it, polling as its loop does.
    QString capturar(TThreadLeitura& t) {
        for (int i = 0; i < 100; ++i)
            if (QString r = t.CapturarLeituraPlc(); !r.isEmpty() || !t.vERRO.isEmpty())
                return r;
        return {};
    }

    QProcess m_plc;
};

TEST_F(PlcTest, ReadsAReadingAfterReadyAndAcknowledgesIt) {
    const QString leitura = QStringLiteral("0000102340000000031110120012345g");
    iniciarPlc({leitura});
    TThreadLeitura& t = construir();
    EXPECT_EQ(t.plc.mynumselecteditems, 34); // acknowledgement, identifier, 32 data items
    EXPECT_NE(t.plc.myconnectionhandle, -1);
    EXPECT_TRUE(t.vERRO.isEmpty());

    EXPECT_TRUE(t.CapturarLeituraPlc().isEmpty()); // not ready yet: nothing published, no error
    EXPECT_TRUE(t.vERRO.isEmpty());
    t.EscreverTag(t.TagWrite, 98, QStringLiteral("1")); // what Aguardando writes
    EXPECT_EQ(capturar(t), leitura);
    t.EscreverTag(t.TagWrite, 98, QStringLiteral("0")); // what Sincronizar writes
    EXPECT_TRUE(t.CapturarLeituraPlc().isEmpty());

    t.DesconectarPlc();
    EXPECT_EQ(t.plc.myconnectionhandle, -1);
    EXPECT_EQ(t.plc.mynumselecteditems, 0);
    t.EscreverTag(t.TagWrite, 98, QStringLiteral("0")); // on a released connection: no call, no failure
}

// The "busy" acknowledgement is written by the UI thread; a pass that comes before it (the reading
// was quick to fail, the UI thread was busy) must not take the still-published reading again.
TEST_F(PlcTest, ATakenReadingIsNotTakenAgainBeforeItsAcknowledgementIsWritten) {
    const QString primeira = QStringLiteral("0000102340000000031110120012345g");
    const QString segunda = QStringLiteral("0000102350000000031110120012345g");
    iniciarPlc({primeira, segunda});
    TThreadLeitura& t = construir();
    t.EscreverTag(t.TagWrite, 98, QStringLiteral("1"));
    ASSERT_EQ(capturar(t), primeira);

    t.EnfileirarSincronizar(); // queued; this test is the UI thread and has not run it yet
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(t.CapturarLeituraPlc().isEmpty());
    QCoreApplication::processEvents(); // the UI thread writes "0": the PLC clears the identifier
    EXPECT_TRUE(t.CapturarLeituraPlc().isEmpty());

    t.EscreverTag(t.TagWrite, 98, QStringLiteral("1")); // Aguardando: the next reading follows
    EXPECT_EQ(capturar(t), segunda);
}

TEST_F(PlcTest, LostPlcGivesTheIdentifierErrorOnEveryPass) {
    iniciarPlc({});
    TThreadLeitura& t = construir();
    m_plc.kill();
    m_plc.waitForFinished();
    EXPECT_TRUE(t.CapturarLeituraPlc().isEmpty());
    EXPECT_TRUE(t.vERRO.startsWith(QStringLiteral("ERROR_9996")));
}

TEST_F(PlcTest, UnreachableServerWarnsOnceAndAbandonsTheStart) {
    qputenv("KAPRO_SIM_PLC", "127.0.0.1:1"); // nothing listens there
    TThreadLeitura& t = iniciar();
    t.vEsteira = QStringLiteral("Asuan");
    Avisos avisos;
    EXPECT_THROW(t.ConstruirModoPlc(), EAbort);
    ASSERT_EQ(avisos.textos.size(), 1);
    EXPECT_TRUE(avisos.textos.first().startsWith(QStringLiteral("ERROR_9995")));
    EXPECT_EQ(painel.paradas, 1); // the panel is back to stopped
}

TEST_F(PlcTest, MissingTagNamesRecordTheirConstructionError) {
    db.exec(QStringLiteral("delete kapro_pcp.parametro_balanca"));
    iniciarPlc({});
    TThreadLeitura& t = iniciar();
    t.vEsteira = QStringLiteral("Asuan");
    Avisos avisos; // the empty server name cannot connect: warning and abandon
    EXPECT_THROW(t.ConstruirModoPlc(), EAbort);
    EXPECT_EQ(db.count(QStringLiteral("kapro_pcp.producao_automatica"),
                       QStringLiteral("mensagem_erro like 'ERROR_9994%'")),
              1);
    EXPECT_TRUE(painel.erro);
    EXPECT_FALSE(painel.reinicio);
}

} // namespace
} // namespace kapro::test
