// The database utility routines on a fresh database (either back end), and the ones that need none.
#include "data/U_Datamodule_Library.h"
#include "db/DatabaseError.h"
#include "db/TQuery.h"
#include "fixtures/DbFixture.h"
#include "platform/DateTime.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace kapro;

namespace {

// Turns the outcome into text that can be compared: the message of the exception, or a marker when
// nothing was thrown, so a missing error fails as an ordinary mismatch.
QString runError(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<sem erro>");
}

// The module's connection adopts the fixture's database; the fixture writes and counts rows on it.
class Routines : public ::testing::Test {
protected:
    void SetUp() override { m_module.Database1.adoptHandle(db.handle()); }
    // The handle belongs to the fixture, so the module gives it up before either member is
    // destroyed; m_module, declared after db, is destroyed first.
    void TearDown() override { m_module.Database1.releaseHandle(); }

    test::DbFixture db{QStringLiteral("Fixture_Base")};
    TDataModule_Library m_module;
};

} // namespace

// The short cases mark the limit on length, counted after trimming: "  abc\t" leaves three
// characters and falls back to the computer name, while " abcd " leaves four and is kept. A
// question mark or a leading U+00FF also rejects the name, as do the two fixed texts. The fallback
// is upper-cased too.
TEST(NomeEstacao, ChoosesClientNameOnlyWhenUsable) {
    const QString computer = QStringLiteral("estacao-07");
    const struct {
        std::optional<QString> client;
        QString expected;
    } cases[] = {
        {std::nullopt, QStringLiteral("ESTACAO-07")},
        {QStringLiteral(""), QStringLiteral("ESTACAO-07")},
        {QStringLiteral("Console"), QStringLiteral("ESTACAO-07")},
        {QStringLiteral("MS Sans Serif"), QStringLiteral("ESTACAO-07")},
        {QStringLiteral("ab"), QStringLiteral("ESTACAO-07")},
        {QStringLiteral("  abc\t"), QStringLiteral("ESTACAO-07")},
        {QStringLiteral("term?0001"), QStringLiteral("ESTACAO-07")},
        {QString(QChar(0xFF)) + QStringLiteral("term01"), QStringLiteral("ESTACAO-07")},
        {QStringLiteral("pcsala123"), QStringLiteral("PCSALA123")},
        {QStringLiteral(" abcd "), QStringLiteral(" ABCD ")},     // the untrimmed value is returned
        {QStringLiteral("caixa-ç1"), QStringLiteral("CAIXA-ç1")}, // only a to z are upper-cased
    };
    for (const auto& c : cases)
        EXPECT_EQ(escolherNomeEstacao(c.client, computer), c.expected)
            << qPrintable(c.client.value_or("<unset>"));
}

// Every four digits give one character, low byte first: "4100" is the bytes 41 and 00, so U+0041.
// In "4100Z00" the pairs are 41, 00 and Z0; the third is bad, and what was decoded before it is
// kept without an error.
TEST(HexParaUnicode, DecodesLittleEndianPairsUntilTheFirstBadPair) {
    const struct {
        QString hex;
        QString expected;
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral("41004200"), QStringLiteral("AB")},
        {QStringLiteral("410"), QString()},               // one byte: no character
        {QStringLiteral("4100Z00"), QStringLiteral("A")}, // stops at "Z0"
        {QStringLiteral("4100ZZ00"), QStringLiteral("A")},
        {QStringLiteral("e700e300"), QStringLiteral("çã")},
        {QStringLiteral("AC20"), QString(QChar(0x20AC))}, // euro sign, high byte second
    };
    for (const auto& c : cases)
        EXPECT_EQ(HexParaUnicode(c.hex), c.expected) << qPrintable(c.hex);
}

TEST(NomeEmpresa, AllCompaniesWithoutTouchingTheDatabase) {
    ASSERT_EQ(TDatabase::find(QStringLiteral("Data_Base")), nullptr); // a query would fail here
    // Zero and negative codes are answered before any query. This is a plain TEST, not one on the
    // Routines fixture, so no module or database is set up here.
    EXPECT_EQ(NomeEmpresa(0), QStringLiteral("<Todas>"));
    EXPECT_EQ(NomeEmpresa(-5), QStringLiteral("<Todas>"));
}

TEST_F(Routines, ServerClockUserAndCompany) {
    // The server's clock is compared with this machine's, so on a server the two must agree within
    // five seconds.
    EXPECT_NEAR(DataHoraServidor(), nowDateTime(), 5 * kOneSecond);
    EXPECT_FALSE(UsuarioBanco().isEmpty());
    db.exec(QStringLiteral(
        "insert into kapro_fis.empresa (codigo_empresa, razao_social) values (2, 'Frigorífico sul')"));
    // The company is set once for the session; EmpresaAtual and LogotipoEmpresa take no code and
    // depend on it, while NomeEmpresa is given its own.
    m_module.SetEmpresa(2);
    EXPECT_EQ(EmpresaAtual(), Variant(2));
    EXPECT_EQ(EmpresaAtual().kind(), Variant::Kind::Integer);
    // Only a to z are upper-cased, as in the station names, so the accented letter stays in lower
    // case.
    EXPECT_EQ(NomeEmpresa(2), QStringLiteral("FRIGORíFICO SUL"));
    // An unknown code gives an empty name, not an error.
    EXPECT_EQ(NomeEmpresa(99), QString());
    EXPECT_FALSE(LogotipoEmpresa().has_value()); // no logo stored
}

