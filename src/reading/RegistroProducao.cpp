// Recording a box: the lot entry, the item's conclusion, the production-log row, and the pass that
// runs every step of a reading in one transaction (reading thread).
#include "data/CatalogoErros.h"
#include "data/DatabaseRoutines.h"
#include "db/DatabaseError.h"
#include "db/TDatabase.h"
#include "db/TQuery.h"
#include "platform/Format.h"
#include "reading/CamposConsulta.h"
#include "reading/RegrasLeitura.h"
#include "reading/SituacaoEtiqueta.h"
#include "reading/TThreadLeitura.h"
#include "server/RegistroPesagem.h"

#include <chrono>
#include <thread>

namespace kapro {

using namespace leitura;

namespace {

const QString kGeradoLoteEntrada = QStringLiteral("Gerado Lote Entrada");

// The pause before the rerun: the station that won takes the rows it waited for and commits, so
// the rerun queues behind it instead of racing it for the same rows again.
constexpr auto kPausaAntesDaRepeticao = std::chrono::milliseconds(100);

// What the server reports when another station's reading ran into this one: a deadlock, a
// serialization failure, or a unique rule (the other station recorded the pre-label first). A
// primary key that collides is no race (ids come from sequences, which never hand out a value
// twice: the sequence is behind its table), and the embedded file has one writer at a time, so
// nothing it reports is a race: both are the unexpected error they are.
bool corridaEntreEstacoes(const DatabaseError& e) {
    const QString& estado = e.sqlState();
    if (estado == u"40P01" || estado == u"40001")
        return true;
    return estado == u"23505" && !e.constraint().isEmpty() && !e.constraint().endsWith(u"_pkey");
}

QString erroCorrida(const DatabaseError& e) {
    return QStringLiteral("ERROR_9999: Outra estação gravava os mesmos registros ao mesmo tempo; a leitura "
                          "foi desfeita duas vezes. Passe a caixa novamente. (%1: %2)")
        .arg(e.sqlState(), e.message());
}

} // namespace

// The locks of a reading, always in this order (a reading skips those it does not need and never
// takes them in another), so that stations sharing a server never wait on each other in a circle:
//   1. the pre-label row (KAPRO_PCP.PRE_ETIQUETA), before the "already used" check (Decodificacao.cpp);
//   2. the order row (KAPRO_PCP.TABELA_PCP), once the order is chosen and before its item's
//      situation, piece balance and quantities are read; it stands for the order's items and their
//      running totals (Produto.cpp);
//   3. the product row (KAPRO_VEN.PRODUTO), when the box goes to a separation lot, before the day's
//      lots are read: lots are kept per product and day, and the orders of several lines fill them
//      (LoteSeparacao.cpp).
// Each check reads after the lock that guards it, inside the same transaction, so under the server's
// read-committed isolation it sees whatever the station that held the lock before had committed.
// Box numbers and ids come from sequences and need no lock; the unique rule on the success rows of a
// pre-label is the last guard.
void TThreadLeitura::BloquearLinha(const QString& tabela, const QString& chave, double valor) {
    TQuery linha;
    linha.setSql(QStringLiteral("select %2 from %1 where %2 = :chave for update").arg(tabela, chave));
    linha.paramByName(QStringLiteral("chave")).setAsFloat(valor);
    linha.execSqlWithNext(); // the lock goes with the reading's next statement
}

void TThreadLeitura::ProcessarLeitura() {
    // A reading that lost a race on the server is rolled back and run once more: its checks then see
    // the other station's rows (the pre-label it recorded gives "ERROR_0005"). A second loss becomes
    // an error row, never a run that ends.
    for (int tentativa = 1;; ++tentativa) {
        try {
            ProcessarNaTransacao();
            break;
        } catch (const DatabaseError& e) {
            if (!corridaEntreEstacoes(e))
                throw;
            Monitoragem(QStringLiteral("Leitura desfeita por conflito no banco (%1): %2")
                            .arg(e.sqlState(), e.message()));
            if (tentativa == 1) {
                ZerarLeitura(); // the rerun starts as the first attempt did: none of its order, dates or ids
                std::this_thread::sleep_for(kPausaAntesDaRepeticao);
                continue;
            }
            vERRO = erroCorrida(e);
            return;
        }
    }
    if (!vERRO.isEmpty())
        return;
    ConfirmarLeitura(); // committed
    vResultadoEtiqueta = etiqueta::kPendente;
    SolicitarEtiqueta(1, vNumeroCaixa);
    Registrar(NivelRegistro::Info, QStringLiteral("Caixa %1: pré-etiqueta %2, peso %3 kg, %4, etiqueta %5")
                                       .arg(vNumeroCaixa, FNumeroCaixa, formatNumber(Peso_Gravar),
                                            kGeradoLoteEntrada, vResultadoEtiqueta));
    EnfileirarFimDaCaixa();
}

void TThreadLeitura::ProcessarNaTransacao() {
    // Everything the reading writes (separation lot, pre-label, lot entry, item conclusion, log row)
    // commits together or not at all. The label worker runs on its own thread and needs the
    // connection, so the transaction ends before the label is requested.
    try {
        Transaction transacao;
        DecodificarLeitura();
        if (vERRO.isEmpty())
            SelecionarProduto(FCodigoProduto);
        if (vERRO.isEmpty())
            ValidarPecasPeso();
        if (vERRO.isEmpty())
            ProcessarLoteSeparacao();
        if (vERRO.isEmpty())
            GravarProducao();
        transacao.commit();
    } catch (...) {
        // The rows these ids were drawn for are gone: the error row must not link the pre-label to
        // a lot entry (that would mark the box as used), and the ids are never handed out again.
        vIdLoteEntrada = 0;
        vNumeroCaixa.clear();
        vIdProducaoEtiqueta = Variant();
        vNumeroAlibi = Variant();
        vEntradaPesagem.reset();
        vLayoutCaixa = 0;
        if (registroPesagem)
            registroPesagem->ultimaEntrada(); // what it read went with the transaction
        throw;
    }
}

void TThreadLeitura::GravarProducao() {
    // The box's ids, its movement kind and the station's last weighing-record entry (which the box's
    // entry follows) are read with the box number's data (one round trip on a server): none needs
    // another's value. The production-log id is drawn here with the lot entry's.
    Q_Aux->setSql(QStringLiteral(" select kapro_pcp.sq_lote_entrada.nextval id_lote_entrada from dual"));
    const Variant tipoProducao = valorCampo(*Q_Parametros, QStringLiteral("producao"));
    TQuery especie;
    PrepararBuscaValor(especie, QStringLiteral("KAPRO_MAT.TIPO_MOVIMENTACAO"),
                       QStringLiteral("CODIGO_ESPECIE"), QStringLiteral("CODIGO_TIPO_MOVIMENTACAO"),
                       QString(), tipoProducao);
    TQuery idLog;
    idLog.setSql(kSqlNovoIdProducao);
    vNumeroCaixa =
        GerarNumeroCaixa({Q_Aux.get(), &especie, &idLog, &RegistroPesagemDaEstacao().ultimaEntrada()});
    Q_Aux->openIfClosed();
    vIdLoteEntrada = Q_Aux->fieldByName(QStringLiteral("id_lote_entrada")).asFloat();
    especie.openIfClosed();
    v_especieMovimento = ValorBuscado(especie).toString();

    TQuery& q = *Q_InsereLoteEntrada;
    q.close();
    auto p = [&q](const char* nome) -> TParam& { return q.paramByName(QLatin1String(nome)); };
    p("id_lote_entrada").setAsFloat(vIdLoteEntrada);
    p("numero_caixa").setAsString(vNumeroCaixa);
    p("data_producao").setAsDateTime(data_producao.toDouble());
    p("sequencial_produto").setAsFloat(static_cast<double>(inteiroDoTexto(FSequencialProduto)));
    p("peso").setAsFloat(Peso_Gravar);
    p("tipo_movimento").setValue(tipoProducao);
    p("especie_movimento").setAsString(v_especieMovimento);
    p("data_validade").setValue(data_Validade);
    p("quantidade").setAsFloat(static_cast<double>(inteiroDoTexto(FPecas)));
    p("tipo_embalagem").setAsString(QStringLiteral("1"));
    p("tara_total").setAsFloat(p_tara);
    p("reprocessamento").setAsInteger(reprocessa ? 1 : 0);
    p("reimpressao").setAsInteger(reimpressao ? 1 : 0);
    p("codigo_almoxarifado").setAsFloat(codigo_almoxarifado);
    p("tara_embalagem").setAsFloat(tara_embalagem);
    p("tara_caixa").setAsFloat(peso_embalagem_externa);
    p("data_etiqueta").setAsDateTime(RelogioLeitura());
    p("id_idioma").setAsFloat(idioma != 0 ? idioma : idioma_padrao);
    p("data_impressa").setAsDateTime(data_impressa.toDouble());
    p("sexo").setAsString(sexo);
    p("origem").setAsString(Origem);
    p("nome_terminal").setAsString(vNomeEstacao);
    p("id_tabela_pcp").setValue(Q_DetalhesProduto->paramByName(QStringLiteral("ORDEM_PRODUCAO")).value());
    p("id_item_tabela_pcp")
        .setValue(Q_DetalhesProduto->paramByName(QStringLiteral("ID_ITEM_TABELA_PCP")).value());
    p("id_parametro_lote").setAsFloat(parametro_lote);
    p("id_linha_producao").setAsInteger(vLinhaProducao);
    p("codigo_sif").setValue(valorCampo(*Q_Parametros, QStringLiteral("sif")));
    p("id_ordem_venda").setValue(valorCampo(*Q_DetalhesProduto, QStringLiteral("id_ordem_venda")));
    p("data_abate").setValue(data_abate);
    p("peso_padrao_real").setAsFloat(vPesoPadraoReal);
    p("id_processo").setAsFloat(vIdProcesso);
    // The writes of the reading go with its next statement (or its commit) on a server: a failure is
    // raised there and undoes the whole reading all the same.
    q.execSqlWithNext();

    if (!modoPlc())
        VerificaQuantidadeProduzida();

    TQuery& log = *Q_InsereProducao_Automatica;
    log.close();
    idLog.openIfClosed();
    vIdProducaoEtiqueta = idLog.fieldByName(QStringLiteral("id_producao_automatica")).value();
    log.paramByName(QStringLiteral("id_producao_automatica")).setValue(vIdProducaoEtiqueta);
    log.paramByName(QStringLiteral("id_pre_etiqueta"))
        .setAsFloat(static_cast<double>(inteiroDoTexto(FNumeroCaixa)));
    log.paramByName(QStringLiteral("id_lote_entrada")).setAsFloat(vIdLoteEntrada);
    log.paramByName(QStringLiteral("data_producao")).setAsDateTime(data_producao.toDouble());
    log.paramByName(QStringLiteral("id_linha_producao")).setAsInteger(vLinhaProducao);
    log.paramByName(QStringLiteral("string_plc")).setAsString(FRetorno);
    log.paramByName(QStringLiteral("mensagem_erro")).setAsString(kGeradoLoteEntrada);
    log.paramByName(QStringLiteral("id_tabela_pcp")).setAsString(numero_op);
    // Pending until the label request has ended; a station that stops in between finds it so when
    // it starts again (etiqueta::recuperarPendentes).
    log.paramByName(QStringLiteral("situacao_etiqueta")).setAsString(etiqueta::kPendente);
    log.execSqlWithNext();
    GravarRegistroPesagem(kGeradoLoteEntrada, vIdProducaoEtiqueta);

    // The use of the box's label layout is written with the box, in the same commit; the label
    // worker does not write it again (MontarEtiqueta, which takes this layout).
    vLayoutCaixa = BuscarLayoutEtiqueta();
    if (vLayoutCaixa != 0)
        AtualizaUtilizacaoLayout(QStringLiteral("Data_Base"), vLayoutCaixa);
}

// `junto`: the caller's queries that need nothing of these, opened in the same round trip. The box
// number's sequence is drawn with them, before the numbering data is read: a box number that cannot
// be made leaves that value unused, as a failure after the draw always could.
QString TThreadLeitura::GerarNumeroCaixa(const std::vector<TQuery*>& junto) {
    TQuery fabrica;
    fabrica.setSql(QStringLiteral("select lp.codigo_fabrica from kapro_pcp.linha_producao lp"));
    fabrica.addSql(QStringLiteral(" where lp.id_linha_producao = :id_linha_producao"));
    fabrica.paramByName(QStringLiteral("id_linha_producao")).setAsFloat(vLinhaProducao);
    TQuery empresa;
    PrepararBuscaValor(empresa, QStringLiteral("KAPRO_PCP.LINHA_PRODUCAO"), QStringLiteral("CODIGO_EMPRESA"),
                       QStringLiteral("ID_LINHA_PRODUCAO"), QString(), Variant(vLinhaProducao));
    TQuery sequencia;
    PrepararSequencial(sequencia, QStringLiteral("KAPRO_PCP.SQ_NUMERO_CAIXA"));
    std::vector<TQuery*> consultas = junto;
    consultas.insert(consultas.end(), {&fabrica, &empresa, &sequencia});
    TQuery::openTogether(consultas);

    QString codigoFabrica;
    try {
        fabrica.openIfClosed();
        codigoFabrica = textoCampo(fabrica, QStringLiteral("codigo_fabrica"));
    } catch (const std::exception&) {
        codigoFabrica.clear();
    }
    try {
        empresa.openIfClosed();
        TQuery parametros;
        parametros.setSql(QStringLiteral("select p.*, e.sif, p.imprime_empresa"));
        parametros.addSql(
            QStringLiteral("  from kapro_pcp.parametro_numero_etiqueta p, kapro_fis.empresa e"));
        parametros.addSql(QStringLiteral(" where e.codigo_empresa = p.codigo_empresa"));
        parametros.addSql(QStringLiteral("   and p.codigo_empresa = :codigo_empresa"));
        parametros.paramByName(QStringLiteral("codigo_empresa")).setAsFloat(ValorBuscado(empresa).toDouble());
        parametros.open();
        sequencia.openIfClosed();
        QString mascara = textoCampo(parametros, QStringLiteral("formato_numero_caixa"));
        if (mascara.isEmpty())
            mascara = QStringLiteral("00000000");
        QString numero = formatarMascara(ValorSequencial(sequencia), mascara);
        if (numeroCampo(parametros, QStringLiteral("imprime_empresa")) == 1)
            numero +=
                formatarMascara(static_cast<double>(inteiroDoTexto(codigoFabrica)), QStringLiteral("000"));
        return numero;
    } catch (const std::exception&) {
        return QString(); // the sequence value may already be spent
    }
}

void TThreadLeitura::VerificaQuantidadeProduzida() {
    const bool porUnidade = textoCampo(*Q_DetalhesProduto, QStringLiteral("tipo_unidade_medida")) == u"U";
    TQuery q;
    q.setSql(QStringLiteral("select p.codigo_produto, nvl(i.quantidade_produzir, 0) quantidade_produzir,"));
    // The item's running total of its lot entries with producao = 1 (their count or summed weight).
    q.addSql(porUnidade ? QStringLiteral("       nvl((select t.caixas")
                        : QStringLiteral("       nvl((select t.peso"));
    q.addSql(QStringLiteral("          from kapro_pcp.total_item_producao t"));
    q.addSql(QStringLiteral(
        "         where t.id_item_tabela_pcp = i.id_item_tabela_pcp), 0) quantidade_produzida"));
    q.addSql(QStringLiteral("  from kapro_pcp.item_tabela_pcp i, kapro_ven.produto p"));
    q.addSql(QStringLiteral(" where i.sequencial_produto = p.sequencial_produto"));
    q.addSql(QStringLiteral("   and i.id_item_tabela_pcp = :id_item_tabela_pcp"));
    q.addSql(QStringLiteral("   and p.codigo_produto = :codigo_produto"));
    const Variant item = valorCampo(*Q_DetalhesProduto, QStringLiteral("id_item_tabela_pcp"));
    q.paramByName(QStringLiteral("id_item_tabela_pcp")).setValue(item);
    q.paramByName(QStringLiteral("codigo_produto")).setAsString(FCodigoProduto);
    q.open();
    if (!temLinha(q) || numeroCampo(q, QStringLiteral("quantidade_produzir")) >
                            numeroCampo(q, QStringLiteral("quantidade_produzida")))
        return;
    q.setSql(QStringLiteral("update kapro_pcp.item_tabela_pcp set situacao = 'C'"));
    q.addSql(QStringLiteral(" where id_item_tabela_pcp = :id_item_tabela_pcp"));
    q.addSql(QStringLiteral("   and sequencial_produto = :sequencial_produto"));
    q.paramByName(QStringLiteral("id_item_tabela_pcp")).setValue(item);
    q.paramByName(QStringLiteral("sequencial_produto"))
        .setValue(valorCampo(*Q_DetalhesProduto, QStringLiteral("sequencial_produto")));
    q.execSqlWithNext();
}

double TThreadLeitura::BuscarLayoutEtiqueta() {
    Q_Layout_Ordem->close();
    Q_Layout->close();
    if (Operacao != u"RE") {
        const bool reprocesso =
            numeroCampo(*Q_Parametros, QStringLiteral("informar_layout_reprocesso")) == 1 &&
            Operacao == u"RP";
        Q_Layout_Ordem->paramByName(QStringLiteral("layout_reprocesso"))
            .setAsString(reprocesso ? QStringLiteral("S") : QStringLiteral("N"));
        Q_Layout_Ordem->paramByName(QStringLiteral("codigo_produto"))
            .setValue(valorCampo(*Q_DetalhesProduto, QStringLiteral("CODIGO_PRODUTO")));
        Q_Layout_Ordem->paramByName(QStringLiteral("id_tabela_pcp"))
            .setValue(valorCampo(*Q_DetalhesProduto, QStringLiteral("id_tabela_pcp")));
        Q_Layout_Ordem->open();
    }
    if (temLinha(*Q_Layout_Ordem))
        return numeroCampo(*Q_Layout_Ordem, QStringLiteral("ID_LAYOUT_EXP"));
    Q_Layout->paramByName(QStringLiteral("codigo_produto"))
        .setValue(valorCampo(*Q_DetalhesProduto, QStringLiteral("CODIGO_PRODUTO")));
    Q_Layout->open();
    if (numeroCampo(*Q_Layout, QStringLiteral("Ativo")) == 0)
        return 0;
    return numeroCampo(*Q_Layout, QStringLiteral("ID_LAYOUT_EXP"));
}

} // namespace kapro
