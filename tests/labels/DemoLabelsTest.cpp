// The demo plant's label layouts as the label worker prints them: the box labels (ZPL in every
// resolution, and the text layout through the port channel) print net, tare and gross weights that
// add up, Portuguese texts in UTF-8 and a GS1-128 element string that matches the box; the error
// pre-label shows the error and the reading of its production-log row.
#include "Trabalhador.h"
#include "data/DatabaseRoutines.h"
#include "fixtures/DbFixture.h"
#include "server/Server.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <mutex>

namespace kapro {
namespace {

constexpr double kProducao = 46371; // 15/12/2026
constexpr double kValidade = 46401; // 14/01/2027

QString ler(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<ausente>");
}

// GS1 check digit: weights 3 and 1 from the rightmost data digit.
bool digitoVerificadorValido(const QString& gtin) {
    int soma = 0;
    for (int i = 0; i < gtin.size() - 1; ++i)
        soma += gtin[gtin.size() - 2 - i].digitValue() * (i % 2 == 0 ? 3 : 1);
    return (10 - soma % 10) % 10 == gtin.back().digitValue();
}

class DemoLabels : public test::DbFixtureTest {
protected:
    void SetUp() override {
        server::loadDemoPlant(db.handle());
        db.exec("update kapro_pcp.parametro_balanca set estacao = :estacao, porta_impressora_1 = :porta",
                {{"estacao", NomeEstacao()}, {"porta", porta}});
    }

    // A box of product 4 (costela, box tare 0.8 kg) as the reading thread asks for its label; the
    // PESO_BRUTO parameter carries only the tare added back by the weighing, none here.
    TEtiqueta caixa(double layout, double produto = 4) const {
        TEtiqueta e{};
        e.imprimeTesteira = true;
        e.qtdEtiquetas = 1;
        e.numeroCaixa = QStringLiteral("000000027");
        e.portaImpressora = porta;
        e.idLayoutImpressao = layout;
        e.idLinhaProducao = 1;
        e.sequencialProduto = produto;
        e.pesoLiquido = 19.7;
        e.taraCaixa = 0.8;
        e.pesoBruto = 19.7;
        e.dataProducao = kProducao;
        e.dataImpressa = kProducao;
        e.dataValidade = kValidade;
        return e;
    }

    QString gtin(double produto) {
        return db.scalar("select gtin from kapro_ven.produto where sequencial_produto = :p", {{"p", produto}})
            .toString();
    }

    test::Trabalhador trabalhador;
    QTemporaryDir dir;
    QString porta = dir.filePath(QStringLiteral("impressora.prn"));
};

TEST_F(DemoLabels, BoxLabelsPrintTheWeightsAndAGs1BarcodeOfTheBox) {
    struct Caso {
        const char* nome;
        double layout;
        double produto;
        const char* resolucao;
    };
    for (const Caso& c : {Caso{"ZPL 203 dpi", 1, 4, "1"}, Caso{"ZPL 300 dpi", 1, 4, "2"},
                          Caso{"ZPL 600 dpi", 1, 4, "3"}, Caso{"texto", 2, 2, "1"}}) {
        SCOPED_TRACE(c.nome);
        db.exec("update kapro_pcp.parametro_balanca set resolucao_impressora_zebra = :r",
                {{"r", c.resolucao}});
        ASSERT_TRUE(trabalhador.rodar(caixa(c.layout, c.produto)));
        const QString etiqueta = ler(porta);
        EXPECT_TRUE(etiqueta.startsWith(QLatin1String("^XA^CI28"))) << qPrintable(etiqueta); // UTF-8
        EXPECT_TRUE(etiqueta.endsWith(QLatin1String("^XZ\r\n"))) << qPrintable(etiqueta);
        for (const char* texto :
             {"^FDPeso líquido: 19,700 kg^FS", "^FDTara da caixa: 0,800 kg^FS", "^FDPeso bruto: 20,500 kg^FS",
              "Produção: 15/12/2026", "Validade: 14/01/2027"})
            EXPECT_TRUE(etiqueta.contains(QString::fromUtf8(texto))) << texto << "\n" << qPrintable(etiqueta);

        // Code 128 in GS1 mode (D): FNC1 first, parentheses printed below the bars only.
        static const QRegularExpression gs1(QStringLiteral(
            R"(\^BCN,\d+,Y,N,N,D\^FD\(01\)(\d{14})\(3103\)(\d{6})\(11\)(\d{6})\(17\)(\d{6})\(21\)([!-~]{1,20})\^FS)"));
        const QRegularExpressionMatch m = gs1.match(etiqueta);
        ASSERT_TRUE(m.hasMatch()) << qPrintable(etiqueta);
        EXPECT_EQ(m.captured(1), gtin(c.produto));
        EXPECT_TRUE(m.captured(1).startsWith(u'9')) << "variable-measure trade item";
        EXPECT_TRUE(digitoVerificadorValido(m.captured(1))) << qPrintable(m.captured(1));
        EXPECT_EQ(m.captured(2), QStringLiteral("019700")); // net weight, grams
        EXPECT_EQ(m.captured(3), QStringLiteral("261215"));
        EXPECT_EQ(m.captured(4), QStringLiteral("270114"));
        EXPECT_EQ(m.captured(5), QStringLiteral("000000027"));
    }
}

TEST_F(DemoLabels, EveryProductHasAValidVariableMeasureGtin) {
    for (double produto = 1; produto <= 5; ++produto) {
        const QString g = gtin(produto);
        EXPECT_EQ(g.size(), 14) << produto;
        EXPECT_TRUE(g.startsWith(u'9')) << produto;
        EXPECT_TRUE(digitoVerificadorValido(g)) << qPrintable(g);
    }
}

TEST_F(DemoLabels, ErrorPreLabelShowsTheErrorAndTheReadingOfItsLogRow) {
    const auto id = db.producaoAutomatica({{"mensagem_erro", "ERROR_0018: Coleta de amostra não realizada!"},
                                           {"string_plc", "0000102340000000041110120%020000g"}});
    TEtiqueta e = caixa(3);
    e.numeroCaixa = QString::number(id);
    ASSERT_TRUE(trabalhador.rodar(e));
    const QString etiqueta = ler(porta);
    for (const QString& texto :
         {QStringLiteral("^FDLEITURA COM ERRO^FS"), QStringLiteral("^FDRegistro: %1 ").arg(id),
          QStringLiteral("^FDERROR_0018^FS"), QStringLiteral("^FDColeta de amostra não realizada!^FS"),
          QStringLiteral("^FDLeitura: 0000102340000000041110120%020000g^FS")})
        EXPECT_TRUE(etiqueta.contains(texto)) << qPrintable(texto) << "\n" << qPrintable(etiqueta);
}

} // namespace
} // namespace kapro