TEST_F(Routines, LogotipoEmpresaLoadsTheStoredBitmap) {
    // Width and height differ so that swapping them would be noticed; the colours are not
    // compared.
    QImage logo(4, 3, QImage::Format_RGB32);
    logo.fill(Qt::red);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "BMP");
    // A bytes literal as each back end writes it.
    const QString bytes =
        test::onServer() ? QStringLiteral("pg_catalog.decode('%1', 'hex')") : QStringLiteral("x'%1'");
    // The inner arg puts the hex digits into the literal of the back end, and the outer one puts
    // that literal into the insert.
    db.exec(QStringLiteral(
                "insert into kapro_fis.empresa (codigo_empresa, razao_social, logotipo) values (3, 'X', %1)")
                .arg(bytes.arg(QString::fromLatin1(bmp.toHex()))));
    m_module.SetEmpresa(3);
    const std::optional<QImage> loaded = LogotipoEmpresa();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->size(), QSize(4, 3));
}

TEST_F(Routines, BuscaValorBindsTheKeyAndAppliesTheCondition) {
    db.exec(QStringLiteral(
        "insert into kapro_fis.empresa (codigo_empresa, razao_social, sif) values (5, 'Cinco', null)"));
    // Fixes the table, the result column and the key column, so each call below varies only the
    // extra condition and the key.
    const auto busca = [](const QString& condicao, const Variant& chave) {
        return BuscaValor(QStringLiteral("KAPRO_FIS.EMPRESA"), QStringLiteral("RAZAO_SOCIAL"),
                          QStringLiteral("CODIGO_EMPRESA"), condicao, chave);
    };
    EXPECT_EQ(busca(QString(), Variant(5)), Variant(QStringLiteral("Cinco")));
    EXPECT_EQ(busca(QStringLiteral("RAZAO_SOCIAL LIKE 'C%'"), Variant(5)), Variant(QStringLiteral("Cinco")));
    // The condition is added to the key comparison and does not replace it: row 5 exists, but its
    // name fails the condition, so the result is null.
    EXPECT_TRUE(busca(QStringLiteral("RAZAO_SOCIAL = 'Outra'"), Variant(5)).isNull());
    EXPECT_TRUE(busca(QString(), Variant(6)).isNull());
    // A key that looks like SQL is only ever a value: no row, or (on a server, as Oracle) not a number.
    if (test::onServer())
        EXPECT_THROW(busca(QString(), Variant(QStringLiteral("5 OR 1=1"))), DatabaseError);
    else
        EXPECT_TRUE(busca(QString(), Variant(QStringLiteral("5 OR 1=1"))).isNull());
    // The row exists and its column is null, which gives the same result as a missing row; a
    // caller cannot tell the two apart.
    EXPECT_TRUE(BuscaValor(QStringLiteral("KAPRO_FIS.EMPRESA"), QStringLiteral("SIF"),
                           QStringLiteral("CODIGO_EMPRESA"), QString(), Variant(5))
                    .isNull());
}

TEST_F(Routines, ConfiguracaoSistemaIsNullOnAnEmptyTable) {
    // With no row at all the setting reads as null, so callers must handle null as well as a
    // value.
    EXPECT_TRUE(ConfiguracaoSistema(QStringLiteral("utiliza_rendimento")).isNull());
    db.exec(QStringLiteral("insert into kapro.config_kapro (utiliza_rendimento) values (1)"));
    EXPECT_EQ(ConfiguracaoSistema(QStringLiteral("utiliza_rendimento")), Variant(1));
}

TEST_F(Routines, ProximoSequencialTrimsTheNameAndReplacesErrors) {
    const double first = ProximoSequencial(QStringLiteral("  kapro_pcp.sq_producao_automatica\t"));
    // The same sequence without the surrounding blanks must go on from the first value, which
    // shows that both spellings reach one sequence.
    EXPECT_GT(ProximoSequencial(QStringLiteral("kapro_pcp.sq_producao_automatica")), first);
    // The message quotes the trimmed name and takes the place of the database's own error text.
    EXPECT_EQ(runError([] { ProximoSequencial(QStringLiteral(" kapro.sq_nao_existe  ")); }),
              QStringLiteral("Sequence kapro.sq_nao_existe não existe!"));
}

