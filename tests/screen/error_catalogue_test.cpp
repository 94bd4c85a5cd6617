// The error catalogue, its Q_ListError statement and the printed error list.
#include "data/TsiLangDispatcher.h"
#include "fixtures/Pdf.h"
#include "report/Document.h"
#include "report/Output.h"
#include "screen/ErrorCatalogue.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kapro;

namespace {
// Feeds the report straight from the catalogue, so the layout tests need no database. Field order
// must match the order of the values in each row.
report::RowSet catalogueRows() {
    report::RowSet set;
    set.fields = {"CODIGO", "DESCRICAO", "LABEL1", "LABEL2"};
    for (const ErrorCatalogueEntry& e : errorCatalogue())
        set.rows.push_back({e.codigo, QString::fromUtf8(e.descricao), e.label1, e.label2});
    return set;
}
} // namespace

TEST(ErrorCatalogue, ThirtyCodesInOrderWithSampleReadingsUpTo0010) {
    const auto& c = errorCatalogue();
    ASSERT_EQ(c.size(), 30u);
    EXPECT_STREQ(c.front().codigo, "ERROR_0001");
    // The codes run without a gap up to 0022 and then jump to 9992, which gives 22 + 8 = 30
    // entries.
    EXPECT_STREQ(c[21].codigo, "ERROR_0022");
    EXPECT_STREQ(c[22].codigo, "ERROR_9992");
    EXPECT_STREQ(c.back().codigo, "ERROR_9999");
    const QRegularExpression code(QStringLiteral("^ERROR_\\d{4}$"));
    for (size_t i = 0; i < c.size(); ++i) {
        EXPECT_TRUE(code.match(c[i].codigo).hasMatch()) << c[i].codigo;
        if (i > 0) {
            // Comparing as text is enough because the pattern above fixes four digits; strictly
            // less also rules out duplicates.
            EXPECT_LT(QString(c[i - 1].codigo), QString(c[i].codigo));
        }
        // Only the first ten entries, ERROR_0001 to ERROR_0010, carry sample readings. Both labels
        // must be filled there and empty in the rest.
        const bool readingCode = i < 10;
        EXPECT_EQ(QString(c[i].label1).isEmpty(), !readingCode) << c[i].codigo;
        EXPECT_EQ(QString(c[i].label2).isEmpty(), !readingCode) << c[i].codigo;
    }
    EXPECT_STREQ(c[9].descricao, "ERROR_0010: Não leitura de quantidade de peças");
    EXPECT_STREQ(c[5].label2, "CCCCCCCCCSSSSSSSSSSTPP");
    EXPECT_STREQ(c.back().descricao, "Erro geral");
}

// Thirty selects need 29 joins between them. Only the first select names the columns, as the start
// and end of the text show: the last one has bare values.
TEST(ErrorCatalogue, ListErrorIsOneSelectFromDualPerCodeNamedByTheFirst) {
    const QString sql = listErrorSql();
    EXPECT_EQ(sql.count(QStringLiteral("FROM DUAL")), 30);
    EXPECT_EQ(sql.count(QStringLiteral("UNION ALL")), 29);
    EXPECT_TRUE(
        sql.startsWith(QStringLiteral("SELECT 'ERROR_0001' CODIGO, 'Não leitura de pré-etiqueta na balança' "
                                      "DESCRICAO, 'CB1_Balanza")));
    // An apostrophe inside a description is doubled, or it would end the SQL literal early.
    EXPECT_TRUE(sql.contains(
        QStringLiteral("'Erro ao montar estrutura de leitura: Quantidade de tag''s divergente'")));
    EXPECT_TRUE(sql.endsWith(QStringLiteral("SELECT 'ERROR_9999', 'Erro geral', '', '' FROM DUAL")));
}

