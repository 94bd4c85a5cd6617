// The server routines, called as the module calls them (Oracle text through the database layer).
#include "fixtures/DbFixture.h"

#include "db/DatabaseError.h"
#include "db/TQuery.h"
#include "platform/DateTime.h"

#include <QDate>

#include <cmath>

namespace kapro::test {
namespace {

using RoutinesTest = DbFixtureTest;

// Binds a value as a double. The procedure calls below pass even ids this way, while the function
// calls bind whole numbers through the 64-bit helper.
Variant num(double v) {
    return Variant(v);
}
Variant big(std::int64_t v) {
    return Variant(v);
}

// The company starts out null, and after the second fixture opens it must still read null there
// while this session holds 3.
TEST_F(RoutinesTest, CurrentCompanyBelongsToTheSession) {
    const QString get = QStringLiteral("select KAPRO.PKG_KAPRO.Get_Empresa EMPRESA from dual");
    EXPECT_TRUE(db.scalar(get).isNull());
    db.exec(QStringLiteral("BEGIN KAPRO.SET_NLS_PARAMETERS; END;"));
    db.exec(QStringLiteral("BEGIN KAPRO.PKG_KAPRO.SET_EMPRESA(:empresa); END;"), {{"empresa", num(3.0)}});
    EXPECT_EQ(db.scalar(get).toInt(), 3);

    DbFixture other(QStringLiteral("Outra_Base"));
    EXPECT_TRUE(other.scalar(get).isNull());
}

// Stored texts are looked for inside the raw message, so "CHECK constraint failed" matches the row
// "constraint". A message that matches no row comes back unchanged, and null stays null.
TEST_F(RoutinesTest, ErrorMessagesAreTranslatedFromTheTable) {
    db.erroTraducao(QStringLiteral("ORA-00001"), QStringLiteral("Registro já cadastrado."));
    db.erroTraducao(QStringLiteral("constraint"), QStringLiteral("Restrição violada."));
    // The first case contains both stored texts, so the priority decides between them: with 1 set
    // here, this row has to lose to ORA-00001.
    db.exec(QStringLiteral("UPDATE kapro.erro_traducao SET prioridade = 1 WHERE texto_erro = 'constraint'"));
    const struct {
        Variant raw;
        Variant expected;
    } cases[] = {
        {"ORA-00001: unique constraint (KAPRO_PCP.PK) violated", "Registro já cadastrado."},
        {"CHECK constraint failed", "Restrição violada."},
        {"algo desconhecido", "algo desconhecido"},
        {Variant::null(), Variant::null()},
    };
    for (const auto& c : cases) {
        const Variant got = db.scalar(
            QStringLiteral("select kapro.pkg_erro.mensagem_erro(:1) mensagem from dual"), {{"1", c.raw}});
        EXPECT_EQ(got.toString(), c.expected.toString()) << c.raw.toString().toStdString();
        // Checked apart from the text, because a null may read as an empty string and would then
        // pass the comparison above.
        EXPECT_EQ(got.isNull(), c.expected.isNull());
    }
}

TEST_F(RoutinesTest, InconsistenciesAreFilledAndCleared) {
    db.insert(
        QStringLiteral("kapro_fis.inconsistencia_pendente"),
        {{"codigo_empresa", 1}, {"chave", 10}, {"especie", "NF"}, {"descricao_erro", "Conta inexistente"}});
    db.exec(QStringLiteral("BEGIN  KAPRO_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;"));
    EXPECT_EQ(db.count(QStringLiteral("kapro_fis.inconsistencia_contabilizacao")), 1);
    // The block's own DELETE empties the table filled above. The test deletes nothing from the
    // pending table itself, so its zero count has to come from the routines.
    db.exec(QStringLiteral("BEGIN  KAPRO_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;"
                           "  DELETE KAPRO_FIS.INCONSISTENCIA_CONTABILIZACAO;END;"));
    EXPECT_EQ(db.count(QStringLiteral("kapro_fis.inconsistencia_contabilizacao")), 0);
    EXPECT_EQ(db.count(QStringLiteral("kapro_fis.inconsistencia_pendente")), 0);
}

TEST_F(RoutinesTest, LayoutUseAndFoundScalePortAreStored) {
    const Id layout = db.layout();
    db.empresa();
    db.estacao();
    // The port starts as COM3, so the COM7 read back at the end can only come from the call.
    const Id item = db.balancaItem({{"porta", "COM3"}, {"comunicacao", "S"}});
    const double before = nowDateTime();
    db.exec(QStringLiteral(
                " begin \n   kapro_ven.pkg_layout_exp.setar_data_utilizacao(:id_layout_exp); \n end; "),
            {{"id_layout_exp", num(double(layout))}});
    // The stored time is the database's and the other is this process's, taken before the call,
    // hence a tolerance of five seconds. The query has no filter and relies on the single layout
    // created above.
    EXPECT_NEAR(db.scalar(QStringLiteral("select data_utilizacao from kapro_ven.layout_exp")).toDouble(),
                before, 5 * kOneSecond);

    db.exec(QStringLiteral("begin kapro_pcp.pkg_parametro_balanca_item.setar_porta_serial_balanca("
                           ":p_id_parametro_balanca_item, :p_porta); end;"),
            {{"p_id_parametro_balanca_item", num(double(item))}, {"p_porta", "COM7"}});
    EXPECT_EQ(db.scalar(QStringLiteral("select porta from kapro_pcp.parametro_balanca_item")).toString(),
              QStringLiteral("COM7"));
}

// A run of P or S gives a minimum width: SSS turns 7 into 007, SS into 07 and S leaves 7, while a
// lone P still yields all of 30100. Without a format the label is the short date and the
// three-digit sequence, with no product.
TEST_F(RoutinesTest, SeparationLotLabelFollowsTheDestinationFormat) {
    const double day = delphiDate(QDate(2026, 12, 5)) + 0.75;
    const struct {
        Variant format;
        const char* expected;
    } cases[] = {
        {"DDMMAA-PPPPP-SSS", "051226-30100-007"},
        {"AAAAMMDD/SS", "20261205/07"},
        {"LOTE P-S", "LOTE 30100-7"},
        {Variant::null(), "051226-007"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            db.scalar(QStringLiteral(
                          "select KAPRO_PCP.PKG_LOTE_SEPARACAO.ETIQUETA_LOTE(:d, :p, :s, :f) e from dual"),
                      {{"d", Variant::dateTime(day)}, {"p", big(30100)}, {"s", big(7)}, {"f", c.format}})
                .toString(),
            QString::fromUtf8(c.expected));
}

TEST_F(RoutinesTest, OrderSituationFollowsItsNewestHistory) {
    const QString sql =
        QStringLiteral("select KAPRO_PCP.PKG_HISTORICO_HORAS_TABELA_PCP.situacao_tabela_pcp(:o) s, "
                       "KAPRO_PCP.PKG_HISTORICO_HORAS_TABELA_PCP.situacao_historico(:o) h from dual");
    // The parameter occurs twice in the SQL but is set once, and both functions must receive it. A
    // null code reads as empty text, which gives "Não Iniciada/" for an order without history.
    const auto situation = [&](Id order) {
        TQuery q;
        q.setSql(sql);
        q.paramByName(QStringLiteral("o")).setAsInteger(order);
        q.open();
        return q.fieldByName(QStringLiteral("S")).asString() + QLatin1Char('/') +
               q.fieldByName(QStringLiteral("H")).asString();
    };
    db.basicPlant();
    const Id order = db.ordem();
    EXPECT_EQ(situation(order), QStringLiteral("Não Iniciada/"));
    // The row names no order, so it relies on the fixture's default meaning the one created above.
    db.historico({{"situacao", "S"},
                  {"data_inicio", Variant::dateTime(46000)},
                  {"data_fim", Variant::dateTime(46000.5)}});
    EXPECT_EQ(situation(order), QStringLiteral("Finalizada/S"));
    // Starts at 46001, after the finished entry's end at 46000.5, and has no end of its own. Being
    // newer, it turns the order from finished back to started.
    db.historico({{"situacao", "A"}, {"data_inicio", Variant::dateTime(46001)}});
    EXPECT_EQ(situation(order), QStringLiteral("Iniciada/A"));
}

// The shifts are built around the current time: the first spans an hour either side of it, the
// second begins an hour later. The wide margins keep a slow run from changing the outcome.
TEST_F(RoutinesTest, OrderRunsOnlyInsideItsShift) {
    db.basicPlant();
    const double now = nowDateTime() - std::floor(nowDateTime());
    // Keeps only the time of day, also across midnight: at 23:30 an hour later is 1.021, stored as
    // 0.021, and at 00:30 an hour earlier is -0.021, stored as 0.979. A shift may therefore start
    // at a larger value than it ends.
    const auto wrap = [](double t) { return Variant::dateTime(t - std::floor(t)); };
    const double hour = 1.0 / 24;
    db.insert(QStringLiteral("kapro_pcp.turno"),
              {{"id_turno", 1}, {"hora_inicio", wrap(now - hour)}, {"hora_fim", wrap(now + hour)}});
    db.insert(QStringLiteral("kapro_pcp.turno"),
              {{"id_turno", 2}, {"hora_inicio", wrap(now + hour)}, {"hora_fim", wrap(now + 2 * hour)}});
    // Has no shift, so it is visible at any hour.
    const Id free = db.ordem();
    const Id inShift = db.ordem({{"id_turno", 1}});
    const Id outOfShift = db.ordem({{"id_turno", 2}});
    const auto visible = [&](Id order) {
        return db.scalar(
            QStringLiteral("select kapro_pcp.pkg_linha_producao.visualizaOpTurno(:o, 1, 'I') v from dual"),
            {{"o", big(order)}});
    };
    EXPECT_EQ(visible(free).toInt(), 1);
    EXPECT_EQ(visible(inShift).toInt(), 1);
    EXPECT_EQ(visible(outOfShift).toInt(), 0);
    // An unknown order gives null, not the 0 of an order outside its shift.
    EXPECT_TRUE(visible(999999).isNull());
}

TEST_F(RoutinesTest, GrossWeightAddsPackagingAndTare) {
    db.embalagem({{"peso", 0.8}});
    const Id produto = db.produto({{"id_embalagem", 1}});
    const QString sql =
        QStringLiteral("select kapro_ven.peso_bruto_produto(:p, :l, :pc, :cx, :t) b from dual");
    // With no net weight or tare only the packaging's 0.8 remains, and the 12 pieces do not
    // multiply it.
    EXPECT_DOUBLE_EQ(
        db.scalar(sql, {{"p", big(produto)}, {"l", 0.0}, {"pc", 12.0}, {"cx", 1.0}, {"t", 0.0}}).toDouble(),
        0.8);
    // 10.0 net, 0.8 packaging and 0.2 tare make 11.0.
    EXPECT_DOUBLE_EQ(
        db.scalar(sql, {{"p", big(produto)}, {"l", 10.0}, {"pc", 12.0}, {"cx", 1.0}, {"t", 0.2}}).toDouble(),
        11.0);
    // A product that does not exist gives null rather than a weight of zero.
    EXPECT_TRUE(db.scalar(sql, {{"p", big(999)}, {"l", 0.0}, {"pc", 1.0}, {"cx", 1.0}, {"t", 0.0}}).isNull());
}

} // namespace
} // namespace kapro::test
