#pragma once
// TThreadLeitura: the reading thread of one production run of one automated line.
//
// Threads and ownership
// - Constructed, started, stopped and freed on the UI thread (by the panel that shows it, a
//   PainelLeitura: the production screen in the module). It frees itself (free-on-terminate) after
//   the panel's ExecutarDepoisThread ran; the panel drops its reference there and outlives it.
// - Everything below "Run state" is touched only by the reading thread once it runs, except where a
//   field says otherwise (pesagemAtiva, utiliza_rendimento, idioma are set by the panel before
//   start; DesconectarThread/EscreverTag run on the UI thread).
// - The thread never reads the panel's datasets while it runs: at construction (UI thread) it opens
//   its own copies of Q_Empresa (positioned on the selected line), Q_Parametros,
//   Q_ParametrosProducao, Q_Processo and Q_ParametrosPLC from the panel's DadosPainel (SQL and
//   parameter values) and copies the station name. So nothing changes under a reading.
// - Monitoring lines and progress texts are queued to the UI thread, in order.
//
// Statement texts: every statement of the run set (CriarQuerys) is read from the resource
// ":/reading/sql/<name>.sql" (e.g. ":/reading/sql/Q_DetalhesProduto.sql"); Q_Aux starts empty.
// Q_Balanca and Q_ListaBalanca (scale station construction) come from ":/peripherals/sql/<name>.sql".
//
// Tests: construct with Perifericos::Nenhum to skip the peripheral and PLC set-up (no ports, no
// tag library; the steps then run against whatever database "Data_Base" holds). A test may also set
// fonteLeitura to replace CapturarLeitura. Any PainelLeitura will do (tests record its calls).
#include "peripherals/UltimosValores.h"
#include "platform/RegistroEstacao.h"
#include "platform/TThread.h"
#include "platform/Variant.h"
#include "reading/PainelLeitura.h"
#include "server/RegistroPesagem.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kapro {

class TQuery;
class DiarioLeituras;
class ClienteTags;
class TGeraEtiquetaTesteira;
class TConclusaoEtiqueta;
struct TEtiqueta;
enum class SaidaEtiqueta;
class TBalanca;
class TPeriferico;
class TComPort;
class TComDataPacket;
class TClientSocket;
struct TParametrizacaoPeriferico;

// Silent abandon of a start (a fatal peripheral or PLC condition that has already shown its own
// warning): thrown out of the constructor; the panel stays stopped and shows nothing more.
class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// Connection state of the PLC tag client (one connection, one group, 32 data items + 2).
struct EstadoPlc {
    std::array<QString, 32> myitemdata{}; // last value read per data slot 0..31
    QString myitemdata99;                 // identifier tag
    std::int32_t myquality = 0;
    std::array<std::int32_t, 32> myitemhandle{};
    std::int32_t myitemhandle98 = 0; // acknowledgement (TagWrite)
    std::int32_t myitemhandle99 = 0; // identifier (TagIdent)
    double mytimestamp = 0;
    std::int16_t mynumselecteditems = 0;
    QString mysvrname;
    bool myenablebuf = false;
    std::int16_t mybuffer = 0;
    std::int32_t myconnectionhandle = -1;
    std::int32_t mygrouphandle = 0;
    float mydeadband = 0;
    QString mygroupname;
    QString mymachinename;
    QString myitemname;
    std::int32_t myrate = 0;
};

// The latest-value slots of peripheral text: written by the receive handlers of the reader, the
// scale's serial port and the scale's socket (UI thread), read by the reading thread.
struct RetornosPerifericos {
    UltimoValor vRetornoComPortLeitor;
    UltimoValor vRetornoComPortBalanca;
    UltimoValor vRetornossClientBalanca;
};

class TThreadLeitura : public TThread {
public:
    enum class Perifericos { Configurar, Nenhum };

