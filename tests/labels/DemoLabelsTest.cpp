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
        e.numeroAlibi = 7;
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

// A plant must be able to ship what the demo prints: every field inside the label's width (text in
// a field block that ends inside it, each symbol's bars and quiet zones too) and every GS1-128 symbol
// within GS1's 48 data characters.
struct Conferencia {
    QStringList simbolos; // the element strings of the GS1-128 symbols, in order
    QStringList foraDaLargura;
};

// Code 128 modules of a GS1 symbol (start, FNC1, digit pairs in set C, other characters in set B
// with their switch, check character, stop, quiet zones of 10 modules).
int modulosCode128(const QString& dados) {
    int codigos = 2;
    bool conjuntoC = true;
    for (qsizetype i = 0; i < dados.size();) {
        const bool par = i + 1 < dados.size() && dados[i].isDigit() && dados[i + 1].isDigit();
        if (par != conjuntoC) {
            ++codigos;
            conjuntoC = par;
        }
        ++codigos;
        i += par ? 2 : 1;
    }
    return (codigos + 1) * 11 + 13 + 20;
}

Conferencia conferir(const QString& etiqueta) {
    Conferencia c;
    static const QRegularExpression largura(QStringLiteral(R"(\^PW(\d+))"));
    static const QRegularExpression origem(QStringLiteral(R"(^(\d+),(\d+))"));
    static const QRegularExpression bloco(QStringLiteral(R"(\^FB(\d+),)"));
    static const QRegularExpression modulo(QStringLiteral(R"(\^BY(\d+))"));
    static const QRegularExpression dados(QStringLiteral(R"(\^FD(.*)\^FS)"));
    const int pw = largura.match(etiqueta).captured(1).toInt();
    const QStringList campos = etiqueta.split(QStringLiteral("^FO")).mid(1);
    for (const QString& campo : campos) {
        const int x = origem.match(campo).captured(1).toInt();
        const QString fd = dados.match(campo).captured(1);
        if (campo.contains(QLatin1String("^BC"))) {
            c.simbolos << fd;
            QString semParenteses = fd;
            semParenteses.remove(u'(').remove(u')');
            const int fim = x + modulosCode128(semParenteses) * modulo.match(campo).captured(1).toInt();
            if (fim > pw)
                c.foraDaLargura << QStringLiteral("%1 (até %2 de %3)").arg(fd).arg(fim).arg(pw);
        } else if (campo.contains(QLatin1String("^A0"))) {
            const QRegularExpressionMatch b = bloco.match(campo);
            if (!b.hasMatch() || x + b.captured(1).toInt() > pw)
                c.foraDaLargura << fd;
        }
    }
    return c;
}

int caracteresGs1(const QString& simbolo) {
    return static_cast<int>(QString(simbolo).remove(u'(').remove(u')').size());
}

TEST_F(DemoLabels, BoxLabelsPrintTheWeightsAndTwoGs1SymbolsThatFitTheLabel) {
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
        const QString codigo =
            db.scalar("select codigo_produto from kapro_ven.produto where sequencial_produto = :p",
                      {{"p", c.produto}})
                .toString();
        for (const QString& texto :
             {QStringLiteral("^FDPeso líquido: 19,700 kg^FS"),
              QStringLiteral("^FDTara da caixa: 0,800 kg^FS"),
              QStringLiteral("^FDPeso bruto: 20,500 kg   Alibi nº 7^FS"),
              QStringLiteral("Produção: 15/12/2026"), QStringLiteral("Validade: 14/01/2027"),
              QStringLiteral("Produto: %1 ").arg(codigo)})
            EXPECT_TRUE(etiqueta.contains(texto)) << qPrintable(texto) << "\n" << qPrintable(etiqueta);

        // Code 128 in GS1 mode (D): FNC1 first; the element string is printed as text below the bars.
        EXPECT_EQ(etiqueta.count(QRegularExpression(QStringLiteral(R"(\^BCN,\d+,N,N,N,D\^FD)"))), 2);
        const Conferencia conf = conferir(etiqueta);
        EXPECT_TRUE(conf.foraDaLargura.isEmpty()) << qPrintable(conf.foraDaLargura.join(u'\n'));
        ASSERT_EQ(conf.simbolos.size(), 2) << qPrintable(etiqueta);
        for (const QString& simbolo : conf.simbolos) {
            EXPECT_LE(caracteresGs1(simbolo), 48) << qPrintable(simbolo);
            EXPECT_EQ(etiqueta.count(simbolo), 2) << "bars and text: " << qPrintable(simbolo);
        }
        static const QRegularExpression produto(
            QStringLiteral(R"(^\(01\)(\d{14})\(3103\)(\d{6})\(11\)(\d{6})$)"));
        static const QRegularExpression caixa(QStringLiteral(R"(^\(17\)(\d{6})\(21\)([!-~]{1,20})$)"));
        const QRegularExpressionMatch p = produto.match(conf.simbolos[0]);
        const QRegularExpressionMatch cx = caixa.match(conf.simbolos[1]);
        ASSERT_TRUE(p.hasMatch() && cx.hasMatch()) << qPrintable(conf.simbolos.join(u' '));
        EXPECT_EQ(p.captured(1), gtin(c.produto));
        EXPECT_TRUE(p.captured(1).startsWith(u'9')) << "variable-measure trade item";
        EXPECT_TRUE(digitoVerificadorValido(p.captured(1))) << qPrintable(p.captured(1));
        EXPECT_EQ(p.captured(2), QStringLiteral("019700")); // net weight, grams
        EXPECT_EQ(p.captured(3), QStringLiteral("261215"));
        EXPECT_EQ(cx.captured(1), QStringLiteral("270114"));
        EXPECT_EQ(cx.captured(2), QStringLiteral("000000027"));
    }
}

