// ImprimirLayoutEtiqueta on a real database: one label per data row, the layout checks and their
// messages, parameter look-up ignoring case, and the station's printer resolution.
#include "labels/U_EtiquetaZPL.h"
#include "ReceptorTcp.h"
#include "fixtures/DbFixture.h"

#include <gtest/gtest.h>

namespace kapro {
namespace {

using test::Row;

class LayoutZpl : public test::DbFixtureTest {
protected:
    // Only the company is created here; the tests add the layouts and station rows they need.
    void SetUp() override { db.empresa(); }

    // Address of the loopback receiver, which stands in for the printer. Its connections are
    // numbered from 0 across the whole test, so a later print is read under the next index.
    QString porta() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(impressora.porta()); }

    // The message of the exception raised, or "" when none.
    QString falha(double id, const QString& resolucao, const TParametrosEtiquetaList& lista = {}) {
        try {
            // The result is dropped: an empty string returned by falha says only that nothing was
            // thrown, not that a label was sent.
            ImprimirLayoutEtiqueta(lista, porta(), QString(), id, resolucao);
        } catch (const std::exception& e) {
            return QString::fromStdString(e.what());
        }
        return {};
    }

    test::ReceptorTcp impressora;
};

TEST_F(LayoutZpl, EveryRowIsOneLabelFromAFreshCopy) {
    // The three rows give PRODUTO as C1, C2 and C3, from the parameter C and the row number. The
    // lower-case placeholder is filled as well, because the exact spelling also occurs in the
    // layout. If the rows shared one text, the first would use up the placeholders and all three
    // labels would read C1.
    const auto id = db.layout(
        {{"sql", "SELECT :numero_caixa || N PRODUTO, '410062006300' NOME FROM "
                 "(SELECT 1 N FROM DUAL UNION ALL SELECT 2 FROM DUAL UNION ALL SELECT 3 FROM DUAL)"},
         {"layout_etiqueta", "^XA^FD<<PRODUTO>>^FS^FD<<UNICODE NOME>>^FS^FD<<produto>>^XZ"}});
    TParametrosEtiquetaList lista;
    // Added in upper case while the SQL names it in lower case; the look-up ignores the
    // difference.
    lista.Add("NUMERO_CAIXA", TFieldType::ftString, Variant("C"));
    lista.Add("EXTRA", TFieldType::ftFloat, Variant(1.0)); // not named by the SQL: ignored
    EXPECT_TRUE(ImprimirLayoutEtiqueta(lista, porta(), QString(), static_cast<double>(id), "1"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(impressora.conexao(i),
                  QStringLiteral("^XA^FDC%1^FS^FDAbc^FS^FDC%1^XZ\r\n").arg(i + 1).toUtf8());
}

// Each label records the layout's use, unless its requester already did (a box's reading, with the box).
TEST_F(LayoutZpl, TheUseIsRecordedUnlessTheRequesterDid) {
    const auto id = db.layout({{"sql", "SELECT 1 A FROM DUAL"}, {"layout_etiqueta", "^XA^XZ"}});
    // Reads the date without a condition, which works because this test creates a single layout.
    const auto usado = [&] {
        return db.scalar(QStringLiteral("SELECT data_utilizacao FROM kapro_ven.layout_exp")).isEmptyOrNull()
                   ? QStringLiteral("não")
                   : QStringLiteral("sim");
    };
    // The call that must not record comes first: once the date is set, a later call that left it
    // alone could not be told from one that wrote it.
    EXPECT_TRUE(ImprimirLayoutEtiqueta({}, porta(), QString(), static_cast<double>(id), "1", false));
    EXPECT_EQ(usado(), QStringLiteral("não"));
    EXPECT_TRUE(ImprimirLayoutEtiqueta({}, porta(), QString(), static_cast<double>(id), "1"));
    EXPECT_EQ(usado(), QStringLiteral("sim"));
}

// A resolution without a ZPL column fails with its reason instead of sending nothing as if printed.
TEST_F(LayoutZpl, NoRowsPrintNothingAndAnUnknownResolutionFails) {
    const auto vazio = db.layout({{"sql", "SELECT 1 A FROM DUAL WHERE 1 = 0"}});
    const auto umaLinha = db.layout({{"sql", "SELECT 1 A FROM DUAL"}});
    // No data row is not an error: the call returns true and opens no label.
    EXPECT_TRUE(ImprimirLayoutEtiqueta({}, porta(), QString(), static_cast<double>(vazio), "1"));
    EXPECT_EQ(falha(static_cast<double>(umaLinha), "4"),
              QStringLiteral("Resolução da impressora de etiquetas (4) não prevista para o Layout Etiqueta "
                             "(%1): use 1 (203 dpi), 2 (300 dpi) ou 3 (600 dpi). Por favor verifique.")
                  .arg(umaLinha));
    // Covers both calls above: after 300 ms not even a first connection has delivered anything, so
    // the resolution is refused before any data is sent.
    EXPECT_TRUE(impressora.conexao(0, std::chrono::milliseconds(300)).isEmpty());
}

TEST_F(LayoutZpl, StationResolutionChoosesTheZplColumn) {
    // Both columns are filled with different text, so the output shows which one was chosen.
    const auto id = db.layout({{"sql", "SELECT 1 A FROM DUAL"},
                               {"layout_etiqueta", "^XA203^XZ"},
                               {"layout_etiqueta_300dpi", "^XA300^XZ"}});
    // An empty resolution means that the station's setting decides, with "1" (203 dpi) when there
    // is none.
    EXPECT_TRUE(ImprimirLayoutEtiqueta({}, porta(), QString(), static_cast<double>(id),
                                       QString())); // no station: "1"
    EXPECT_EQ(impressora.conexao(0), "^XA203^XZ\r\n");
    db.estacao({{"resolucao_impressora_zebra", "2"}});
    db.exec("BEGIN KAPRO.PKG_KAPRO.SET_EMPRESA(1); END;"); // the station row is the session company's
    // The same call as before now finds the station row with "2" and takes the 300 dpi column.
    EXPECT_TRUE(ImprimirLayoutEtiqueta({}, porta(), QString(), static_cast<double>(id), QString()));
    EXPECT_EQ(impressora.conexao(1), "^XA300^XZ\r\n");
    // A station row whose resolution was never set prints as a station without a row does.
    db.exec("update kapro_pcp.parametro_balanca set resolucao_impressora_zebra = null");
    EXPECT_TRUE(ImprimirLayoutEtiqueta({}, porta(), QString(), static_cast<double>(id), QString()));
    EXPECT_EQ(impressora.conexao(2), "^XA203^XZ\r\n");
}

TEST_F(LayoutZpl, LayoutChecksAndParameterMessages) {
    // A text layout exists in the table but counts as not found here, since only ZPL layouts can
    // be printed this way.
    const auto texto = db.layout({{"novo_layout", 0}});
    const auto semSql = db.layout({{"sql", "  "}});
    // The blank 300 dpi column matters only when resolution "2" is asked for, as the check looks
    // at the chosen column.
    const auto sem300 = db.layout({{"layout_etiqueta_300dpi", " "}});
    // Used twice: with no parameters given the SQL's :PESO is unknown, and with textoNoReal it is
    // found but its text does not convert to a number.
    const auto comParametro = db.layout({{"sql", "SELECT :PESO P FROM DUAL"}});
    TParametrosEtiquetaList textoNoReal;
    textoNoReal.Add("peso", TFieldType::ftFloat, Variant("abc"));
    const auto n = [](test::Id id) { return QString::number(id); };
    // The id is printed with a decimal comma, 999.5 as 999,5.
    EXPECT_EQ(falha(999.5, "1"), "Layout Etiqueta (999,5) não localizado. Por favor verifique.");
    EXPECT_EQ(falha(texto, "1"), "Layout Etiqueta (" + n(texto) + ") não localizado. Por favor verifique.");
    EXPECT_EQ(falha(semSql, "1"),
              "O campo Comando SQL do Layout Etiqueta (" + n(semSql) + ") está vazio. Por favor verifique.");
    EXPECT_EQ(falha(sem300, "2"), "O campo Código ZPL 300 dpi do Layout Etiqueta (" + n(sem300) +
                                      ") está vazio. Por favor verifique.");
    EXPECT_EQ(falha(comParametro, "1"), "Parâmetro (PESO) informado no SQL do Layout de Etiqueta (" +
                                            n(comParametro) + ") não previsto na Rotina de Impressão");
    // The message names the parameter as the SQL spells it, PESO, although the list holds it in
    // lower case.
    EXPECT_EQ(falha(comParametro, "1", textoNoReal),
              "Atenção Problemas no parâmetro PESO com valor abc e tipo de dados 6");
}

TEST(ParametrosEtiquetaList, LookUpIgnoresCaseAndGetChecksTheIndex) {
    TParametrosEtiquetaList lista;
    // Add returns the position of the new entry, counted from 0, which Get accepts.
    EXPECT_EQ(lista.Add("NUMERO_CAIXA", TFieldType::ftString, Variant("1")), 0);
    EXPECT_EQ(lista.GetParam("numero_caixa"), lista.Get(0));
    // An unknown name gives null, which callers must test, while an index past the end throws.
    EXPECT_EQ(lista.GetParam("PESO"), nullptr);
    EXPECT_THROW(lista.Get(1), std::out_of_range);
}

} // namespace
} // namespace kapro
