#pragma once
// TF_ProducaoAutomatizada: the automated production screen. The operator picks a line, starts and
// stops the run (a TThreadLeitura), sees the day's production log coloured by error code, the
// run's progress text and an optional monitor log.
//
// Threads
// - Every widget, dataset and handler belongs to the UI thread.
// - The reading thread reaches the screen only through its PainelLeitura side (see there for the
//   thread of each call).
// - The screen outlives every reading thread it created: closing or destroying it waits for them
//   while still delivering their queued calls (see aguardarThreads).
#include "labels/TEtiqueta.h"
#include "platform/Variant.h"
#include "reading/PainelLeitura.h"
#include "reading/SituacaoEtiqueta.h"
#include "screen/ConsultaTela.h"
#include "screen/GradeProducao.h"
#include "screen/Temporizador.h"

#include <QColor>
#include <QDialog>
#include <QPointer>
#include <QSize>
#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QTimer;

namespace kapro {

class TQuery;
class TThreadLeitura;
class TConclusaoEtiqueta;
class TListError;
class MainTableModel;
class IndicadoresLinha;
class PainelIndicadores;

// Colours of the start panel: stopped (start allowed), running, start not allowed.
inline const QColor kCorInicioIniciar{0, 128, 0};
inline const QColor kCorInicioParar{204, 0, 0};
inline const QColor kCorInicioBloqueado{160, 160, 164};

class TF_ProducaoAutomatizada : public QDialog, public PainelLeitura {
    Q_OBJECT
public:
    explicit TF_ProducaoAutomatizada(QWidget* parent = nullptr);
    ~TF_ProducaoAutomatizada() override; // waits for the reading threads it created

    // --- Set by the reading thread (SinalizarErro), read by the end-of-run handler ----------
    std::atomic<bool> vErroThread{false};
    std::atomic<bool> vReiniciaThread{false};

    // --- Datasets (UI thread; the reading thread works on copies it opens at construction) ----
    std::unique_ptr<TQuery> Q_Empresa;
    std::unique_ptr<TQuery> Q_Parametros;
    std::unique_ptr<TQuery> Q_ParametrosProducao;
    std::unique_ptr<TQuery> Q_Processo;
    std::unique_ptr<TQuery> Q_ParametrosPLC; // text only; opened by the PLC set-up on its copy
    std::shared_ptr<TQuery> MainTable;       // the grid's rows as last delivered (see btnatualizarClick)

    // --- Controls ------------------------------------------------------------------------------
    QFrame* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* DBLookupComboBox1 = nullptr;
    QLabel* Label2 = nullptr;
    QDateEdit* cxDateEdit1 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* edtestacao = nullptr;
    QFrame* pnInicio = nullptr;
    QPushButton* btnInicio = nullptr;
    QLineEdit* edtprogresso = nullptr;
    QFrame* Panel2 = nullptr;
    QToolButton* btnatualizar = nullptr;
    QToolButton* btnTabelaErros = nullptr;
    QToolButton* btnReimprimir = nullptr; // "Reimprimir Etiqueta" of the selected row's box
    QFrame* Panel3 = nullptr;
    QFrame* pnFiltro = nullptr; // above the grid while an error filter is on
    QLabel* lblFiltro = nullptr;
    QPushButton* btnLimparFiltro = nullptr;
    GradeProducao* cxGrid1DBTableView1 = nullptr;
    MainTableModel* DS_MainTable = nullptr;
    QFrame* pnLegenda = nullptr;
    QFrame* pnERROR_9999 = nullptr;
    QFrame* pnERROR_0005 = nullptr;
    QFrame* pnSemEtiqueta = nullptr;
    QFrame* pnVerificarEtiqueta = nullptr;
    QCheckBox* cbMonitorar = nullptr;
    QCheckBox* cbIndicadores = nullptr;          // shows the line figures
    PainelIndicadores* pnlIndicadores = nullptr; // below the grid, hidden until asked for
    QCheckBox* cbReiniciaThread = nullptr;
    QFrame* pnlLog = nullptr;
    QPlainTextEdit* mmMonitorar = nullptr; // keeps the newest kMaxLinhasMonitor lines
    std::unique_ptr<Temporizador> TimerThread;
    std::unique_ptr<TListError> ListError; // the error catalogue's report (logo loaded once per screen)

    static constexpr int kIntervaloReinicio = 1500000; // 25 minutes
    static constexpr int kMaxLinhasMonitor = 5000;
    static constexpr QSize kTamanhoCliente{1137, 568};
    static constexpr int kAlvoMinimo = 24;         // the smallest target a click must hit, in pixels
    static constexpr int kFonteIdentificacao = 12; // points, of the F1 identification box