    // UI thread. The panel shows the run (and outlives the thread); dados is what the thread copies
    // from it. Throws EAbort when the start is abandoned silently, any other exception when the
    // construction fails.
    TThreadLeitura(PainelLeitura& painel, const DadosPainel& dados,
                   Perifericos perifericos = Perifericos::Configurar);
    ~TThreadLeitura() override;

    // --- Run (this file's .cpp) ----------------------------------------------------------------
    void Aguardando();            // UI thread (queued)
    void Sincronizar();           // UI thread (queued)
    void ExecutaBotaoAtualizar(); // UI thread (queued)
    void DesconectarThread();     // UI thread: the panel stops the run
    void ZeraVariaveisThread();   // reading thread each pass; UI thread before start
    void
    ZerarLeitura(); // the per-reading fields of ZeraVariaveisThread, not the pass's input and its outcome
    void CriarQuerys();
    void LiberarQuerys();
    // Monitor line, time-stamped by the panel on the UI thread; returns at once.
    void Monitoragem(const QString& msg);
    // Progress text of the panel, queued in order with the monitor lines. The text is made on the UI
    // thread, where the language changes, so it shows in the screen's language.
    void MostrarProgresso(std::function<QString()> texto);
    // Hand Aguardando, Sincronizar and ExecutaBotaoAtualizar to the UI thread (reading thread; in order).
    // A recorded box ends with Aguardando and ExecutaBotaoAtualizar in one call (one wake-up).
    void EnfileirarAguardando();
    void EnfileirarFimDaCaixa();
    void EnfileirarSincronizar();
    void EnfileirarAtualizacao();
    // A new production-log id from kapro_pcp.sq_producao_automatica, read through Q_Aux; the
    // statement that draws it (column id_producao_automatica).
    Variant NovoIdProducaoAutomatica();
    static const QString kSqlNovoIdProducao;
    // The database server's clock for the current reading: read once per pass (DataHoraServidor), so
    // the reading's dates agree and it costs one round trip (reading thread).
    double RelogioLeitura();
    // Tests and simulators: when set, replaces CapturarLeitura in the loop (reading thread).
    std::function<QString(TThreadLeitura&)> fonteLeitura;
    bool modoPlc() const { return vEsteira == QLatin1String("Asuan"); }
    PainelLeitura& painel() const { return m_painel; }

    // --- Peripherals (Parts of the "peripherals" folder; implemented there) ----------------------
    void VerificarPerifericos();
    void CriaListaBalanca();
    void SetarConfiguracaoLeitor();
    void SetarConfiguracaoBalanca();
    void SetarConfiguracaoBalancaGenerica();
    TPeriferico* BalancaPorIndice(int indice);
    QString LeituraGenerica(const QString& vString); // weight text or empty
    QString CapturarLeitura();                       // the reading string (may be empty)
    // Scale station: an error row for each scan that came while the previous box was handled.
    void RegistrarLeiturasOcupado();

    // --- Steps of a reading (implemented in other files of src/reading) -------------------------
    void DecodificarLeitura();                            // decoding and pre-label checks
    void SelecionarProduto(const QString& codigoProduto); // order, details, dates, tare
    void SelecionarOrdemProducao(const QString& codigoProduto);
    void CalcularDatas();
    void CalcularTara();
    void ValidarPecasPeso();       // piece limits, standard weight, weight limits, piece control
    void ProcessarLoteSeparacao(); // separation lot and box sampling
    void GravarProducao();         // lot entry, item conclusion, log row (label: ProcessarLeitura)
    QString GerarNumeroCaixa(const std::vector<TQuery*>& junto = {});
    double BuscarLayoutEtiqueta();
    void SolicitarEtiqueta(int qtdEtiquetas, const QString& numeroCaixa);
    void VerificaQuantidadeProduzida();

    // --- PLC tag exchange (implemented in other files of src/reading) ---------------------------
    void ConstruirModoPlc(); // step 4 of the construction (UI thread)
    void DesconectarPlc();   // releases items, group and connection (UI thread)
    void ConectarServidorOPC(const QString& servidor);
    void AdicionarItemTag(const QString& item, int slot);
    void EscreverTag(const QString& item, int slot, const QString& valor); // UI thread