// The export order's box says where it goes and which separation lot it is in.
TEST_F(DemoLabels, ExportBoxLabelShowsTheDestinationAndTheSeparationLot) {
    db.exec("update kapro_pcp.pre_etiqueta set id_lote_separacao = 1 where id_pre_etiqueta = 21");
    const QString dataLote =
        db.scalar("select to_char(data_lote, 'DD/MM/YYYY') from kapro_pcp.lote_separacao where "
                  "id_lote_separacao = 1")
            .toString();
    TEtiqueta e = caixa(1);
    e.idItemTabelaPcp = 1021;
    e.PreEtiquetaID = 21;
    ASSERT_TRUE(trabalhador.rodar(e));
    const QString etiqueta = ler(porta);
    const QString esperado =
        QStringLiteral("^FDDestino: EXPORTAÇÃO CHINA   Lote de separação: 1 de %1^FS").arg(dataLote);
    EXPECT_TRUE(etiqueta.contains(esperado)) << qPrintable(esperado) << "\n" << qPrintable(etiqueta);
    EXPECT_TRUE(conferir(etiqueta).foraDaLargura.isEmpty());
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
    EXPECT_TRUE(conferir(etiqueta).foraDaLargura.isEmpty()) << qPrintable(etiqueta);
    for (const QString& texto :
         {QStringLiteral("^FDLEITURA COM ERRO^FS"), QStringLiteral("^FDRegistro: %1 ").arg(id),
          QStringLiteral("^FDERROR_0018^FS"), QStringLiteral("^FDColeta de amostra não realizada!^FS"),
          QStringLiteral("^FDLeitura: 0000102340000000041110120%020000g^FS")})
        EXPECT_TRUE(etiqueta.contains(texto)) << qPrintable(texto) << "\n" << qPrintable(etiqueta);
}

// A box outside its weight limits: the error label shows the weight read and the limits it missed.
TEST_F(DemoLabels, WeightErrorLabelShowsTheWeightAndTheLimits) {
    const auto id = db.producaoAutomatica({{"mensagem_erro", "ERROR_0008: Peso abaixo do permitido"},
                                           {"id_pre_etiqueta", 1},
                                           {"id_tabela_pcp", 100},
                                           {"string_plc", "0000102340000000001110120007500g"}});
    TEtiqueta e = caixa(3);
    e.numeroCaixa = QString::number(id);
    ASSERT_TRUE(trabalhador.rodar(e));
    for (const test::Mensagem& m : trabalhador.mensagens())
        ADD_FAILURE() << qPrintable(m.texto);
    const QString etiqueta = ler(porta);
    const QString esperado =
        QStringLiteral("^FDPeso lido: 7,500 kg   Limites do líquido: 8,000 a 25,000 kg^FS");
    EXPECT_TRUE(etiqueta.contains(esperado)) << qPrintable(etiqueta);
    EXPECT_TRUE(conferir(etiqueta).foraDaLargura.isEmpty()) << qPrintable(etiqueta);
}

} // namespace
} // namespace kapro
