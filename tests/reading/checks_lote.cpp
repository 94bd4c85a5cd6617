// Separation lots and box sampling.
#include "checks_ambiente.h"
#include "db/PgConnection.h"
#include "db/SqliteConnection.h"
#include "platform/Resources.h"
#include "server/Sqlite.h"

#include <QDate>
#include <sqlite3.h>

namespace kapro::test {
namespace {

class LoteSeparacao : public LeituraTest {
protected:
    void SetUp() override {
        b = db.basicPlant();
        db.exec(QStringLiteral(
            "UPDATE kapro_pcp.item_tabela_pcp SET limite_minimo_peso = 1, limite_maximo_peso = 50"));
    }

    // A destination with separation lots, the sales order of the plant's item.
    void destinoComLotes(const Row& regras) {
        Row r{{"utiliza_separacao_lote", 1}};
        for (const auto& [coluna, valor] : regras)
            r[coluna] = valor;
        db.destino(r);
        const Id ov = db.ordemVenda();
        db.exec(QStringLiteral("UPDATE kapro_pcp.item_tabela_pcp SET id_ordem_venda = :ov"), {{"ov", ov}});
    }

    // A box of today already in the lot, for the plant's order.
    Id caixaNoLote(Id lote, double peso, int sequencia, int amostraAutomatica = 0, Id ordem = 0) {
        return db.preEtiqueta({{"id_lote_separacao", lote},
                               {"peso_liquido", peso},
                               {"sequencia_etiqueta", sequencia},
                               {"amostra_automatica", amostraAutomatica},
                               {"amostra", amostraAutomatica ? "S" : "N"},
                               {"id_tabela_pcp", ordem ? ordem : b.ordem}});
    }

    Variant coluna(const QString& tabela, const QString& campo, const QString& chave, Id id) {
        return db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :id").arg(campo, tabela, chave),
                         {{"id", id}});
    }
    Variant preEtiqueta(Id pe, const QString& campo) {
        return coluna(QStringLiteral("kapro_pcp.pre_etiqueta"), campo, QStringLiteral("id_pre_etiqueta"), pe);
    }
    Variant lote(Id l, const QString& campo) {
        return coluna(QStringLiteral("kapro_pcp.lote_separacao"), campo, QStringLiteral("id_lote_separacao"),
                      l);
    }