    // --- Declarations added by other folders' helpers go here ---------------------------------
    // (keep this block; add one line per method with the file that implements it)
    // [checks] Steps 4 to 8 of a pass (decoding through recording) in one database transaction,
    // committed before the label is requested; an exception rolls every write of the reading back
    // and propagates to the loop's unexpected-error handler, except a race lost to another station
    // on the server, which runs the reading once more and then becomes vERRO. The loop calls this
    // instead of the single steps (RegistroProducao.cpp).
    void ProcessarLeitura();
    // [race] One attempt at steps 4 to 8 inside its own transaction (RegistroProducao.cpp).
    void ProcessarNaTransacao();
    // [race] Locks one row until the reading's transaction ends (RegistroProducao.cpp, where the
    // order every reading takes its locks in is written down). No row, no lock; a no-op on the
    // embedded file, whose writers are serialised anyway.
    void BloquearLinha(const QString& tabela, const QString& chave, double valor);
    // [checks] The label request of the current box (SolicitacaoEtiqueta.cpp).
    TEtiqueta MontarEtiqueta(int qtdEtiquetas, const QString& numeroCaixa);
    // Prints the error pre-label of the line and waits for it (reading thread; SolicitacaoEtiqueta.cpp).
    // The printer port, layout and station name come from the thread's own statements, so the call
    // never waits on the UI thread. Every failure returns false.
    bool ImpressaoErro(int qtd, double idioma, const QString& NumeroCaixa);
    // The weighing record (server/RegistroPesagem.h): an entry for the weighing of the pass, in the
    // transaction of its production-log row, for a recorded box and for an error row that carries a
    // weight read from the scale or the PLC. The station's key is read at the first entry of the run;
    // without it the entry, and so the reading, fails (RegistroPesagemLeitura.cpp).
    void GravarRegistroPesagem(const QString& resultado, const Variant& idProducaoAutomatica);
    // The station's writer, created with the key at its first use in the run (RegistroPesagemLeitura.cpp).
    server::RegistroPesagem& RegistroPesagemDaEstacao();
    std::unique_ptr<server::RegistroPesagem> registroPesagem; // created at the run's first entry
    QByteArray vQuadrosBalanca;          // the scale frame of the pass's weight (CicloLeitura::quadroPesagem)
    double vPesoBruto = 0;               // the weight read, kg; 0 until decoded
    std::optional<double> vTaraAplicada; // the tare taken off it (ValidarPecasPeso)
    Variant vNumeroAlibi;                // the pass's entry number; Empty when none
    // The pass's entry, once written (its label's outcome entry follows it); none when no entry.
    std::optional<server::EntradaPesagem> vEntradaPesagem;
    // The database "Data_Base" is on, as messages show it; empty when it has no connection.
    static QString nomeDoBanco();
    // [checks] Starts a label worker; tests replace it (default TGeraEtiquetaTesteira::CriarEtq).
    std::function<std::shared_ptr<TConclusaoEtiqueta>(const TEtiqueta&)> criarEtiqueta;
    // [checks] Company of the pre-label's line, for the pass (Decodificacao.cpp).
    Variant vCodigoEmpresaLinha;
    // [checks] Neither the process nor the line names a warehouse: take the chosen order's.
    bool vAlmoxarifadoDaOrdem = false;
    // [checks] Box number drawn by GravarProducao for the label of the same box.
    QString vNumeroCaixa;
    // Production-log row of the current box, whose label outcome SolicitarEtiqueta keeps
    // (SituacaoEtiqueta.h); Empty when no box was recorded by the pass.
    Variant vIdProducaoEtiqueta;
    double vLayoutCaixa = 0; // the label layout of the box recorded in this pass (GravarProducao)
    // The label's outcome on the box's row and in the weighing record; `valores`: the parameters the
    // label got (SolicitacaoEtiqueta.cpp).
    void guardarResultadoEtiqueta(SaidaEtiqueta saida, const QString& motivo, const QString& valores = {});
    // [log] The label outcome of the box the pass recorded ("I", "F reason", "V reason"), for its line
    // in the lasting log; written by the label worker while this thread waits for it.
    QString vResultadoEtiqueta;
    // The label printer's condition while it is not ready ("sem papel"), empty when it is: the run
    // goes on, its boxes are recorded without their labels, and the progress text says why. Set by
    // the reading thread after each label, read by Aguardando on the UI thread.
    QString avisoImpressora() const;
    void definirAvisoImpressora(const QString& condicao); // reading thread
    // A scale station's serial devices that are not there now (not yet, or unplugged): the kind
    // ("leitor", "balança") and the port. Any thread.
    using Dispositivos = QList<QPair<const char*, QString>>;
    Dispositivos dispositivosAusentes() const;
    // Them as the operator knows them (leitor "porta", balança "porta"), in the active language when
    // traduzir (UI thread), else as the log keeps them.
    static QString nomearDispositivos(const Dispositivos& dispositivos, bool traduzir);
    // "ERP Disponível - Aguardando...", with the devices waited for and the printer's condition while
    // they last, in the active language. UI thread.
    static QString textoAguardando(const QString& avisoImpressora, const Dispositivos& ausentes);
    // Tells the screen and the log when the devices waited for change (reading thread, while it waits
    // for a scan).
    void VerificarDispositivos();
    Dispositivos m_dispositivosAusentes; // as last told; reading thread