TEST_F(Routines, InsereClausulaInChoosesTheColumnByKind) {
    // Each kind goes to its own column: numbers to numero, dates to data, text to caracter. Key 7
    // collects one row of each sort, and the single row under key 8 is there to survive the delete
    // at the end.
    InsereClausulaIn(7, Variant(3.5));
    InsereClausulaIn(7, Variant::ofKind(Variant::Kind::SmallInt, std::int64_t{12}));
    // The fraction is there so that a value cut down to its whole part would not be found again.
    InsereClausulaIn(7, Variant::dateTime(46000.25));
    InsereClausulaIn(7, Variant(QStringLiteral("PEÇA")));
    InsereClausulaIn(8, Variant(1));
    EXPECT_EQ(db.count(QStringLiteral("kapro.clausula_in"), QStringLiteral("chave = 7 and numero = 3.5")), 1);
    EXPECT_EQ(db.count(QStringLiteral("kapro.clausula_in"), QStringLiteral("chave = 7 and numero = 12")), 1);
    EXPECT_EQ(db.count(QStringLiteral("kapro.clausula_in"), QStringLiteral("chave = 7 and data = :d"),
                       {{"d", Variant::dateTime(46000.25)}}),
              1);
    EXPECT_EQ(
        db.count(QStringLiteral("kapro.clausula_in"), QStringLiteral("chave = 7 and caracter = 'PEÇA'")), 1);

    // The kind decides, not the value: a 64-bit 5 is refused although the SmallInt 12 above was
    // accepted. Both an unset Variant and an explicit null are refused.
    for (const Variant& invalid : {Variant(true), Variant(), Variant::null(), Variant(std::int64_t{5})})
        EXPECT_EQ(runError([&] { InsereClausulaIn(9, invalid); }), QStringLiteral("Tipo de dado inválido!"));
    // The refusal must come before anything is written.
    EXPECT_EQ(db.count(QStringLiteral("kapro.clausula_in"), QStringLiteral("chave = 9")), 0);

    ExcluiClausulaIn(7);
    EXPECT_EQ(db.count(QStringLiteral("kapro.clausula_in"), QStringLiteral("chave = 7")), 0);
    EXPECT_EQ(db.count(QStringLiteral("kapro.clausula_in"), QStringLiteral("chave = 8")), 1);
}

TEST_F(Routines, ParametrosSessaoBDEReadsInOrderAndDeletesTheRows) {
    // USER NAME is inserted first but carries n_value 2, and LANGUAGE follows with 1, so a result
    // in order of insertion would fail.
    db.exec(QStringLiteral(
        "insert into kapro.kapro_session (name, c_value, n_value) values ('*BDE*USER NAME', 'ana', 2)"));
    db.exec(QStringLiteral(
        "insert into kapro.kapro_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '3', 1)"));
    db.exec(
        QStringLiteral("insert into kapro.kapro_session (name, c_value, n_value) values ('OTHER', 'x', 0)"));
    // The *BDE* prefix is removed, and every line ends in CR LF, the last one included.
    EXPECT_EQ(ParametrosSessaoBDE(), QStringLiteral("LANGUAGE=3\r\nUSER NAME=ana\r\n"));
    EXPECT_EQ(db.count(QStringLiteral("kapro.kapro_session"), QStringLiteral("name like '*BDE*%'")), 0);
    EXPECT_EQ(db.count(QStringLiteral("kapro.kapro_session")), 1);
    // Reading consumes the rows, so a second call finds nothing and returns an empty text; a
    // caller that needs the parameters again must keep them.
    EXPECT_EQ(ParametrosSessaoBDE(), QString());
}

// Every use writes the date: the layout's date is its latest use.
TEST_F(Routines, AtualizaUtilizacaoLayoutWritesTheLatestUse) {
    db.exec(QStringLiteral("insert into kapro_ven.layout_exp (id_layout_exp) values (4)"));
    db.exec(QStringLiteral("insert into kapro_ven.layout_exp (id_layout_exp) values (5)"));
    // Reads the date back with a query of its own, so the routine is judged by what it stored.
    const auto usado = [](int layout) {
        TQuery q;
        q.setSql(
            QStringLiteral("select data_utilizacao from kapro_ven.layout_exp where id_layout_exp = :id"));
        q.paramByName(QStringLiteral("id")).setAsInteger(layout);
        q.open();
        return q.field(0).asDateTime();
    };
    AtualizaUtilizacaoLayout(QStringLiteral("data_base"), 4);
    EXPECT_NEAR(usado(4), nowDateTime(), 5 * kOneSecond);
    // Without a where clause this resets both layouts to the date value 1. The next call must then
    // really write again to pass, and layout 5 keeps the 1 that is checked last.
    db.exec(QStringLiteral("update kapro_ven.layout_exp set data_utilizacao = :d"),
            {{"d", Variant::dateTime(1)}});
    // The database name is accepted in either case: lower in the first call, upper here.
    AtualizaUtilizacaoLayout(QStringLiteral("DATA_BASE"), 4); // the second box of the day
    EXPECT_NEAR(usado(4), nowDateTime(), 5 * kOneSecond);
    EXPECT_EQ(usado(5), 1); // another layout is left alone
}