// Lays out the report and follows it into the PDF. Title and column caption must be found twice,
// once per page, and each code at least once.
TEST(ErrorListReport, PrintsAllThirtyRowsOnTwoLetterPages) {
    report::Report r = listErrorLayout();
    r.pipeline = catalogueRows;
    const report::Document doc = report::Document::generate(r);
    ASSERT_EQ(doc.pageCount(), 2);
    // 215.9 mm is the 8.5 inch width of Letter paper.
    EXPECT_DOUBLE_EQ(doc.paperSize().width(), 215.9);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("erros.pdf"));
    report::exportPdf(doc, path);
    EXPECT_EQ(test::pdfPageCount(path), 2);
    test::keepPdf(path, QStringLiteral("lista_erros.pdf"));
    const QString text = test::pdfText(path);
    EXPECT_EQ(text.count(QStringLiteral("Tabela de Erros do PLC / ERP")), 2);
    EXPECT_EQ(text.count(QStringLiteral("Código DataMatrix")), 2);
    EXPECT_TRUE(text.contains(QStringLiteral("Velantra - Sistemas Coperativos")));
    EXPECT_TRUE(text.contains(QStringLiteral("Página 2 de 2")));
    for (const ErrorCatalogueEntry& e : errorCatalogue())
        EXPECT_TRUE(text.contains(e.codigo)) << e.codigo;
    // Compares positions in the extracted text, so the first code has to come before the last one.
    EXPECT_LT(text.indexOf(QStringLiteral("ERROR_0001")), text.indexOf(QStringLiteral("ERROR_9999")));
    // A sample reading that contains a percent sign must be printed unchanged.
    EXPECT_TRUE(text.contains(QStringLiteral("0000000000000000000000%12345g")));
}

// In Spanish and English the list's captions and its footer's page text follow the language (laid
// out when the list is made); the maker's line stays as it is.
TEST(ErrorListReport, CaptionsAndFooterFollowTheActiveLanguage) {
    TsiLangDispatcher idioma;
    const struct {
        int linguagem;
        const char* titulo;
        const char* pagina;
    } casos[] = {{3, "PLC / ERP error table", "Page 2 of 2"},
                 {2, "Tabla de errores del PLC / ERP", "Página 2 de 2"}};
    QTemporaryDir dir;
    for (const auto& c : casos) {
        // Adds the language number to any failure message, since both cases run through the same
        // checks.
        SCOPED_TRACE(c.linguagem);
        idioma.setActiveLanguage(c.linguagem);
        // The layout is made anew in each pass, after the language is set; one made before the
        // loop would keep its first captions.
        report::Report r = listErrorLayout();
        r.pipeline = catalogueRows;
        const QString path = dir.filePath(QStringLiteral("erros_%1.pdf").arg(c.linguagem));
        report::exportPdf(report::Document::generate(r), path);
        const QString text = test::pdfText(path);
        // The title is expected once on each of the two pages; on failure the whole extracted text
        // is shown.
        EXPECT_EQ(text.count(QString::fromUtf8(c.titulo)), 2) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.pagina))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Velantra - Sistemas Coperativos")));
    }
    // listErrorLayout takes no language argument, so the choice reaches beyond this test. Setting
    // 1 again keeps Spanish or English captions away from tests that expect Portuguese ones.
    idioma.setActiveLanguage(1);
}

// The layout alone has the ppImage2 element but no image in it; the page must still be drawn with
// that element empty.
TEST(ErrorListReport, WithoutLogoTheHeaderStillPrints) {
    report::Report r = listErrorLayout();
    r.pipeline = catalogueRows;
    // Asserted first because the next line dereferences the result, and find returns null for an
    // unknown name.
    ASSERT_NE(r.find(QStringLiteral("ppImage2")), nullptr);
    EXPECT_TRUE(r.find(QStringLiteral("ppImage2"))->image.isNull());
    const report::Document doc = report::Document::generate(r);
    const QImage page = report::pageImage(doc, 0, 50);
    EXPECT_FALSE(page.isNull());
}