    // [log] The line selected on the panel when the run started, for the station's lasting log.
    int vLinhaRun = 0;
    // [log] A line of the station's lasting log with its station and line (any thread; TThreadLeitura.cpp).
    void Registrar(NivelRegistro nivel, const QString& texto) const;
    // [log] The monitor lines of a pass reach the lasting log only when the pass read something or
    // failed: an idle conveyor line polls many times a second, and its empty passes would push every
    // useful line out of the rotating file. A pass that throws keeps its lines (ErroInesperado).
    void IniciarPassadaRegistro();
    void EncerrarPassadaRegistro(bool guardar);
    std::mutex registroLock;     // guards passadaEmCurso and linhasPassada
    bool passadaEmCurso = false; // Monitoragem holds its lines back
    QStringList linhasPassada;   // held back, in order

    // [outage] A database that cannot be reached or cannot take writes (Outage.h) pauses the run
    // instead of ending it (FalhaBanco.cpp). The reading in hand goes to the station's journal
    // (DiarioLeituras) unless its row is already committed; the thread shows the outage on the
    // panel, writes one ERRO line to the lasting log, waits with growing pauses (scans that come
    // meanwhile go to the journal too) and tries again; once the database takes writes it records
    // the journal and the run goes on. A PLC's readings wait in the PLC meanwhile.
    void AguardarBanco(const QString& motivo);
    // Records each pending reading of the journal as a production-log row saying it was read during
    // an outage and must be passed again, then marks it; a row already there is not written twice.
    // Throws DatabaseError. Also run at the start of a run (readings left by a crash).
    void GravarDiario();
    // The journal entry of one reading; false (and an ERRO line) when it could not be made durable.
    bool AnotarNoDiario(const QString& leitura, const QString& motivo);
    // The outcome of the reading in hand is durable (a committed row or a journal entry): in PLC mode
    // its busy acknowledgement is queued now, once per pass, and never before.
    void ConfirmarLeitura();
    bool leituraDuravel = false;            // the reading in hand has a committed row or a journal entry
    QString vLeituraEmCurso;                // scale station: the scan the cycle took in this pass
    std::unique_ptr<DiarioLeituras> diario; // the station's journal; created by execute()

