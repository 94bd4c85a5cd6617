// The station's peripheral record and the scale-list statements on the in-memory database.
#include "Apoio.h"
#include "peripherals/TParametrizacaoPeriferico.h"
#include "platform/Resources.h"

#include <gtest/gtest.h>

namespace kapro {
namespace {

// The database holds one scale model and two stations: EST1 with nearly every column filled and
// EST2 with none. Each test adds the items it needs, so the same station can be loaded with and
// without them.
class Parametrizacao : public ::testing::Test {
protected:
    // The values are chosen to show what loading changes: names and routine are in lower case, the
    // stability text "ST" is longer than the one character kept, and stabilization is 0, unlike
    // the 1 of an unloaded record.
    void SetUp() override {
        base.exec(QStringLiteral(
            "insert into kapro_pcp.balanca (id_balanca, nome_modelo_balanca, rotina, forma_envio_peso) "
            "values (1, 'modelo g', 'g', 3)"));
        base.exec(QStringLiteral(
            "insert into kapro_pcp.parametro_balanca (id_parametro_balanca, codigo_empresa, estacao, "
            "balanca, porta, "
            "bits_segundos, bits_parada, paridade, controle_fluxo, caracter_estab, sleep, tamanho_string, "
            "utiliza_estabilizacao_balanca, porta_leitor, string_fim_leitor, paridade_leitor, "
            "terminal_sem_porta_serial) "
            "values (1, 1, 'EST1', 'modelo da estação', 'COM1', 9600, 2, 'ímpar', 'hardware', 'ST', 15, 7, "
            "0, 'COM2', "
            "'#', 'par', 0)"));
        base.exec(
            QStringLiteral("insert into kapro_pcp.parametro_balanca (id_parametro_balanca, codigo_empresa, "
                           "estacao) values (2, 1, 'EST2')"));
    }
    // Adds an item with only the given columns, leaving the others to the schema. The two lists
    // must match in number and order, and text values bring their own quotes. valores is
    // substituted last, so a percent sign in it is not taken for a placeholder; colunas must not
    // contain one followed by a digit.
    void item(int id, int estacao, const QString& colunas, const QString& valores) {
        base.exec(QStringLiteral("insert into kapro_pcp.parametro_balanca_item (id_parametro_balanca_item, "
                                 "id_parametro_balanca%1) values (%2, %3%4)")
                      .arg(colunas.isEmpty() ? QString() : QStringLiteral(", ") + colunas)
                      .arg(id)
                      .arg(estacao)
                      .arg(valores.isEmpty() ? QString() : QStringLiteral(", ") + valores));
    }
    test::BaseTeste base;
};

// Passing 0 asks for no particular item. With none in the table the station's row is enough to
// count as configured, and fields that only an item supplies stay empty or 0. Names come back in
// upper case, accents included, and "ST" is cut to "S".
TEST_F(Parametrizacao, StationWithoutItemsStillLoadsItsOwnValues) {
    const TParametrizacaoPeriferico p = CarregarParametrizacaoPeriferico(1, QStringLiteral("EST1"), 0);
    EXPECT_TRUE(p.Parametrizado);
    EXPECT_EQ(p.Balanca, QStringLiteral("MODELO DA ESTAÇÃO"));
    EXPECT_EQ(p.TipoRotinaBalanca, QStringLiteral("G"));
    EXPECT_EQ(p.PortaComunicacao, QStringLiteral("COM1"));
    EXPECT_EQ(p.PortaComunicacaoLeitor, QStringLiteral("COM2"));
    EXPECT_EQ(p.StringFimLeitor, QStringLiteral("#"));
    EXPECT_EQ(p.CaracterEstab, QStringLiteral("S"));
    EXPECT_EQ(p.TempoEspera, 15);
    EXPECT_EQ(p.BitsParada, 2);
    EXPECT_EQ(p.Paridade, TParidadePeriferico::ppImpar);
    EXPECT_EQ(p.ParidadeLeitor, TParidadePeriferico::ppPar);
    EXPECT_EQ(p.ControleFluxo, TControleFluxo::cfHardware);
    EXPECT_EQ(p.UtilizaEstabilizacaoBalanca, 0);
    EXPECT_EQ(p.TamanhoBuffer, 0);
    EXPECT_EQ(p.balancaComunicacao, QString());
    EXPECT_EQ(p.balancaIpPorta, 0);
    EXPECT_EQ(p.id_parametro_balanca.toDouble(), 1.0);
}

// Shows the order of precedence: the item's COM9 beats the station's COM1, a null on the item lets
// the station's odd parity through, and the linked model supplies the name and the weight format
// 3. The model's name also replaces the one typed on the station.
TEST_F(Parametrizacao, ItemValuesWinAndTheModelFillsTheRest) {
    item(10, 1,
         QStringLiteral("id_balanca, padrao, porta, tamanho_buffer, comunicacao, ip, ip_porta, "
                        "protocolo_captura_peso, paridade, caracter_estab"),
         QStringLiteral("1, 1, 'COM9', 25, 'I', '127.0.0.1', 40001, 1, null, null"));
    const TParametrizacaoPeriferico p = CarregarParametrizacaoPeriferico(1, QStringLiteral("EST1"), 0);
    EXPECT_EQ(p.Balanca, QStringLiteral("MODELO G"));
    EXPECT_EQ(p.TipoRotinaBalanca, QStringLiteral("G"));
    EXPECT_EQ(p.PortaComunicacao, QStringLiteral("COM9"));
    EXPECT_EQ(p.Paridade, TParidadePeriferico::ppImpar); // null on the item: the station's
    EXPECT_EQ(p.TamanhoBuffer, 25);
    EXPECT_EQ(p.FormaEnvioPeso, 3);
    EXPECT_EQ(p.balancaComunicacao, QStringLiteral("I"));
    EXPECT_EQ(p.balancaIpPorta, 40001); // above the signed 16-bit range
    EXPECT_EQ(p.protocoloBalancaPrix, 1);
    EXPECT_EQ(p.protocoloCapturaPeso, 1);
    EXPECT_EQ(p.id_parametro_balanca_item.toDouble(), 10.0);
}

#ifndef Q_OS_WIN
// Paths are case sensitive outside Windows, so upper-casing this one as is done with the names
// would point to a different device.
TEST_F(Parametrizacao, DevicePathsKeepTheirCase) {
    item(10, 1, QStringLiteral("porta"), QStringLiteral("'/dev/ttyUSB0'"));
    EXPECT_EQ(CarregarParametrizacaoPeriferico(1, QStringLiteral("EST1"), 0).PortaComunicacao,
              QStringLiteral("/dev/ttyUSB0"));
}
#endif

TEST_F(Parametrizacao, ItemChoiceAndMissingRows) {
    item(10, 1, QStringLiteral("padrao, porta"), QStringLiteral("0, 'COM5'"));
    item(11, 1, QStringLiteral("padrao, porta"), QStringLiteral("null, 'COM6'"));
    item(20, 2, QStringLiteral("porta"), QStringLiteral("'COM7'"));
    // No item is marked 1 as default. Item 11 has a null mark and wins over item 10, whose mark is
    // an explicit 0, even though 10 has the lower id.
    EXPECT_EQ(CarregarParametrizacaoPeriferico(1, QStringLiteral("EST1"), 0).PortaComunicacao,
              QStringLiteral("COM6"));
    // An explicit id overrides the default mark, so an item marked 0 can still be chosen.
    EXPECT_EQ(CarregarParametrizacaoPeriferico(1, QStringLiteral("EST1"), 10).PortaComunicacao,
              QStringLiteral("COM5"));
    // Without a model the station's model name stays and the routine is the generic one.
    EXPECT_EQ(CarregarParametrizacaoPeriferico(1, QStringLiteral("EST1"), 10).Balanca,
              QStringLiteral("MODELO DA ESTAÇÃO"));

    // Item 20 belongs to the other station, so asking EST1 for it finds nothing and does not fall
    // back to the station's row: stabilization is the record's own default of 1 and parity is
    // none, not the 0 and odd stored for EST1.
    const TParametrizacaoPeriferico outra = CarregarParametrizacaoPeriferico(1, QStringLiteral("EST1"), 20);
    EXPECT_FALSE(outra.Parametrizado);
    EXPECT_EQ(outra.UtilizaEstabilizacaoBalanca, 1);
    EXPECT_EQ(outra.Paridade, TParidadePeriferico::ppNenhum);
    EXPECT_FALSE(CarregarParametrizacaoPeriferico(1, QStringLiteral("NENHUMA"), 0).Parametrizado);
}

// Compares two statements over the same four items. The first lists only items linked to a model,
// the default one ahead; the second lists all four, the item without a model included.
TEST_F(Parametrizacao, ScaleListsNumberTheStationsPortsFromZero) {
    item(10, 1, QStringLiteral("id_balanca, padrao, porta, comunicacao"),
         QStringLiteral("1, 0, 'COM2', 'S'"));
    item(11, 1, QStringLiteral("id_balanca, padrao, porta, comunicacao"),
         QStringLiteral("1, 1, 'COM1', 'S'"));
    item(12, 1, QStringLiteral("id_balanca, padrao, ip, ip_porta, comunicacao"),
         QStringLiteral("1, 0, '10.0.0.5', 4001, 'I'"));
    item(13, 1, QStringLiteral("padrao, porta, comunicacao"), QStringLiteral("0, 'COM3', 'S'")); // no model

    TQuery balancas;
    balancas.setSql(resourceText(QStringLiteral(":/peripherals/sql/Q_Balanca.sql")));
    balancas.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(1);
    balancas.paramByName(QStringLiteral("NOME_ESTACAO")).setAsString(QStringLiteral("EST1"));
    balancas.open();
    ASSERT_EQ(balancas.recordCount(), 3); // the item without a model is not listed
    // Item 11 comes first because it is the default, although item 10 has the lower id. Its index
    // is 0 because COM1 is the first of the station's ports.
    EXPECT_EQ(balancas.fieldByName(QStringLiteral("ID_PARAMETRO_BALANCA_ITEM")).asInteger(),
              11); // default first
    EXPECT_EQ(balancas.fieldByName(QStringLiteral("INDICE")).asInteger(), 0);

    TQuery lista;
    lista.setSql(resourceText(QStringLiteral(":/peripherals/sql/Q_ListaBalanca.sql")));
    lista.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(1);
    lista.paramByName(QStringLiteral("NOME_ESTACAO")).setAsString(QStringLiteral("EST1"));
    lista.open();
    QStringList portas;
    for (lista.first(); !lista.eof(); lista.next())
        portas << QStringLiteral("%1:%2:%3")
                      .arg(lista.fieldByName(QStringLiteral("INDICE")).asInteger())
                      .arg(lista.fieldByName(QStringLiteral("PORTA")).asString())
                      .arg(lista.fieldByName(QStringLiteral("ID_PARAMETRO_BALANCA_ITEM")).asInteger());
    // The index follows the port name and not the item id or the default mark: COM1, COM2, COM3.
    // The network scale has no port, so its text is empty between the colons and it comes last
    // with index 3.
    EXPECT_EQ(portas, QStringList({QStringLiteral("0:COM1:11"), QStringLiteral("1:COM2:10"),
                                   QStringLiteral("2:COM3:13"), QStringLiteral("3::12")}));
}

} // namespace
} // namespace kapro