    DbFixture::Basic b;
};

TEST_F(LoteSeparacao, PrimeiraCaixaDoDiaAbreLoteEEhAmostra) {
    destinoComLotes(
        {{"utiliza_coleta_lote", 1}, {"coleta_primeira_caixa_lote", 1}, {"qtde_caixa_coleta_lote", 2}});
    const Id outroProduto = db.produto();
    db.loteSeparacao(
        {{"id_lote_separacao", 50}, {"sequencial_produto", outroProduto}, {"sequencia_lote", 4}});
    iniciar();
    EXPECT_EQ(ler(b.preEtiqueta, 12), QStringLiteral("ERROR_0020: Caixa selecionada para amostra."));
    const Id novo = preEtiqueta(b.preEtiqueta, QStringLiteral("id_lote_separacao")).toInt64();
    EXPECT_NE(novo, 50);
    EXPECT_EQ(lote(novo, QStringLiteral("sequencia_lote")).toInt(), 5); // over all products of the day
    EXPECT_EQ(lote(novo, QStringLiteral("situacao")).toString(), QStringLiteral("A"));
    EXPECT_EQ(lote(novo, QStringLiteral("total_amostras")).toInt(), 3);
    EXPECT_DOUBLE_EQ(lote(novo, QStringLiteral("peso_produzido")).toDouble(), 12);
    EXPECT_EQ(preEtiqueta(b.preEtiqueta, QStringLiteral("sequencia_etiqueta")).toInt(), 1);
    EXPECT_EQ(preEtiqueta(b.preEtiqueta, QStringLiteral("amostra")).toString(), QStringLiteral("S"));
    EXPECT_EQ(preEtiqueta(b.preEtiqueta, QStringLiteral("amostra_automatica")).toInt(), 1);
    EXPECT_EQ(preEtiqueta(b.preEtiqueta, QStringLiteral("user_separacao_amostra")).toString(),
              db.scalar(QStringLiteral("SELECT USER FROM DUAL")).toString());
    EXPECT_EQ(preEtiqueta(b.preEtiqueta, QStringLiteral("id_tabela_pcp")).toInt64(), b.ordem);
    EXPECT_EQ(db.count(QStringLiteral("kapro_pcp.lote_entrada")), 0); // a sample is not production
}

TEST_F(LoteSeparacao, AmostragemLigadaSemCasoAplicavelEhErro0018) {
    destinoComLotes({{"utiliza_coleta_lote", 1}});
    iniciar();
    EXPECT_EQ(ler(b.preEtiqueta, 12), QStringLiteral("ERROR_0018: Coleta de amostra não realizada!"));
    EXPECT_FALSE(preEtiqueta(b.preEtiqueta, QStringLiteral("id_lote_separacao")).isEmptyOrNull());
    EXPECT_EQ(preEtiqueta(b.preEtiqueta, QStringLiteral("amostra")).toString(), QStringLiteral("N"));
}

TEST_F(LoteSeparacao, PausaMaiorQueOTempoDeParadaFechaOLote) {
    if (nowDateTime() - hoje() < 0.03)
        GTEST_SKIP() << "the paused box would fall on the previous day";
    destinoComLotes({{"tempo_parada_lote", 0.01}});
    db.loteSeparacao({{"id_lote_separacao", 50}, {"peso_produzido", 10.0}});
    const Id antiga = caixaNoLote(50, 10, 1);
    db.exec(QStringLiteral("UPDATE kapro_pcp.pre_etiqueta SET data_criacao = :d WHERE id_pre_etiqueta = :id"),
            {{"d", Variant::dateTime(nowDateTime() - 0.02)}, {"id", antiga}});
    iniciar();
    EXPECT_EQ(ler(b.preEtiqueta, 12), QString());
    EXPECT_EQ(lote(50, QStringLiteral("situacao")).toString(), QStringLiteral("F"));
    const Id novo = preEtiqueta(b.preEtiqueta, QStringLiteral("id_lote_separacao")).toInt64();
    EXPECT_NE(novo, 50);
    EXPECT_EQ(preEtiqueta(b.preEtiqueta, QStringLiteral("sequencia_etiqueta")).toInt(), 1);
}

TEST_F(LoteSeparacao, CaixaQueNaoDeixaCaberAMediaFechaOLote) {
    destinoComLotes({});
    db.loteSeparacao({{"id_lote_separacao", 50}, {"peso_produzido", 80.0}});
    for (int i = 1; i <= 8; ++i)
        caixaNoLote(50, 10, i);
    iniciar();
    EXPECT_EQ(ler(b.preEtiqueta, 11), QString()); // 91 kg with this box, mean 10, limit 100
    EXPECT_EQ(lote(50, QStringLiteral("situacao")).toString(), QStringLiteral("F"));
    EXPECT_DOUBLE_EQ(lote(50, QStringLiteral("peso_produzido")).toDouble(), 91);
    EXPECT_EQ(preEtiqueta(b.preEtiqueta, QStringLiteral("id_lote_separacao")).toInt64(), 50);
    EXPECT_EQ(preEtiqueta(b.preEtiqueta, QStringLiteral("sequencia_etiqueta")).toInt(), 9);
    EXPECT_DOUBLE_EQ(preEtiqueta(b.preEtiqueta, QStringLiteral("peso_liquido")).toDouble(), 11);
}

TEST_F(LoteSeparacao, AmostrasPorIntervaloAos33EAos66Kg) {
    // Limit 100, first and last box and two interval boxes: the interval is 33 kg.
    destinoComLotes({{"utiliza_coleta_lote", 1},
                     {"coleta_primeira_caixa_lote", 1},
                     {"coleta_ultima_caixa_lote", 1},
                     {"coleta_aleatoria_caixa_lote", 1},
                     {"qtde_caixa_coleta_lote", 2}});
    db.loteSeparacao({{"id_lote_separacao", 50}, {"peso_produzido", 30.0}, {"total_amostras", 4}});
    caixaNoLote(50, 10, 1, 1); // the first box, already taken
    caixaNoLote(50, 10, 2);
    caixaNoLote(50, 10, 3);
    iniciar();
    EXPECT_EQ(ler(b.preEtiqueta, 5), QString());                               // the lot had 30 kg
    EXPECT_EQ(codigo(ler(db.preEtiqueta(), 5)), QStringLiteral("ERROR_0020")); // 35 kg: the 33 kg sample
    EXPECT_EQ(ler(db.preEtiqueta(), 5), QString());                            // next one due at 66 kg
    db.exec(QStringLiteral(
        "UPDATE kapro_pcp.lote_separacao SET peso_produzido = 66 WHERE id_lote_separacao = 50"));
    EXPECT_EQ(codigo(ler(db.preEtiqueta(), 5)), QStringLiteral("ERROR_0020"));
}

// Interval sampling with K = 0 (first box on, no interval boxes, last box off) divides by zero on
// every box, the first one too, although it is a sample anyway: the reading fails and writes nothing.
TEST_F(LoteSeparacao, IntervaloComKZeroFalhaTambemNaPrimeiraCaixa) {
    destinoComLotes(
        {{"utiliza_coleta_lote", 1}, {"coleta_primeira_caixa_lote", 1}, {"coleta_aleatoria_caixa_lote", 1}});
    iniciar();
    EXPECT_ANY_THROW(ler(b.preEtiqueta, 12));
    EXPECT_EQ(db.count(QStringLiteral("kapro_pcp.lote_separacao")), 0);
    EXPECT_TRUE(preEtiqueta(b.preEtiqueta, QStringLiteral("id_lote_separacao")).isEmptyOrNull());
}

TEST_F(LoteSeparacao, OrdemQueUltrapassaSuaQuantidadeEhErro0021) {
    destinoComLotes({{"controle_lote_por_op", 1}});
    db.exec(QStringLiteral(
        "UPDATE kapro_pcp.item_tabela_pcp SET tipo_unidade_medida = 'P', quantidade_produzir = 30"));
    db.exec(QStringLiteral("UPDATE kapro_pcp.tabela_pcp SET data_programacao = :d"),
            {{"d", Variant::dateTime(hoje())}});
    db.loteSeparacao({{"id_lote_separacao", 50}, {"peso_produzido", 28.0}, {"peso_limite_lote", 30.0}});
    caixaNoLote(50, 28, 1);
    iniciar();
    EXPECT_EQ(
        ler(b.preEtiqueta, 5),
        QStringLiteral("ERROR_0021: Esta O.P já atingiu a quantidade de peso programada para este produto!"));
    EXPECT_TRUE(preEtiqueta(b.preEtiqueta, QStringLiteral("id_lote_separacao")).isEmptyOrNull());
}

TEST_F(LoteSeparacao, DuasOrdensAbertasDoMesmoDestinoEhErro0022) {
    destinoComLotes({{"controle_lote_por_op", 1}});
    db.exec(QStringLiteral("UPDATE kapro_pcp.tabela_pcp SET data_programacao = :d, prioridade = 1"),
            {{"d", Variant::dateTime(hoje())}});
    const Id ov = db.scalar(QStringLiteral("SELECT id_ordem_venda FROM kapro_pcp.item_tabela_pcp")).toInt64();
    const Id segunda = db.ordem({{"data_programacao", Variant::dateTime(hoje())}, {"prioridade", 0}});
    db.item({{"id_ordem_venda", ov}, {"limite_minimo_peso", 1.0}, {"limite_maximo_peso", 50.0}});
    db.loteSeparacao({{"id_lote_separacao", 50}, {"peso_produzido", 30.0}});
    caixaNoLote(50, 30, 1); // the first order still has 70 kg to weigh
    iniciar();
    EXPECT_EQ(ler(b.preEtiqueta, 5),
              QStringLiteral("ERROR_0022: Operação não permitida! A O.P ( %1 ), falta pesar "
                             "70,00 Kg, é necessário concluir a mesma!")
                  .arg(b.ordem));
    EXPECT_EQ(thread->numero_op, QString::number(segunda));
}

// The plans the connection keeps for the reading's statement whose text holds `marca`: SQLite's query
// plan of the text it prepared; on the server those of its prepared statement for `valores`, as planned
// for those values (its first runs) and as kept for any values (its later runs).
QStringList planosDaLeitura(DbFixture& db, const QString& marca, const QString& valores) {
    QStringList planos;
    if (onServer()) {
        const auto conn = db::pgConnectionFor(db.handle());
        const QString nome =
            conn->value(QStringLiteral("SELECT name FROM pg_prepared_statements WHERE statement ILIKE '%%1%'")
                            .arg(marca));
        for (const char* modo : {"force_custom_plan", "force_generic_plan"}) {
            conn->exec(QStringLiteral("SET plan_cache_mode = ") + QLatin1String(modo));
            planos << conn->value(QStringLiteral("EXPLAIN (FORMAT JSON) EXECUTE %1(%2)").arg(nome, valores));
        }
        conn->exec(QStringLiteral("RESET plan_cache_mode"));
        return planos;
    }
    const auto conn = db::sqliteConnectionFor(db.handle());
    QStringList textos;
    for (sqlite3_stmt* s = sqlite3_next_stmt(conn->db(), nullptr); s; s = sqlite3_next_stmt(conn->db(), s))
        if (const QString texto = QString::fromUtf8(sqlite3_sql(s));
            texto.contains(marca, Qt::CaseInsensitive))
            textos << texto;
    for (const QString& texto : textos) {
        server::Statement plano(conn->db(),
                                (QStringLiteral("EXPLAIN QUERY PLAN ") + texto).toUtf8().constData());
        QString detalhe;
        while (plano.step())
            detalhe += plano.text(3) + QLatin1Char('\n');
        planos << detalhe;
    }
    return planos;
}

// The first row of one of the reading's statements for the plant's product, `ordem` and today.
QHash<QString, Variant> primeiraLinha(const QString& nome, const QHash<QString, Variant>& chaves) {
    TQuery q;
    q.setSql(resourceText(QStringLiteral(":/reading/sql/%1.sql").arg(nome)));
    for (auto it = chaves.begin(); it != chaves.end(); ++it)
        q.paramByName(it.key()).setValue(it.value());
    q.open();
    QHash<QString, Variant> linha;
    for (int i = 0; i < q.fieldCount() && !q.eof(); ++i)
        linha.insert(q.field(i).fieldName(), q.field(i).value());
    return linha;
}

// The figures the box reads by key (the order's pre-labels of the day in one lot) are those of the
// first row of Q_PreEtiqueta over all of them when that lot is the order's newest: totals of the
// order's pre-labels only (another order shares the lot), NULL weights as 0, the newest label's date.
TEST_F(LoteSeparacao, FigurasDoLotePorChaveSaoAsDaPrimeiraLinhaDePreEtiqueta) {
    destinoComLotes({});
    const Id outraOrdem = db.ordem();
    db.item({{"id_ordem_venda", db.scalar(QStringLiteral("SELECT max(id_ordem_venda) FROM "
                                                         "kapro_ven.ordem_venda"))}});
    const Id antigo = db.loteSeparacao({{"sequencia_lote", 1}});
    const Id atual = db.loteSeparacao({{"sequencia_lote", 2}});
    caixaNoLote(antigo, 19, 1);
    caixaNoLote(atual, 20, 1, 1);
    caixaNoLote(atual, 21.5, 2, 0, outraOrdem);
    db.preEtiqueta({{"id_lote_separacao", atual},
                    {"sequencia_etiqueta", 3},
                    {"id_tabela_pcp", b.ordem},
                    {"data_criacao", Variant::dateTime(nowDateTime() - 0.01)}});
    caixaNoLote(atual, 22, 4);

    const Variant dia = Variant::dateTime(hoje());
    const auto todas = primeiraLinha(QStringLiteral("Q_PreEtiqueta"), {{"SEQUENCIAL_PRODUTO", b.produto},
                                                                       {"ID_PRE_ETIQUETA", 0},
                                                                       {"ID_TABELA_PCP", b.ordem},
                                                                       {"DATA_PRODUCAO", dia}});
    const auto doLote = primeiraLinha(QStringLiteral("Q_PreEtiquetaLote"), {{"ID_LOTE_SEPARACAO", atual},
                                                                            {"SEQUENCIAL_PRODUTO", b.produto},
                                                                            {"ID_TABELA_PCP", b.ordem},
                                                                            {"DATA_PRODUCAO", dia}});
    ASSERT_EQ(todas.value(QStringLiteral("ID_LOTE_SEPARACAO")).toInt64(), atual);
    EXPECT_EQ(doLote.value(QStringLiteral("TOTAL_PESO_LIQUIDO")).toDouble(), 42);
    for (const char* campo : {"DATA_CRIACAO", "TOTAL_PESO_LIQUIDO", "ULTIMA_SEQUENCIA",
                              "TOTAL_AMOSTRA_AUTOMATICA", "MEDIA_PESO_LIQUIDO"})
        EXPECT_EQ(doLote.value(QLatin1String(campo)).toString(), todas.value(QLatin1String(campo)).toString())
            << campo;
}

// The order's boxes in an older lot than the product's current one (another order opened it): the
// figures are still those of the order's newest lot, and the box continues the current lot.
TEST_F(LoteSeparacao, OrdemComCaixasSoEmLoteAnteriorUsaSeuLote) {
    destinoComLotes({});
    const Id outraOrdem = db.ordem();
    const Id antigo = db.loteSeparacao({{"sequencia_lote", 1}, {"peso_produzido", 30.0}});
    const Id atual = db.loteSeparacao({{"sequencia_lote", 2}, {"peso_produzido", 10.0}});
    caixaNoLote(antigo, 10, 1);
    caixaNoLote(antigo, 20, 2);
    caixaNoLote(atual, 10, 1, 0, outraOrdem);
    iniciar();
    EXPECT_EQ(ler(b.preEtiqueta, 12), QString());
    EXPECT_EQ(preEtiqueta(b.preEtiqueta, QStringLiteral("id_lote_separacao")).toInt64(), atual);
    // The order's newest lot holds two labels: this box is its third.
    EXPECT_EQ(preEtiqueta(b.preEtiqueta, QStringLiteral("sequencia_etiqueta")).toInt64(), 3);
}

// The box reads its lot's figures, its lot's total and its own pre-label by key: through the lot's
// and the pre-label's own indexes, never through the day's pre-labels, whatever their number; on the
// server with the table's statistics, both for the box's values and for any values.
TEST_F(LoteSeparacao, PreEtiquetasLidasPorChave) {
    destinoComLotes({});
    const Id lote = db.loteSeparacao();
    // A day of separated pre-labels of the order, doubled to about 4,000.
    for (int i = 0; i < 60; ++i)
        db.preEtiqueta({{"id_tabela_pcp", b.ordem},
                        {"id_lote_separacao", i < 5 ? lote : db.loteSeparacao({{"situacao", "F"}})},
                        {"peso_liquido", 20.0}});
    for (int vez = 0; vez < 6; ++vez)
        db.exec(
            QStringLiteral(
                "INSERT INTO kapro_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao, "
                "sequencial_produto, id_tabela_pcp, id_lote_separacao, peso_liquido, pecas, amostra, "
                "amostra_automatica, data_criacao) "
                "SELECT id_pre_etiqueta + :n, id_linha_producao, sequencial_produto, id_tabela_pcp, "
                "id_lote_separacao + 1000, peso_liquido, pecas, amostra, amostra_automatica, data_criacao "
                "FROM kapro_pcp.pre_etiqueta"),
            {{"n", db.scalar(QStringLiteral("SELECT max(id_pre_etiqueta) FROM kapro_pcp.pre_etiqueta"))}});
    if (onServer())
        db::pgConnectionFor(db.handle())->exec(QStringLiteral("ANALYZE kapro_pcp.pre_etiqueta"));
    iniciar();
    EXPECT_EQ(ler(b.preEtiqueta, 12), QString());

    const QString dia = QDate::currentDate().toString(Qt::ISODate);
    const QStringList lotes = planosDaLeitura(
        db, QStringLiteral("over () total_peso_liquido"),
        QStringLiteral("'%1', '%2', '%3', '%4'").arg(lote).arg(b.produto).arg(b.ordem).arg(dia));
    const QStringList somas =
        planosDaLeitura(db, QStringLiteral("peso_lote"), QStringLiteral("'%1', '%2'").arg(lote).arg(dia));
    const QStringList caixas =
        planosDaLeitura(db, QStringLiteral("t.user_separacao_amostra"),
                        QStringLiteral("'%1', '%2', '%3'").arg(b.preEtiqueta).arg(b.produto).arg(dia));
    ASSERT_FALSE(lotes.isEmpty());
    ASSERT_FALSE(somas.isEmpty());
    ASSERT_FALSE(caixas.isEmpty());
    for (const QString& plano : lotes + somas)
        EXPECT_TRUE(plano.contains(QLatin1String("ix_pre_etiqueta_lote"))) << plano.toStdString();
    for (const QString& plano : caixas)
        EXPECT_FALSE(plano.contains(QLatin1String("ix_pre_etiqueta_dia"))) << plano.toStdString();
}

} // namespace
} // namespace kapro::test