    // [plc] PLC branch of CapturarLeitura: one read of the identifier tag and, when it holds "1",
    // of the 32 data tags (PlcTags.cpp).
    QString CapturarLeituraPlc();
    // [plc] The reading taken held a tag value that is no character code: its error row is its
    // outcome and it is acknowledged like any reading, even with no character before the bad value.
    bool vTagInvalida = false;
    // [plc] The tag client the PLC parameter row names, chosen at construction (not owned: the
    // clients are process-wide). tags() throws TagClientError while none is chosen (PlcTags.cpp).
    ClienteTags* clienteTags = nullptr;
    ClienteTags& tags() const;
    // [plc] Guards `plc` and every call on its connection: the UI thread writes the acknowledgement
    // and disconnects while the reading thread reads, and no call may reach a released connection.
    std::recursive_mutex plcLock;
    // [plc] Set while the "busy" acknowledgement of a taken reading is queued to the UI thread and
    // not yet written: until it is, the identifier tag still shows that reading, and the next pass
    // must not take it a second time.
    std::atomic<bool> confirmacaoPendente{false};

    // --- Links and statements (thread-owned; created by CriarQuerys, dropped by LiberarQuerys) -
    TGeraEtiquetaTesteira* v_gera_etiqueta = nullptr; // not owned: the worker frees itself
    std::unique_ptr<TQuery> Q_DetalhesProduto;
    std::unique_ptr<TQuery> Q_OrdemProducao;
    std::unique_ptr<TQuery> Q_Prioridade_OP;
    std::unique_ptr<TQuery> Q_OrdemProducaoDefault;
    std::unique_ptr<TQuery> Q_InsereLoteEntrada;
    std::unique_ptr<TQuery> Q_Tara;
    std::unique_ptr<TQuery> Q_Aux;
    std::unique_ptr<TQuery> Q_InsereProducao_Automatica;
    std::unique_ptr<TQuery> Q_Layout_Ordem;
    std::unique_ptr<TQuery> Q_Layout;
    std::unique_ptr<TQuery> Q_Balanca;      // created at construction (scale station mode)
    std::unique_ptr<TQuery> Q_ListaBalanca; // created at construction (scale station mode)
    std::unique_ptr<TQuery> Q_LinhaProducao;
    std::unique_ptr<TQuery> Q_ValidarEtiqueta;
    std::unique_ptr<TQuery> Q_DestinoOP;
    std::unique_ptr<TQuery> Q_LoteSeparacao;
    std::unique_ptr<TQuery> Q_PreEtiquetaQtdAmostra;
    std::unique_ptr<TQuery> Q_PreEtiqueta;
    // Q_PreEtiqueta's rows of one lot, and of one pre-label: the box reads what it needs by key.
    std::unique_ptr<TQuery> Q_PreEtiquetaLote;
    std::unique_ptr<TQuery> Q_PreEtiquetaCaixa;
    std::unique_ptr<TQuery> Q_BuscaOPAtiva;
    std::unique_ptr<TQuery> Q_InsereLoteSeparacao;
    std::unique_ptr<TQuery> Q_AlteraPreEtiqueta;

    // The thread's copies of the panel's datasets (opened at construction, see the top).
    std::unique_ptr<TQuery> Q_Empresa; // positioned on the line selected on the panel
    std::unique_ptr<TQuery> Q_Parametros;
    std::unique_ptr<TQuery> Q_ParametrosProducao;
    std::unique_ptr<TQuery> Q_Processo;
    std::unique_ptr<TQuery> Q_ParametrosPLC;
    QString vNomeEstacao;                     // the station name the panel shows
    mutable std::mutex m_avisoImpressoraLock; // guards m_avisoImpressora
    QString m_avisoImpressora;

    RetornosPerifericos retornos; // outlives the peripherals below, whose handlers write into it

