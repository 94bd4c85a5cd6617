// The spooler channel against a private CUPS daemon whose default queue prints to a loopback printer.
#include "labels/SaidaSpool.h"
#include "CupsPrivado.h"
#include "ReceptorTcp.h"
#include "Trabalhador.h"
#include "fixtures/DbFixture.h"
#include "labels/StatusImpressora.h"
#include "labels/TGeraEtiquetaTesteira.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kapro {
namespace {

class Spool : public ::testing::Test {
protected:
    void SetUp() override {
        if (!cups.ok())
            GTEST_SKIP() << cups.motivo().toStdString();
    }
    QString arquivo(const QByteArray& conteudo) {
        const QString caminho = pasta.filePath("etiqueta_1");
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
        return caminho;
    }

    test::ReceptorTcp impressora;
    test::CupsPrivado cups{impressora.porta()};
    QTemporaryDir pasta;
};

#ifdef KAPRO_HAVE_CUPS
TEST_F(Spool, RawJobOfDefaultQueueReachesPrinterUnchanged) {
    const QByteArray etiqueta = "A  12,50\r\nLINHA 2 çã\r\n";
    const ResultadoSpool r = enviarJobSpool(arquivo(etiqueta), QString());
    EXPECT_EQ(r.falha, EtapaSpool::Nenhuma);
    EXPECT_EQ(r.codigo, 0);
    EXPECT_EQ(impressora.conexao(0), etiqueta) << cups.registroErros().toStdString();
}

TEST_F(Spool, UnknownQueueFailsAtOpeningWithACode) {
    const ResultadoSpool r = enviarJobSpool(arquivo("x"), QStringLiteral("nao_existe"));
    EXPECT_EQ(r.falha, EtapaSpool::Abertura);
    EXPECT_NE(r.codigo, 0);
}

// A text layout through the spooler: the file's lines reach the printer unchanged, two per data row.
TEST_F(Spool, TextLayoutJobCarriesTheLinesOfEachRow) {
    test::DbFixture db;
    db.empresa();
    db.parametros();
    db.linha();
    const test::Id layout =
        test::layoutTextoDoisRegistros(db, "SELECT 12.5 PESO FROM DUAL UNION ALL SELECT 3 FROM DUAL");

    test::Trabalhador trabalhador;
    TEtiqueta e{};
    e.imprimeTesteira = true;
    e.usaSpoolImpressora = true;
    e.numeroCaixa = QStringLiteral("55");
    e.idLayoutImpressao = static_cast<double>(layout);
    ASSERT_TRUE(trabalhador.rodar(e));
    EXPECT_EQ(impressora.conexao(0), "A  12,50\r\nFIM\r\nA  3,00\r\nFIM\r\n")
        << cups.registroErros().toStdString();
    EXPECT_TRUE(trabalhador.mensagens().empty());

    // No spooler to talk to: the default-printer message, font size 9.
    const QByteArray servidor = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", "127.0.0.1:1");
    test::Trabalhador semSpool;
    ASSERT_TRUE(semSpool.rodar(e));
    qputenv("CUPS_SERVER", servidor);
    ASSERT_EQ(semSpool.mensagens().size(), 1u);
    EXPECT_TRUE(
        semSpool.mensagens()[0].texto.startsWith("Impressora Padrão não localizada !\rCaso não exista"));
    EXPECT_EQ(semSpool.mensagens()[0].tamanhoFonte, 9);
}

// The default queue prints to a network printer: the label worker asks it for its status as it asks
// a tcp:// port, and a printer out of paper gets no job. (Asked from the worker's own thread: libcups
// keeps the server of a thread's first request, and each test has a spooler of its own.)
TEST_F(Spool, AQueueOnASocketPrinterIsAskedForItsStatus) {
    test::DbFixture db;
    db.empresa();
    db.parametros();
    db.linha();
    TEtiqueta e{};
    e.imprimeTesteira = true;
    e.usaSpoolImpressora = true;
    e.numeroCaixa = QStringLiteral("55");
    e.idLayoutImpressao = static_cast<double>(test::layoutTextoDoisRegistros(db, "SELECT 1 PESO FROM DUAL"));
    impressora.impressora().definirEstado(sim::EstadoImpressora::SemPapel);
    test::Trabalhador trabalhador;
    ASSERT_TRUE(trabalhador.rodar(e));
    EXPECT_FALSE(trabalhador.conclusao().etiquetaImpressa());
    EXPECT_EQ(trabalhador.conclusao().motivoFalha(), QStringLiteral("sem papel"));
    EXPECT_TRUE(impressora.conexao(0, std::chrono::milliseconds(500)).isEmpty());
    condicaoNova(impressora.endereco(), CondicaoImpressora::Pronta);
}
#endif

} // namespace
} // namespace kapro
