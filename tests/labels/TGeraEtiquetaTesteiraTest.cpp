// The label worker end to end on a real database: box numbers, ZPL and text layouts, output to file
// and loopback TCP ports, operator messages, and the process-wide lock of port runs.
#include "labels/TGeraEtiquetaTesteira.h"
#include "ReceptorTcp.h"
#include "Trabalhador.h"
#include "fixtures/DbFixture.h"
#include "labels/ArquivoEtiqueta.h"

#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QStatusBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <condition_variable>
#include <gtest/gtest.h>
#include <thread>

namespace kapro {
namespace {

using test::Row;

// A file that cannot be opened reads as "<ausente>", so a label that was not written fails a
// comparison differently from one written empty.
QByteArray ler(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

class Worker : public test::DbFixtureTest {
protected:
    // The ids stored here feed pedido: linha goes into each request as its production line, and
    // layoutZpl is the layout used by the ZPL tests. A test that needs other settings updates
    // these rows before it calls rodar.
    void SetUp() override {
        db.empresa();
        db.parametros();
        linha = db.linha();
        layoutZpl = db.layout();
    }

    // A request as the reading thread builds it, printing to the file port.
    TEtiqueta pedido(double layout) {
        // Value initialisation matters: fields not set below stay zero, false or null, so the
        // request has no spooler and no screen widgets unless a test adds them.
        TEtiqueta e{};
        e.imprimeTesteira = true;
        e.qtdEtiquetas = 1;
        e.numeroCaixa = QStringLiteral("CX1");
        e.portaImpressora = porta;
        e.idLayoutImpressao = layout;
        e.idLinhaProducao = static_cast<long double>(linha);
        e.codigoEmpresa = 1;
        return e;
    }

    test::Id layoutTexto(const QString& sql, const Row& extra = {}) {
        return test::layoutTextoDoisRegistros(db, sql, extra);
    }

    // Predicts the next box number by drawing one itself: if nextval gives 41, the result is 42,
    // the number the next label will draw. Since the call consumes a number, two calls with
    // nothing drawn between them differ by exactly 1.
    double proximaCaixa() {
        return db.scalar("select kapro_pcp.sq_numero_caixa.nextval n from dual").toDouble() + 1;
    }

    test::Trabalhador trabalhador;
    QTemporaryDir dir;
    // The port name is a path inside the temporary directory, so the output lands in a file that
    // ler can read back. It is initialised from dir and must stay declared after it.
    QString porta = dir.filePath("LPT1");
    test::Id linha = 0;
    test::Id layoutZpl = 0;
};

TEST_F(Worker, ZplLabelAtFilePortWithTheGivenBoxNumber) {
    ASSERT_TRUE(trabalhador.rodar(pedido(layoutZpl)));
    // The port receives the filled label followed by CR LF, here with the requested CX1 in the
    // field.
    EXPECT_EQ(ler(porta), "^XA^FO20,20^FDCX1^FS^XZ\r\n");
    EXPECT_TRUE(trabalhador.mensagens().empty());
    // The confirmation pause is taken once for a printed label; the failure test further down
    // expects none.
    EXPECT_EQ(trabalhador.pausas(), 1);
}

TEST_F(Worker, FirstLabelKeepsTheGivenNumberLaterOnesDrawNewNumbers) {
    test::ReceptorTcp impressora;
    TEtiqueta e = pedido(layoutZpl);
    // The loopback receiver keeps the bytes of every connection apart. Labels open one connection
    // each, so conexao(0) to conexao(2) are the three labels in printing order.
    e.portaImpressora = QStringLiteral("tcp://127.0.0.1:%1").arg(impressora.porta());
    e.qtdEtiquetas = 3;
    // Must come before the run, since it predicts the number that the second label will draw.
    const double n = proximaCaixa();
    ASSERT_TRUE(trabalhador.rodar(e));
    EXPECT_EQ(impressora.conexao(0), "^XA^FO20,20^FDCX1^FS^XZ\r\n");
    // Drawn numbers are padded with zeros to eight digits: with n = 42 the second label carries
    // 00000042 and the third 00000043. The first label draws nothing, which is why the second gets
    // n and not n + 1.
    EXPECT_EQ(impressora.conexao(1),
              QStringLiteral("^XA^FO20,20^FD%1^FS^XZ\r\n").arg(n, 8, 'f', 0, u'0').toUtf8());
    EXPECT_EQ(impressora.conexao(2),
              QStringLiteral("^XA^FO20,20^FD%1^FS^XZ\r\n").arg(n + 1, 8, 'f', 0, u'0').toUtf8());
    EXPECT_EQ(trabalhador.pausas(), 3);
}

// ISENTO is recognised whatever its case, and is printed as the request spelled it. It also holds
// for the second label, where an ordinary number would have been replaced by a drawn one.
TEST_F(Worker, IsentoInAnyCaseIsKeptAndDrawsNoNumber) {
    test::ReceptorTcp impressora;
    TEtiqueta e = pedido(layoutZpl);
    e.portaImpressora = QStringLiteral("tcp://127.0.0.1:%1").arg(impressora.porta());
    e.numeroCaixa = QStringLiteral("iSeNtO");
    e.qtdEtiquetas = 2;
    const double n = proximaCaixa();
    ASSERT_TRUE(trabalhador.rodar(e));
    EXPECT_EQ(impressora.conexao(0), "^XA^FO20,20^FDiSeNtO^FS^XZ\r\n");
    EXPECT_EQ(impressora.conexao(1), "^XA^FO20,20^FDiSeNtO^FS^XZ\r\n");
    // The first call consumed n - 1 and this one consumes n, which gives n + 1. One number drawn
    // by the run would have made it n + 2.
    EXPECT_EQ(proximaCaixa(), n + 1); // the sequence was not drawn
}

TEST_F(Worker, GeneratedBoxNumberCarriesTheFactoryCode) {
    // With no number format and imprime_empresa set, the factory code of the production line is
    // appended to the drawn number.
    db.exec(
        "update kapro_pcp.parametro_numero_etiqueta set formato_numero_caixa = null, imprime_empresa = 1");
    TEtiqueta e = pedido(layoutZpl);
    // An empty box number makes even the first label draw one, unlike the given CX1 of the other
    // tests.
    e.numeroCaixa.clear();
    const double n = proximaCaixa();
    ASSERT_TRUE(trabalhador.rodar(e)); // the line's factory code is 7
    // Eight digits for the number and three for the factory: with n = 42 and factory 7 the field
    // reads 00000042007.
    EXPECT_EQ(ler(porta),
              (QStringLiteral("^XA^FO20,20^FD%1").arg(n, 8, 'f', 0, u'0') + "007^FS^XZ\r\n").toUtf8());

    db.exec("update kapro_pcp.linha_producao set codigo_fabrica = 'F7'");
    ASSERT_TRUE(trabalhador.rodar(e)); // a factory code that is not a number: empty box number
    // The label is still printed, with an empty field. The file holds only this label, so a new
    // run replaces the port file's contents and does not append to them.
    EXPECT_EQ(ler(porta), "^XA^FO20,20^FD^FS^XZ\r\n");
}

TEST_F(Worker, TextLayoutWritesEachRowsLinesInOrder) {
    // The port channel joins the file's lines; the spooler test shows the lines themselves.
    ASSERT_TRUE(
        trabalhador.rodar(pedido(layoutTexto("SELECT 12.5 PESO FROM DUAL UNION ALL SELECT 3 FROM DUAL"))));
    // The first row gives "A" padded to three characters plus 12,50, then FIM; the second gives
    // 3,00 and FIM. The single CR LF comes at the very end, after both rows. The comma is the
    // decimal separator of the formatted PESO.
    EXPECT_EQ(ler(porta), "A  12,50FIMA  3,00FIM\r\n");
    EXPECT_TRUE(trabalhador.mensagens().empty());
    // The intermediate etiqueta_ file in the label folder must be gone once the run has ended.
    EXPECT_TRUE(QDir(pastaEtiquetas()).entryList({"etiqueta_*"}, QDir::Files).isEmpty());
}

TEST_F(Worker, UnicodeTextLayoutSendsOneTextWithoutLineBreaks) {
    // NOME holds UTF-16LE text as hexadecimal, low byte first: 4100 is U+0041 (A) and E700 is
    // U+00E7 (ç). The field of type U decodes it, and the constant of the second record follows
    // directly.
    const test::Id id = db.layout({{"novo_layout", 0}, {"sql", "SELECT '4100E700' NOME, 2 PESO FROM DUAL"}});
    db.layoutRegistro();
    db.layoutCampo({{"tipo", "U"}, {"conteudo", "NOME"}});
    db.layoutRegistro();
    db.layoutCampo({{"tipo", "C"}, {"conteudo", "-FIM"}});
    ASSERT_TRUE(trabalhador.rodar(pedido(static_cast<double>(id))));
    EXPECT_EQ(ler(porta), QString("Aç-FIM\r\n").toUtf8());
    EXPECT_TRUE(QDir(pastaEtiquetas()).entryList({"etiqueta_*"}, QDir::Files).isEmpty());
}

TEST_F(Worker, OperatorMessagesOfTheFailures) {
    // The listener takes a free port and is destroyed when the lambda returns, which leaves an
    // address where a connection is refused.
    const QString recusada = [] {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        return QStringLiteral("tcp://127.0.0.1:%1").arg(s.serverPort());
    }();
    const double texto = static_cast<double>(layoutTexto("SELECT 1 PESO FROM DUAL"));
    const double inativo = static_cast<double>(layoutTexto("SELECT 1 PESO FROM DUAL", {{"ativo", 0}}));
    // Selects no row, because QUANTIDADE is 0 in the request and CX1 is not null. Naming both
    // parameters in the SQL makes the message list both, with their values and the total of 2.
    const double semDados = static_cast<double>(
        layoutTexto("SELECT 1 PESO FROM DUAL WHERE 1 = :QUANTIDADE AND :NUMERO_CAIXA IS NULL"));
    // A command of blanks alone counts as empty.
    const double zplSemSql = static_cast<double>(db.layout({{"sql", " "}}));
    const QString id = QString::number(inativo);
    // One row per failure: the layout and port to request, then the messages expected in order. An
    // inactive layout gives two, the specific reason in font size 20 and the general print error
    // in size 9.
    const struct {
        const char* caso;
        double layout;
        QString porta;
        std::vector<test::Mensagem> esperadas;
    } casos[] = {
        {"missing layout", 999, porta, {{"Verifique a existência do Layout Informado(999)!", 20, true}}},
        {"inactive layout",
         inativo,
         porta,
         {{"O Layout Informado(" + id + ") encontra-se inativo! Por favor, verifique!", 20, true},
          {"Erro ao Imprimir Etiqueta. Verifique Lay-Out de Impressão !\r" + id +
               " - LAYOUT TESTE!\r\rOperation aborted",
           9, true}}},
        {"no label data",
         semDados,
         porta,
         {{"Etiqueta não impressa, faça a pesagem novamente.Layout (" + QString::number(semDados) +
               ") ! Parametros: QUANTIDADE = 0\rNUMERO_CAIXA = CX1\rTotal parametros: 2",
           20, true}}},
        {"unreachable printer, text layout",
         texto,
         recusada,
         {{"Problemas ao abrir a porta " + recusada + " da impressora !", 20, true}}},
        {"unreachable printer, ZPL layout",
         static_cast<double>(layoutZpl),
         recusada,
         {{"Problemas ao abrir conexão com a porta " + recusada + " da impressora !", 20, true}}},
        {"ZPL layout without SQL",
         zplSemSql,
         porta,
         {{"O campo Comando SQL do Layout Etiqueta (" + QString::number(zplSemSql) +
               ") está vazio. Por favor verifique.",
           20, true}}},
    };
    for (const auto& c : casos) {
        // A new recorder per case starts with no messages and no pauses. Its constructor takes the
        // process-wide hooks over from the fixture's trabalhador, which this test leaves unused.
        test::Trabalhador t;
        TEtiqueta e = pedido(c.layout);
        e.portaImpressora = c.porta;
        e.qtdEtiquetas = 2; // a missing layout ends the run: one message only
        if (c.layout == 999)
            ASSERT_TRUE(t.rodar(e));
        else {
            e.qtdEtiquetas = 1;
            // True only means that the run ended in time; a label that failed to print still gives
            // true, and the failure shows in the messages.
            ASSERT_TRUE(t.rodar(e));
        }
        const auto m = t.mensagens();
        // The sizes must agree before the loop below indexes both lists.
        ASSERT_EQ(m.size(), c.esperadas.size()) << c.caso;
        for (std::size_t i = 0; i < m.size(); ++i) {
            EXPECT_EQ(m[i].texto, c.esperadas[i].texto) << c.caso;
            EXPECT_EQ(m[i].tamanhoFonte, c.esperadas[i].tamanhoFonte) << c.caso;
            EXPECT_TRUE(m[i].som) << c.caso;
        }
        // A failed label skips the confirmation pause, as there is nothing for the operator to
        // confirm.
        EXPECT_EQ(t.pausas(), 0) << c.caso;
    }
}

// The run never waits for the screen: it ends while the UI thread is busy elsewhere, and the screen
// then shows its steps in order (the first status with the count as requested).
TEST_F(Worker, ScreenStepsAreQueuedInOrder) {
    struct Caso {
        int pedidas;
        QStringList status;
        QList<int> progresso;
    };
    // Zero labels requested still prints one: the first status shows the 0 as asked, the later
    // ones a total of 1. With 2 requested the bar goes 0, 1, 2.
    const std::vector<Caso> casos{
        {0, {"Etiquetas : 1 de 0", "Etiquetas Impressas: 1 de 1"}, {0, 1}},
        {2, {"Etiquetas : 1 de 2", "Etiquetas Impressas: 1 de 2", "Etiquetas Impressas: 2 de 2"}, {0, 1, 2}},
    };
    for (const Caso& c : casos) {
        QStatusBar status;
        QProgressBar progresso;
        QWidget painel;
        QStringList vistos;
        QList<int> valores;
        // The slots record what the widgets really showed, in order, so they stay empty until the
        // queued updates are delivered.
        QObject::connect(&status, &QStatusBar::messageChanged, [&](const QString& m) { vistos << m; });
        QObject::connect(&progresso, &QProgressBar::valueChanged, [&](int v) { valores << v; });
        TEtiqueta e = pedido(layoutZpl);
        e.qtdEtiquetas = c.pedidas;
        e.BarraStatus = &status;
        e.BarraProgressao = &progresso;
        e.pnlConfirmaPesagem = &painel;
        const int pausasAntes = trabalhador.pausas();
        // Started directly, because rodar processes events while it waits and would deliver the
        // screen steps too early.
        const auto conclusao = TGeraEtiquetaTesteira::CriarEtq(e, false);
        // Waits up to 2000 times 5 ms, about ten seconds, by polling alone. If the worker needed
        // the UI thread for a step, it could not finish here and the assertion below would fail.
        for (int i = 0; i < 2000 && !conclusao->processoTerminado(); ++i) // no event processing here
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(conclusao->processoTerminado()) << c.pedidas;
        EXPECT_TRUE(vistos.isEmpty()) << c.pedidas;
        test::processarEventos();
        EXPECT_EQ(vistos, c.status);
        // A new progress bar has the value -1, so setting 0 is a change too and is recorded.
        EXPECT_EQ(valores, c.progresso);
        EXPECT_EQ(progresso.maximum(), std::max(c.pedidas, 1));
        EXPECT_FALSE(painel.isVisible());
        // The fixture's recorder counts across both cases, hence the difference from the count
        // taken before the run.
        EXPECT_EQ(trabalhador.pausas() - pausasAntes, std::max(c.pedidas, 1));
    }
}

// Two port runs at once: the second starts only after the first released the lock; a spooler run
// does not wait for it.
TEST(LabelLock, PortRunsAreSerialisedSpoolRunsAreNot) {
    std::mutex lock;
    std::condition_variable mudou;
    int emPausa = 0;
    bool liberar = false;
    // Counts a run that reaches its pause and holds it there until liberar is set, so a port run
    // keeps the process-wide lock for as long as the test wants. The wait gives up the local
    // mutex, which lets other runs enter and be counted.
    TGeraEtiquetaTesteira::definirPausaConfirmacao([&](std::chrono::milliseconds) {
        std::unique_lock trava(lock);
        ++emPausa;
        mudou.notify_all();
        mudou.wait(trava, [&] { return liberar; });
    });
    TEtiqueta e{};
    e.numeroCaixa = QStringLiteral("1"); // nothing printed (imprimeTesteira false): straight to the pause
    const auto primeira = TGeraEtiquetaTesteira::CriarEtq(e, false);
    // Waits until at least n runs have reached the pause, keeping the UI thread's events moving,
    // and returns false after 500 rounds. The local mutex is taken after the events are processed
    // and released before the next round.
    const auto esperarPausas = [&](int n) {
        for (int i = 0; i < 500; ++i) {
            test::processarEventos();
            std::lock_guard trava(lock);
            if (emPausa >= n)
                return true;
        }
        return false;
    };
    // The first run must be in its pause, and so own the port lock, before the second starts;
    // otherwise the second could take the lock first.
    ASSERT_TRUE(esperarPausas(1));
    const auto segunda = TGeraEtiquetaTesteira::CriarEtq(e, false);
    TEtiqueta spool = e;
    spool.usaSpoolImpressora = true;
    const auto terceira = TGeraEtiquetaTesteira::CriarEtq(spool, false);
    ASSERT_TRUE(esperarPausas(2)); // the spooler run reached its pause while the lock is held
    test::processarEventos();
    EXPECT_FALSE(segunda->processoTerminado());
    {
        std::lock_guard trava(lock);
        // The two are the first port run and the spooler run; a third here would mean that the
        // second port run had got past the lock.
        EXPECT_EQ(emPausa, 2);
        // Set under the mutex, so a run between testing the condition and falling asleep cannot
        // miss the notification. It stays true, so the second port run later goes through its
        // pause without stopping.
        liberar = true;
    }
    mudou.notify_all();
    EXPECT_TRUE(primeira->esperar(std::chrono::seconds(10)));
    EXPECT_TRUE(segunda->esperar(std::chrono::seconds(10)));
    EXPECT_TRUE(terceira->esperar(std::chrono::seconds(10)));
    // Read without the mutex because all three runs have ended and no other thread writes it.
    EXPECT_EQ(emPausa, 3);
    test::processarEventos();
    // The hook refers to local variables of this test and must be removed before they go out of
    // scope.
    TGeraEtiquetaTesteira::definirPausaConfirmacao(nullptr);
}

TEST(LabelRequest, CopyIsIndependentButSharesScreenReferences) {
    QStatusBar status;
    TEtiqueta original{};
    original.numeroCaixa = "A";
    original.idLoteEntrada = 5;
    original.BarraStatus = &status;
    // The copy is the request's own state: changing its text or its variant leaves the original
    // alone, while the widget pointer still refers to the same status bar.
    TEtiqueta copia = original;
    copia.numeroCaixa += "B";
    copia.idLoteEntrada = Variant::null();
    EXPECT_EQ(original.numeroCaixa, "A");
    EXPECT_EQ(original.idLoteEntrada, Variant(5));
    EXPECT_EQ(copia.BarraStatus, &status);
    // Braces give the empty request that the tests build on: empty text, zero numbers and null
    // widget pointers.
    const TEtiqueta zero{};
    EXPECT_TRUE(zero.idIdioma.isEmpty());
    EXPECT_EQ(zero.qtdEtiquetas, 0);
    EXPECT_EQ(zero.pesoLiquido, 0);
    EXPECT_EQ(zero.pnlConfirmaPesagem, nullptr);
}

} // namespace
} // namespace kapro