    // Peripherals (scale station mode; this block belongs to the peripheral set-up, which may reshape it).
    // QObjects living on the UI thread; freed with the thread object, on the UI thread.
    std::unique_ptr<TComPort> ComPortLeitor;
    std::unique_ptr<TComDataPacket> DataPacketLeitor;
    std::unique_ptr<TComPort> ComPortBalanca; // the scale port created at start-up
    TComPort* ComPortBalancaAtiva = nullptr;  // the one in use: ComPortBalanca or one of the list
    std::unique_ptr<TComDataPacket> DataPacketBalanca;
    std::unique_ptr<TClientSocket> ssClientBalanca;
    std::vector<std::unique_ptr<TPeriferico>> FListaDeBalanca;
    std::unique_ptr<TBalanca> objBalanca;
    std::unique_ptr<TParametrizacaoPeriferico> parametroPeriferico;

    QString FRetorno; // the reading string of the current pass

    EstadoPlc plc; // PLC state

    // --- Reading fields ---------------------------------------------------------------------
    QString FCodigoProduto;
    QString FSequencialProduto;
    QString FNumeroCaixa;
    QString FPecas;
    QString FPeso;

    // --- Order, product and record fields ---------------------------------------------------
    Variant utiliza_rendimento; // set by the panel before start, then kept
    Variant data_producao;
    Variant data_impressa;
    Variant data_Validade;
    Variant data_abate;
    QString Operacao;
    QString v_origem;
    QString numero_lote;
    QString operacao_lote;
    QString sexo;
    double generica = 0;
    double idioma_padrao = 0;
    double idioma = 0; // set by the panel before start
    double parametro_lote = 0;
    double codigo_almoxarifado = 0;
    double peso_embalagem_externa = 0;
    double tara_embalagem = 0;
    double peso_embalagem_agregado = 0;
    double taraAgregada = 0;
    double vUtilizaEmbalagemPlastica = 0;
    double vPesoPadraoReal = 0;
    double pesopadraoMinimo = 0;
    double pesopadraoMaximo = 0;
    double vIdProcesso = 0;
    bool reimpressao = false;
    bool reprocessa = false;
    bool producao = false;
    bool layout_padrao = false;
    bool validaPesoMinimoMaximo = false;
    QString Origem;
    QString v_especieMovimento;
    QString numero_op;
    QString v_especieReprocessamento;
    QString v_especieReclassificacao;
    double Peso_Gravar = 0;
    double tipo_movimento = 0;
    double peca_minima = 0;
    double peca_maxima = 0;
    double peso_maximo = 0;
    double peso_minimo = 0;
    double p_tara = 0;
    double p_pesoCarretilha = 0;
    double p_pesoGancheira = 0;
    double vIdLoteEntrada = 0;
    bool utilizaControlePC = false;
    QString TagServer;
    QString TagIdent;
    QString TagRead;
    QString TagWrite;
    QString vERRO;
    double vRelogioLeitura = 0; // 0: not read yet in this pass
    QString vEsteira;           // conveyor supplier of the selected line; fixed at construction
    int QtdeTagLeitura = 0;
    bool parametrizado = false;
    std::atomic<bool> pesagemAtiva{false}; // cleared by the UI thread in DesconectarThread
    int vLimite = 0;
    int vImprimiEtiquetaErro = 0;
    int vLinhaProducao = 0;
    bool vHabilitado_UE = false;
    double p_data = 0;

protected:
    void execute() override;

private:
    enum class LogProducao { Erro, ErroInesperado };

    void UmaPassada();  // one pass of the loop
    void CaminhoErro(); // error path of a pass
    void ErroInesperado(const QString& mensagem);
    void FimExecucao();       // end of run, always
    void FecharPerifericos(); // reader, scale ports, scale socket
    // The production-log row of a failed pass (Erro: line 0 and the pre-label of "ERROR_0004"
    // stored as NULL) or of the unexpected-error handler.
    void InserirLogProducao(const Variant& id, LogProducao tipo);

    PainelLeitura& m_painel;
};

} // namespace kapro
