// The reading thread's object, construction, loop, error path and end of run.
#include "reading/TThreadLeitura.h"

#include "data/CatalogoErros.h"
#include "data/DatabaseRoutines.h"
#include "db/HandleInfo.h"
#include "db/Outage.h"
#include "db/TDatabase.h"
#include "db/TQuery.h"
#include "dialogs/ErrorHandling.h"
#include "labels/StatusImpressora.h"
#include "peripherals/Rotinas.h"
#include "peripherals/TBalanca.h"
#include "peripherals/TComPort.h"
#include "peripherals/TParametrizacaoPeriferico.h"
#include "platform/Format.h"
#include "platform/Resources.h"
#include "platform/UiThread.h"
#include "reading/DiarioLeituras.h"
#include "server/RegistroPesagem.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <stdexcept>
#include <utility>

namespace kapro {

namespace {

// Builds the resource path from its two parts: "reading" and "Q_Tara" give
// ":/reading/sql/Q_Tara.sql". The query is returned closed, with no parameter set.
std::unique_ptr<TQuery> consultaDoRecurso(const QString& pasta, const QString& nome) {
    auto consulta = std::make_unique<TQuery>(QStringLiteral("Data_Base"));
    consulta->setSql(resourceText(QStringLiteral(":/%1/sql/%2.sql").arg(pasta, nome)));
    return consulta;
}

// The thread's own copy of one of the panel's datasets: same text and parameter values, opened
// when the panel's is open.
std::unique_ptr<TQuery> copiarConsulta(const ConsultaPainel& origem) {
    auto copia = std::make_unique<TQuery>(QStringLiteral("Data_Base"));
    // The text comes first, since the parameters named below belong to it; opening comes last,
    // once they have their values.
    copia->setSql(origem.sql);
    for (const auto& [nome, valor] : origem.parametros)
        copia->paramByName(nome).setValue(valor);
    if (origem.aberta)
        copia->open();
    return copia;
}

// Moves the copy of Q_Empresa to the line selected on the panel.
void posicionarLinha(TQuery& copia, const Variant& linha) {
    // A copy the panel had not opened, or a panel with no line selected, leaves the position as it
    // is.
    if (!copia.active() || linha.isEmptyOrNull())
        return;
    for (copia.first(); !copia.eof(); copia.next())
        if (copia.fieldByName(QStringLiteral("id_linha_producao")).value() == linha)
            return;
    // The line is no longer in the copy: go back to the first record, or the fields read next
    // would be taken past the end.
    copia.first();
}

} // namespace

// Prepares what the run needs before the thread starts: its own copies of the panel's datasets,
// then the peripherals of one mode, PLC or scale. The panel is held by reference and must outlive
// this object.
TThreadLeitura::TThreadLeitura(PainelLeitura& painel, const DadosPainel& dados, Perifericos perifericos)
    : TThread(true), m_painel(painel) {
    setFreeOnTerminate(true);
    onTerminate = [this] { guarded([this] { m_painel.ExecutarDepoisThread(this); }); };
    Q_Empresa = copiarConsulta(dados.empresa);
    posicionarLinha(*Q_Empresa, dados.linha);
    Q_Parametros = copiarConsulta(dados.parametros);
    Q_ParametrosProducao = copiarConsulta(dados.parametrosProducao);
    Q_Processo = copiarConsulta(dados.processo);
    Q_ParametrosPLC = copiarConsulta(dados.parametrosPlc);
    vNomeEstacao = dados.nomeEstacao;
    // Zero means no line was selected. The value goes with each line written to the station's log.
    vLinhaRun = dados.linha.isEmptyOrNull() ? 0 : static_cast<int>(dados.linha.toInt64());
    if (Q_Empresa->active() && !Q_Empresa->isEmpty()) {
        vEsteira = Q_Empresa->fieldByName(QStringLiteral("FORNECEDOR_ESTEIRA_AUTOMAT")).asString();
        vImprimiEtiquetaErro = Q_Empresa->fieldByName(QStringLiteral("imprime_etiqueta_erro")).asInteger();
    }
    // Stops with the datasets copied but no port and no scale query created, for a caller that
    // needs the thread's logic without devices.
    if (perifericos == Perifericos::Nenhum)
        return;
    if (modoPlc()) {
        ConstruirModoPlc();
        return;
    }
    Q_Balanca = consultaDoRecurso(QStringLiteral("peripherals"), QStringLiteral("Q_Balanca"));
    Q_ListaBalanca = consultaDoRecurso(QStringLiteral("peripherals"), QStringLiteral("Q_ListaBalanca"));
    VerificarPerifericos();
}

TThreadLeitura::~TThreadLeitura() = default;

// The journal's path (execute) and the weighing key's path (recuperarPendentes) are made with this
// name, so it has to be asked for while the database is connected: otherwise it is empty and the
// path is another one.
QString TThreadLeitura::nomeDoBanco() {
    const TDatabase* banco = TDatabase::find(QStringLiteral("Data_Base"));
    return banco && banco->connected() ? databaseNameOf(banco->handle()) : QString();
}

using ConsultaDaThread = std::unique_ptr<TQuery> TThreadLeitura::*;

// The run's statement set, in the order CriarQuerys creates it; each text is the resource of the
// same name (Q_Aux starts empty).
const std::pair<ConsultaDaThread, const char*> kConsultasExecucao[] = {
    {&TThreadLeitura::Q_DetalhesProduto, "Q_DetalhesProduto"},
    {&TThreadLeitura::Q_OrdemProducao, "Q_OrdemProducao"},
    {&TThreadLeitura::Q_Prioridade_OP, "Q_Prioridade_OP"},
    {&TThreadLeitura::Q_OrdemProducaoDefault, "Q_OrdemProducaoDefault"},
    {&TThreadLeitura::Q_InsereLoteEntrada, "Q_InsereLoteEntrada"},
    {&TThreadLeitura::Q_Tara, "Q_Tara"},
    {&TThreadLeitura::Q_Aux, nullptr},
    {&TThreadLeitura::Q_InsereProducao_Automatica, "Q_InsereProducao_Automatica"},
    {&TThreadLeitura::Q_Layout_Ordem, "Q_Layout_Ordem"},
    {&TThreadLeitura::Q_Layout, "Q_Layout"},
    {&TThreadLeitura::Q_LinhaProducao, "Q_LinhaProducao"},
    {&TThreadLeitura::Q_ValidarEtiqueta, "Q_ValidarEtiqueta"},
    {&TThreadLeitura::Q_DestinoOP, "Q_DestinoOP"},
    {&TThreadLeitura::Q_LoteSeparacao, "Q_LoteSeparacao"},
    {&TThreadLeitura::Q_PreEtiquetaQtdAmostra, "Q_PreEtiquetaQtdAmostra"},
    {&TThreadLeitura::Q_InsereLoteSeparacao, "Q_InsereLoteSeparacao"},
    {&TThreadLeitura::Q_PreEtiqueta, "Q_PreEtiqueta"},
    {&TThreadLeitura::Q_PreEtiquetaLote, "Q_PreEtiquetaLote"},
    {&TThreadLeitura::Q_PreEtiquetaCaixa, "Q_PreEtiquetaCaixa"},
    {&TThreadLeitura::Q_AlteraPreEtiqueta, "Q_AlteraPreEtiqueta"},
    {&TThreadLeitura::Q_BuscaOPAtiva, "Q_BuscaOPAtiva"},
};

// Walks the table of member pointers, so a new statement needs only its member, its resource and a
// row there. Until this has run the members are null, which NovoIdProducaoAutomatica and
// InserirLogProducao check for.
void TThreadLeitura::CriarQuerys() {
    for (const auto& [consulta, nome] : kConsultasExecucao)
        this->*consulta = nome ? consultaDoRecurso(QStringLiteral("reading"), QLatin1String(nome))
                               : std::make_unique<TQuery>(QStringLiteral("Data_Base"));
}

// The statements are the thread's own: they are released here, at the end of the run. The
// peripheral objects live on the UI thread and are freed with the thread object, there.
void TThreadLeitura::LiberarQuerys() {
    // The same table drives the release, so whatever CriarQuerys creates is also freed here.
    for (const auto& [consulta, nome] : kConsultasExecucao)
        (this->*consulta).reset();
    // These two come from the constructor, not from the table, and exist only on a scale station;
    // on a PLC station resetting them does nothing.
    Q_Balanca.reset();
    Q_ListaBalanca.reset();
}

// Runs at the start of each pass, before the capture. It clears what belongs to the capture, then
// the reading's own values through ZerarLeitura.
void TThreadLeitura::ZeraVariaveisThread() {
    // The reader's queue keeps what came during the previous box: CapturarLeitura records it.
    retornos.vRetornoComPortBalanca.limpar();
    FRetorno.clear();
    vQuadrosBalanca.clear();
    vLeituraEmCurso.clear();
    vTagInvalida = false;
    // Must go back to false for each reading: left true, ConfirmarLeitura would return at once and
    // the next PLC reading would get no acknowledgement.
    leituraDuravel = false;
    ZerarLeitura();
}

// Clears the results of one reading but leaves FRetorno, the scale's frames and leituraDuravel
// alone; those are reset by ZeraVariaveisThread.
void TThreadLeitura::ZerarLeitura() {
    vERRO.clear();
    // Zero makes RelogioLeitura ask the server for the time again.
    vRelogioLeitura = 0;
    FCodigoProduto.clear();
    FNumeroCaixa.clear();
    FPecas.clear();
    FPeso.clear();
    FSequencialProduto.clear();
    numero_op.clear();
    layout_padrao = true;
    data_producao = Variant::null();
    data_Validade = Variant::null();
    data_abate = Variant::null();
    vIdLoteEntrada = 0;
    // With no row id, guardarResultadoEtiqueta writes nothing, so a late outcome cannot land on
    // the previous box's row.
    vIdProducaoEtiqueta = Variant();
    vLayoutCaixa = 0;
    vPesoPadraoReal = 0;
    vIdProcesso = 0;
    vPesoBruto = 0;
    vTaraAplicada.reset();
    // An empty number tells CaminhoErro that this weighing has no entry in the record yet.
    vNumeroAlibi = Variant();
    vEntradaPesagem.reset();
}

// Monitor lines last whether or not the panel shows them.
void TThreadLeitura::Monitoragem(const QString& msg) {
    {
        // During a pass lines are gathered, and EncerrarPassadaRegistro decides whether they are
        // kept; outside a pass each is written at once.
        std::lock_guard guard(registroLock);
        if (passadaEmCurso)
            linhasPassada << msg;
        else
            Registrar(NivelRegistro::Info, msg);
    }
    // Called after the lock is released, so a slow panel does not hold up another thread that
    // logs.
    m_painel.Monitoragem(msg);
}

void TThreadLeitura::IniciarPassadaRegistro() {
    std::lock_guard guard(registroLock);
    passadaEmCurso = true;
    linhasPassada.clear();
}

// An idle pass ends with guardar false and its lines are dropped; otherwise a station waiting for
// boxes would fill the log with empty passes.
void TThreadLeitura::EncerrarPassadaRegistro(bool guardar) {
    std::lock_guard guard(registroLock);
    if (guardar)
        registrarEstacao(NivelRegistro::Info, vNomeEstacao, vLinhaRun, linhasPassada);
    // Changed under the same lock as the write above, so a line from another thread goes either
    // into this batch or straight to the log.
    passadaEmCurso = false;
    linhasPassada.clear();
}

// Writes at once, past the pass's batch. Monitoragem calls this with registroLock held, so do not
// take that lock here.
void TThreadLeitura::Registrar(NivelRegistro nivel, const QString& texto) const {
    registrarEstacao(nivel, vNomeEstacao, vLinhaRun, texto);
}

// The panel outlives the thread, so the queued call may hold it.
void TThreadLeitura::MostrarProgresso(std::function<QString()> texto) {
    // The text is built inside the queued call, so its translation happens on the UI thread. What
    // the function needs must be captured by value, as it runs after the caller has moved on.
    queueOnUiThread([painel = &m_painel, texto = std::move(texto)] {
        guarded([&] { painel->MostrarProgresso(texto()); });
    });
}

void TThreadLeitura::EnfileirarAguardando() {
    queue([this] { guarded([this] { Aguardando(); }); });
}

void TThreadLeitura::EnfileirarFimDaCaixa() {
    // The two steps are guarded apart, so trouble while showing the waiting state does not keep
    // the grid from being refreshed.
    queue([this] {
        guarded([this] { Aguardando(); });
        guarded([this] { ExecutaBotaoAtualizar(); });
    });
}

// Call it only after the reading's outcome is committed. It acts once per reading, and not at all
// when nothing was read; an invalid tag counts as a reading even with FRetorno empty.
void TThreadLeitura::ConfirmarLeitura() {
    if (leituraDuravel || (FRetorno.isEmpty() && !vTagInvalida))
        return;
    leituraDuravel = true;
    if (modoPlc())
        EnfileirarSincronizar();
}

void TThreadLeitura::EnfileirarSincronizar() {
    // Set before the call is queued: Sincronizar clears it on the other thread, and setting it
    // afterwards could undo that clearing and leave it pending.
    if (modoPlc())
        confirmacaoPendente = true;
    queue([this] { guarded([this] { Sincronizar(); }); });
}

void TThreadLeitura::EnfileirarAtualizacao() {
    queue([this] { guarded([this] { ExecutaBotaoAtualizar(); }); });
}

// On a PLC station this writes "1" to the tag where Sincronizar writes "0"; a scale station only
// shows text.
void TThreadLeitura::Aguardando() {
    if (modoPlc())
        EscreverTag(TagWrite, 98, QStringLiteral("1"));
    else
        m_painel.MostrarProgresso(textoAguardando(avisoImpressora(), dispositivosAusentes()));
}

QString TThreadLeitura::avisoImpressora() const {
    std::lock_guard trava(m_avisoImpressoraLock);
    return m_avisoImpressora;
}

// Depends only on its arguments, so queued calls can use it without the thread object. With a
// reader missing on COM3 and no printer condition, the text ends in: Aguardando o dispositivo:
// leitor "COM3".
QString TThreadLeitura::textoAguardando(const QString& avisoImpressora, const Dispositivos& ausentes) {
    QString texto = QCoreApplication::translate("kapro::TThreadLeitura", "ERP Disponível - Aguardando...");
    if (!ausentes.isEmpty())
        texto += QCoreApplication::translate("kapro::TThreadLeitura", " Aguardando o dispositivo: %1")
                     .arg(nomearDispositivos(ausentes, true));
    if (avisoImpressora.isEmpty())
        return texto;
    // The condition is stored and logged untranslated; it is translated only here, for display.
    const QString condicao =
        QCoreApplication::translate(kContextoCondicaoImpressora, avisoImpressora.toUtf8().constData());
    return texto + QCoreApplication::translate("kapro::TThreadLeitura",
                                               " Impressora de etiquetas: %1 - caixas sem etiqueta")
                       .arg(condicao);
}

// The ports are created before the thread starts and stay; connected() may be read from any thread.
TThreadLeitura::Dispositivos TThreadLeitura::dispositivosAusentes() const {
    // With a PLC, or before the peripherals are configured, nothing counts as missing, so no
    // device is named in the waiting text.
    if (modoPlc() || !parametrizado)
        return {};
    Dispositivos ausentes;
    if (ComPortLeitor && !ComPortLeitor->connected())
        ausentes.append(
            {QT_TRANSLATE_NOOP("kapro::TThreadLeitura", "leitor"), ComPortLeitor->config().porta});
    // The scale counts only when the configuration has balancaComunicacao as "S" and a port is
    // active; a station set otherwise is not reported as waiting for it.
    if (parametroPeriferico && parametroPeriferico->balancaComunicacao == u"S" && ComPortBalancaAtiva &&
        !ComPortBalancaAtiva->connected())
        ausentes.append(
            {QT_TRANSLATE_NOOP("kapro::TThreadLeitura", "balança"), ComPortBalancaAtiva->config().porta});
    return ausentes;
}

QString TThreadLeitura::nomearDispositivos(const Dispositivos& dispositivos, bool traduzir) {
    QStringList nomes;
    for (const auto& [tipo, porta] : dispositivos) {
        const QString nome =
            traduzir ? QCoreApplication::translate("kapro::TThreadLeitura", tipo) : QString::fromUtf8(tipo);
        nomes << QStringLiteral("%1 \"%2\"").arg(nome, porta);
    }
    return nomes.join(QStringLiteral(", "));
}

// Logs and shows a change only. The list is always built reader first, then scale, so an unchanged
// situation compares equal and repeated calls stay silent.
void TThreadLeitura::VerificarDispositivos() {
    const Dispositivos ausentes = dispositivosAusentes();
    if (ausentes == m_dispositivosAusentes)
        return;
    m_dispositivosAusentes = ausentes;
    const QString linha = ausentes.isEmpty() ? QStringLiteral("Dispositivos conectados")
                                             : QStringLiteral("Aguardando o dispositivo: ") +
                                                   nomearDispositivos(ausentes, false);
    Registrar(ausentes.isEmpty() ? NivelRegistro::Info : NivelRegistro::Aviso, linha);
    MostrarProgresso([aviso = avisoImpressora(), ausentes] { return textoAguardando(aviso, ausentes); });
}

// An empty condition means the printer is ready. A condition equal to the kept one returns early,
// so boxes that meet the same trouble do not repeat the warning.
void TThreadLeitura::definirAvisoImpressora(const QString& condicao) {
    {
        std::lock_guard trava(m_avisoImpressoraLock);
        if (m_avisoImpressora == condicao)
            return;
        m_avisoImpressora = condicao;
    }
    const QString linha = condicao.isEmpty() ? QStringLiteral("Impressora de etiquetas pronta")
                                             : QStringLiteral("Impressora de etiquetas: ") + condicao;
    // The line goes out twice: here to the monitor and with the pass's lines, kept at Info level,
    // and below on its own, so that a condition stands in the log as a warning.
    Monitoragem(linha);
    Registrar(condicao.isEmpty() ? NivelRegistro::Info : NivelRegistro::Aviso, linha);
    MostrarProgresso(
        [condicao, ausentes = dispositivosAusentes()] { return textoAguardando(condicao, ausentes); });
}

void TThreadLeitura::Sincronizar() {
    if (modoPlc()) {
        // A failed write is not detected by the protocol; the next pass may read again either way.
        const auto escrita = qScopeGuard([this] { confirmacaoPendente = false; });
        EscreverTag(TagWrite, 98, QStringLiteral("0"));
    } else {
        m_painel.MostrarProgresso(QCoreApplication::translate("kapro::TThreadLeitura", "Lendo Peso..."));
    }
}

void TThreadLeitura::ExecutaBotaoAtualizar() {
    m_painel.AtualizarGrade();
}

// Ports the station does not have are null and are skipped. DesconectarThread and FimExecucao both
// come here, so a port may be asked to close twice in one run.
void TThreadLeitura::FecharPerifericos() {
    for (TPeriferico* p :
         {static_cast<TPeriferico*>(ComPortLeitor.get()), static_cast<TPeriferico*>(ComPortBalanca.get()),
          static_cast<TPeriferico*>(ComPortBalancaAtiva), static_cast<TPeriferico*>(ssClientBalanca.get())})
        if (p)
            FecharPeriferico(p);
}

void TThreadLeitura::DesconectarThread() {
    if (modoPlc()) {
        DesconectarPlc();
        return;
    }
    // Cleared before the ports close, so that the weighing is already marked as over when they go
    // away.
    pesagemAtiva = false;
    FecharPerifericos();
}

// Creates the statements and the journal, stores the readings left in the journal, then runs
// passes until terminated. A database outage is waited out and the loop goes on; any other
// exception goes to ErroInesperado and ends the run. FimExecucao follows in both cases.
void TThreadLeitura::execute() {
    try {
        m_painel.LimparMonitor();
        Monitoragem(QStringLiteral("Inicio do Execute \"CriarQuerys\""));
        CriarQuerys();
        diario = std::make_unique<DiarioLeituras>(DiarioLeituras::caminhoPadrao(vNomeEstacao, nomeDoBanco()));
        EnfileirarAguardando();
        Monitoragem(QStringLiteral("Inicia While"));
        try {
            GravarDiario(); // readings a crash or an earlier outage left in the journal
        } catch (const DatabaseError& e) {
            // Only an outage is waited for. Another database error, such as a refused statement,
            // would come back at each try, so it goes to the outer handler.
            if (!isOutage(e))
                throw;
            AguardarBanco(e.message());
        }
        while (!terminated()) {
            try {
                UmaPassada();
            } catch (const DatabaseError& e) {
                if (!isOutage(e))
                    throw;
                // The interrupted pass is not resumed: the loop checks terminated() and starts a
                // new one, which clears the reading's state first.
                AguardarBanco(e.message());
            }
        }
    } catch (...) {
        ErroInesperado(exceptionMessage(std::current_exception()));
    }
    FimExecucao();
}

void TThreadLeitura::UmaPassada() {
    IniciarPassadaRegistro();
    Monitoragem(QStringLiteral("Inicia ZeraVariaveisThread"));
    ZeraVariaveisThread();
    // A source set in fonteLeitura takes the place of the device capture; the rest of the pass is
    // the same for both.
    FRetorno = fonteLeitura ? fonteLeitura(*this) : CapturarLeitura();
    Monitoragem(QStringLiteral("Valor Retorno GetValue(PLC): ") + FRetorno);
    if (!FRetorno.isEmpty()) {
        Monitoragem(QStringLiteral("Valor Retorno GetValue(PLC) valido: ") + FRetorno);
        Monitoragem(QStringLiteral(
            "Zero valor DTR para zerar DSR e esperar processo \"Queue(ThreadLeitura.Sincronizar)\""));
        // A PLC's reading is acknowledged once its outcome is durable (ConfirmarLeitura). A scale
        // station showed "Lendo Peso..." when its weighing window opened (CicloLeitura): a scan that
        // was refused before weighing never shows it.
        if (vERRO.isEmpty())
            ProcessarLeitura();
    }
    // The capture can set an error by itself, even with nothing read, so the error path depends on
    // vERRO and not on FRetorno.
    const bool erro = !vERRO.isEmpty();
    // Ends the batch before the error path, so the lines CaminhoErro adds are written as they come
    // and survive a failure there.
    EncerrarPassadaRegistro(!FRetorno.isEmpty() || erro);
    if (erro)
        CaminhoErro();
}

double TThreadLeitura::RelogioLeitura() {
    // The server is asked once per reading and the answer is kept, so every step that uses it
    // works with the same moment even if the clock moves on meanwhile.
    if (vRelogioLeitura == 0)
        vRelogioLeitura = DataHoraServidor();
    return vRelogioLeitura;
}

// Order matters here: the error row is stored, then the reading is confirmed, then the error label
// is printed, then the panel is refreshed. If storing fails, the exception leaves before the PLC
// is told anything.
void TThreadLeitura::CaminhoErro() {
    Monitoragem(QStringLiteral("Processo com Tratamento de Erros: \"Q_InsereProducao_Automatica\""));
    Monitoragem(QStringLiteral("Valor Retorno GetValue(PLC): ") + FRetorno);
    const Variant id = NovoIdProducaoAutomatica();
    const QString idTexto = id.toString();
    Monitoragem(QStringLiteral("Sequencial Producao Automatico Gerado: ") + idTexto);
    // A gross weight of 12.5 with no number yet takes this branch. With no weight, or with the
    // weighing already in the record, the row is written alone.
    if (vPesoBruto > 0 && vNumeroAlibi.isEmpty()) {
        // A weight was read: the error row and the weighing's entry commit together.
        Transaction transacao;
        InserirLogProducao(id, LogProducao::Erro);
        // Keeps what stands before the first colon: "ERROR_0004: text" gives "ERROR_0004".
        GravarRegistroPesagem(vERRO.section(u':', 0, 0).trimmed(), id);
        transacao.commit();
    } else {
        InserirLogProducao(id, LogProducao::Erro);
    }
    // Comes before the error label, because ImpressaoErro waits for its worker and the PLC would
    // be held for that time.
    ConfirmarLeitura();
    Monitoragem(QStringLiteral("Sequencial enviado Impressao Erro: ") + idTexto);
    // The number of the error row is passed as the label's box number, so the label leads back to
    // the row.
    if (vImprimiEtiquetaErro == 1)
        ImpressaoErro(1, idioma_padrao, idTexto);
    EnfileirarAguardando();
    EnfileirarAtualizacao();
}

void TThreadLeitura::ErroInesperado(const QString& mensagem) {
    // Keeps the lines of the pass that broke off and ends the batch, so what follows goes straight
    // to the log.
    EncerrarPassadaRegistro(true);
    Registrar(NivelRegistro::Erro, QStringLiteral("Produção parada: %1").arg(mensagem));
    Monitoragem(QStringLiteral("ERRO: \"except on E : Exception do\"") + mensagem);
    Monitoragem(QStringLiteral("Valor Retorno GetValue(PLC): ") + FRetorno);
    // The panel is told before the database is used, so the operator gets the signal even if the
    // row cannot be written.
    m_painel.SinalizarErro(m_painel.reiniciaAutomatico());
    try {
        InserirLogProducao(NovoIdProducaoAutomatica(), LogProducao::ErroInesperado);
        ConfirmarLeitura();
        EnfileirarAtualizacao();
    } catch (...) {
        // A failure here ends the run without the row; the end-of-run steps still follow.
    }
}

void TThreadLeitura::FimExecucao() {
    // Nothing here may keep the statements from being released: an error while closing ports is
    // swallowed, and LiberarQuerys still runs on this thread.
    pesagemAtiva = false;
    try {
        FecharPerifericos();
    } catch (...) {
        // The ports are closed again, or released, with the thread object.
    }
    LiberarQuerys();
    // A run ended by an error was not asked to stop; marking it terminated lets code that checks
    // terminated() see that it is over.
    if (!terminated())
        terminate();
}

const QString TThreadLeitura::kSqlNovoIdProducao =
    QStringLiteral(" select kapro_pcp.sq_producao_automatica.nextval id_producao_automatica from dual");

// Each call uses up a sequence number, whether or not a row follows. Q_Aux is shared, so it is
// closed and given its text again each time.
Variant TThreadLeitura::NovoIdProducaoAutomatica() {
    if (!Q_Aux)
        throw std::logic_error("Q_Aux: statement set not created");
    Q_Aux->close();
    Q_Aux->setSql(kSqlNovoIdProducao);
    Q_Aux->open();
    return Q_Aux->fieldByName(QStringLiteral("id_producao_automatica")).value();
}

// A NULL is bound as an empty text, which the database layer binds as NULL.
void TThreadLeitura::InserirLogProducao(const Variant& id, LogProducao tipo) {
    // Reached when the run failed before CriarQuerys finished: the exception is caught in
    // ErroInesperado, where a null statement would crash.
    if (!Q_InsereProducao_Automatica)
        throw std::logic_error("Q_InsereProducao_Automatica: statement set not created");
    TQuery& q = *Q_InsereProducao_Automatica;
    const bool erro = tipo == LogProducao::Erro;
    q.paramByName(QStringLiteral("id_producao_automatica")).setValue(id);
    // An error row with no line found yet stores NULL instead of 0; the other kinds store the
    // number as it is.
    q.paramByName(QStringLiteral("id_linha_producao"))
        .setAsString(erro && vLinhaProducao == 0 ? QString() : QString::number(vLinhaProducao));
    q.paramByName(QStringLiteral("string_plc")).setAsString(FRetorno);
    q.paramByName(QStringLiteral("id_lote_entrada"))
        .setAsString(vIdLoteEntrada > 0 ? formatNumber(vIdLoteEntrada) : QString());
    q.paramByName(QStringLiteral("id_tabela_pcp")).setAsString(numero_op);
    q.paramByName(QStringLiteral("mensagem_erro")).setAsString(vERRO);
    q.paramByName(QStringLiteral("situacao_etiqueta")).setAsString(QString()); // no label asked for
    if (erro)
        Registrar(NivelRegistro::Erro, vERRO);
    // "ERROR_0004" means no such pre-label: its number is not stored on the error path; nor is the
    // number of a misread label, which is no number at all.
    double numeroCaixa = 0;
    // A box number "12345" is stored with any other error, but not with ERROR_0004 on the error
    // path; a text that does not parse as a number is left out for every kind.
    const bool semPreEtiqueta = !parseNumber(FNumeroCaixa, numeroCaixa) ||
                                (erro && vERRO == leitura::erroLeitura(QStringLiteral("ERROR_0004")));
    q.paramByName(QStringLiteral("id_pre_etiqueta"))
        .setAsString(semPreEtiqueta ? QString() : formatNumber(numeroCaixa));
    // Bound as a date-time (not as its text), so the stored value does not depend on session formats.
    TParam& data = q.paramByName(QStringLiteral("data_producao"));
    if (data_producao.isEmptyOrNull())
        data.setAsString(QString());
    else
        data.setAsDateTime(data_producao.toDateTime());
    // Does not commit by itself: inside CaminhoErro's transaction the row waits for the weighing's
    // entry, and both are stored or neither.
    q.execSql();
}

} // namespace kapro