    // --- The reading thread's panel (each call on the thread PainelLeitura states) -------------
    // Appends "dd/mm/yyyy hh:mm:ss: FMsg" to the monitor log while it is shown (cbMonitorar). Any
    // thread; never waits.
    void Monitoragem(const QString& FMsg) override;
    void LimparMonitor() override;
    void MostrarProgresso(const QString& texto) override; // edtprogresso
    // After an event the thread recorded: adds the grid's new rows (AcrescentarEventos).
    void AtualizarGrade() override { AcrescentarEventos(); }
    void SinalizarErro(bool reiniciar) override;
    // State of cbReiniciaThread, readable from any thread.
    bool reiniciaAutomatico() const override { return m_reiniciaAutomatico.load(); }
    // On-terminate handler of every reading thread.
    void ExecutarDepoisThread(TThreadLeitura* Sender) override;
    void PararExecucao() override { ControlaProcesso(false); }
    // What a new reading thread copies: the datasets, the selected line and the station (UI thread).
    DadosPainel dadosPainel() const;

    // The grid's and the figures' queries run on workers of their own (ConsultaTela), never on the UI
    // thread; their results show when they come. Asking again while one runs makes one more look
    // after it. A failure goes to the exception handler (an outage shows once).
    void btnatualizarClick(); // refresh the grid (UI thread)
    // Puts the day's events the grid does not hold yet where the refresh would show them (a late
    // commit too: see EventosRecentes), without reading the day again; a grid not loaded yet, or
    // loaded for another date or line than the screen now shows, is refreshed instead (UI thread).
    void AcrescentarEventos();
    // Whether a look of the grid or of the figures is running or asked for, or a label statement
    // runs (UI thread).
    bool consultando() const;
    void ControlaProcesso(bool ativar);

    // --- Handlers ------------------------------------------------------------------------------
    void FormShow();
    void AbrirConsultas(); // steps 2, 7 and 8 of FormShow: Q_Empresa, Q_Parametros, Q_ParametrosProducao
    void Q_EmpresaAfterScroll();
    void AtualizaBotaoInicio();
    void btnInicioClick();
    void btnTabelaErrosClick();
    // Reprints the label of the selected row's box on the station's printer (EtiquetaTela.cpp). The
    // label worker does the printing; the screen only looks every 100 ms whether it ended, then
    // logs the reprint, clears the row's mark when it printed and refreshes the grid.
    // A box whose label went out unconfirmed ("verificar etiqueta") is reprinted only once the
    // operator confirms that it has no label.
    void btnReimprimirClick();
    // A reprint's look, print or log, or the pending labels' check, is in progress (UI thread).
    bool reimpressaoEmAndamento() const;
    // How the operator is asked to confirm that a box has no label: true to reprint. Default: a
    // question box. Process-wide, UI thread; tests replace it. Pass nullptr to restore it.
    static void definirConfirmacaoReimpressao(std::function<bool(const QString& pergunta)> confirmar);
    // Marks the boxes this station recorded without finishing their labels (a station stopped
    // between a box and its label): failed when the label never went out, to be checked when it
    // went out unconfirmed; when there are any, shows them (EtiquetaTela.cpp). On a worker: the
    // warning shows when it comes.
    void RecuperarEtiquetasPendentes();
    void cbMonitorarClick();
    void cbIndicadoresClick();
    // Brings the line figures up to date with the rows added since the last update (running
    // totals: never the whole day again, unless the line or the date changed). Only while shown.
    void AtualizarIndicadores();
    // Shows only the grid rows of an error code ("" for every row); the code shows above the grid.
    void filtrarErro(const QString& codigo);
    void edtprogressoChange();
    void TimerThreadTimer();

    // The current reading thread, or nullptr (UI thread only; never keep it).
    TThreadLeitura* ThreadLeitura() const { return m_threadLeitura; }
    // How a new reading thread is made (UI thread). Default: a thread with its peripherals.
    // Tests replace it (e.g. a thread without peripherals). May throw EAbort.
    using FabricaThread = std::function<std::unique_ptr<TThreadLeitura>(PainelLeitura&, const DadosPainel&)>;
    FabricaThread fabricaThread;
    // Waits until every reading thread this screen created has ended and run its on-terminate
    // handler, delivering queued calls meanwhile. UI thread.
    void aguardarThreads();
    int threadsVivas() const { return static_cast<int>(m_threads.size()); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override; // key preview (F10, F1)
    void changeEvent(QEvent* event) override;

private:
    void criarControles();
    void criarLegenda(QFrame* legenda);
    void FormKeyDown(int key);
    void definirBotoesJanela(bool fechar);
    void definirTamanhoInicial();
    void mostrarFiltro();
    void traduzir();
    void traduzirTitulo();
    // What F1 shows an inspector: the version, the module's file and its SHA-256.
    static QString textoIdentificacao();
    // Writes one of the screen's own progress texts (marked with QT_TR_NOOP) in the active language.
    void mostrarProgressoProprio(const char* texto);
    void habilitarSeletores(bool habilitar);
    void pintarInicio(const QColor& cor);
    void selecionarLinha(int indice);

    void descartarThreadNaoIniciada(TThreadLeitura* thread);
    void concluirReimpressao(); // at close: waits for the reprint and logs it here
    // The label statements (the reprint's look and log, the pending labels' check) run one at a
    // time on m_consultaEtiqueta; the reprint buttons wait meanwhile.
    void pedirEtiqueta(std::function<ConsultaTela::Entrega()> consulta);
    void habilitarReimpressao();
    void reimprimir(const Variant& id, const std::optional<TEtiqueta>& etq, bool verificar);
    void registrarReimpressao(); // the ended reprint's log, on the worker
    void mostrarEtiquetasPendentes(const etiqueta::Recuperadas& r);
    bool confirmarCaixaSemEtiqueta(const QString& pergunta);
    // Hides the rows whose message does not start with m_filtroErro: every row, or only the first
    // `primeiras` (the rows a box just added; the others keep their state).
    void aplicarFiltroErro(std::optional<int> primeiras = std::nullopt);

    std::unique_ptr<IndicadoresLinha> m_indicadores;
    enum class Pedido { Nenhum, Novos, Tudo }; // the grid's look asked for: new events, the whole day
    void pedirGrade(Pedido pedido);
    void mostrarGrade(const std::shared_ptr<TQuery>& consulta, std::pair<double, double> filtro);
    void mostrarNovos(const std::shared_ptr<TQuery>& novos);
    void depoisDaGrade();
    std::unique_ptr<ConsultaTela> m_consultaGrade;
    std::unique_ptr<ConsultaTela> m_consultaIndicadores;
    std::unique_ptr<ConsultaTela> m_consultaEtiqueta;
    Pedido m_gradePedida = Pedido::Nenhum; // asked for while the grid's look ran
    bool m_indicadoresPedidos = false;     // asked for while the figures' look ran
    // The legend's texts, and the grid's reprint action (their texts follow the language).
    struct {
        QLabel* titulo = nullptr;
        QLabel* errosGerais = nullptr;
        QLabel* caixaUtilizada = nullptr;
        QLabel* semEtiqueta = nullptr;
        QLabel* verificarEtiqueta = nullptr;
        QLabel* f10 = nullptr;
    } m_legenda;
    QAction* acaoReimprimir = nullptr;
    bool m_emExecucao = false;                // btnInicio shows "Parar"
    const char* m_progressoProprio = nullptr; // the screen's last own progress text, untranslated
    QString m_progressoMostrado;              // ... as it was shown
    bool m_asuan = true;                      // the first line's conveyor is an Asuan one (the title says so)
    QString m_filtroErro;
    bool m_linhasOcultas = false; // some grid rows are hidden by m_filtroErro

    // The reprint in progress: its completion state and the row it reprints (UI thread).
    std::shared_ptr<TConclusaoEtiqueta> m_reimpressao;
    Variant m_idReimpressao;
    QTimer* m_esperaReimpressao = nullptr;

    double dataGrade() const;  // the date the screen shows, as MainTable's :data_criacao
    double linhaGrade() const; // the line chosen, as MainTable's :id_linha_producao

    // The date and line of the grid's rows; unset until the first refresh.
    std::optional<std::pair<double, double>> m_filtroGrade;

    TThreadLeitura* m_threadLeitura = nullptr;
    // Every reading thread created and not yet through its on-terminate handler, with whether it
    // was started (UI thread).
    std::map<TThreadLeitura*, bool> m_threads;
    std::atomic<bool> m_reiniciaAutomatico{false};
    std::atomic<bool> m_monitorando{false}; // cbMonitorar's state, readable from any thread
    bool m_fechando = false;
};

// The one instance (cleared when the screen is destroyed).
extern QPointer<TF_ProducaoAutomatizada> F_ProducaoAutomatizada;

} // namespace kapro
