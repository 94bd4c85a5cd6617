#pragma once
// TF_ProducaoAutomatizada: the automated production screen. The operator picks a line, starts and
// stops the run (a TThreadLeitura), sees the day's production log coloured by error code, the
// run's progress text and an optional monitor log.
//
// Threads
// - Every widget, dataset and handler belongs to the UI thread.
// - The reading thread reaches the screen only through: Monitoragem (any thread, queued),
//   ImpressaoErro (reading thread; never waits on the UI thread), the atomic flags vErroThread /
//   vReiniciaThread, reiniciaAutomatico(), and the three latest-value slots of peripheral text.
// - The screen outlives every reading thread it created: closing or destroying it waits for them
//   while still delivering their queued calls (see aguardarThreads).
#include "peripherals/UltimosValores.h"
#include "screen/Temporizador.h"

#include <QColor>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QToolButton;

namespace kapro {

class TQuery;
class TThreadLeitura;
class TListError;
class MainTableModel;

// Colours of the start panel: stopped (start allowed), running, start not allowed.
inline const QColor kCorInicioIniciar{0, 128, 0};
inline const QColor kCorInicioParar{204, 0, 0};
inline const QColor kCorInicioBloqueado{160, 160, 164};

class TF_ProducaoAutomatizada : public QDialog {
    Q_OBJECT
public:
    explicit TF_ProducaoAutomatizada(QWidget* parent = nullptr);
    ~TF_ProducaoAutomatizada() override; // waits for the reading threads it created

    // --- Public fields used by the reading thread and the peripheral handlers ----------------
    std::atomic<bool> vErroThread{false};
    std::atomic<bool> vReiniciaThread{false};
    UltimoValor vRetornoComPortLeitor;
    UltimoValor vRetornoComPortBalanca;
    UltimoValor vRetornossClientBalanca;
    // State of cbReiniciaThread, readable from any thread.
    bool reiniciaAutomatico() const { return m_reiniciaAutomatico.load(); }

    // --- Datasets (UI thread; the reading thread works on copies it opens at construction) ----
    std::unique_ptr<TQuery> Q_Empresa;
    std::unique_ptr<TQuery> Q_Parametros;
    std::unique_ptr<TQuery> Q_ParametrosProducao;
    std::unique_ptr<TQuery> Q_Processo;
    std::unique_ptr<TQuery> Q_ParametrosPLC; // text only; opened by the PLC set-up on its copy
    std::unique_ptr<TQuery> MainTable;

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
    QFrame* Panel3 = nullptr;
    QTableView* cxGrid1DBTableView1 = nullptr;
    MainTableModel* DS_MainTable = nullptr;
    QFrame* pnLegenda = nullptr;
    QFrame* pnERROR_9999 = nullptr;
    QFrame* pnERROR_0005 = nullptr;
    QCheckBox* cbMonitorar = nullptr;
    QCheckBox* cbReiniciaThread = nullptr;
    QFrame* pnlLog = nullptr;
    QPlainTextEdit* mmMonitorar = nullptr; // keeps the newest kMaxLinhasMonitor lines
    std::unique_ptr<Temporizador> TimerThread;
    std::unique_ptr<TListError> ListError; // the error catalogue's report (logo loaded once per screen)

    static constexpr int kIntervaloReinicio = 1500000; // 25 minutes
    static constexpr int kMaxLinhasMonitor = 5000;

    // --- Methods the reading thread calls -------------------------------------------------------
    // Appends "dd/mm/yyyy hh:mm:ss: FMsg" to the monitor log. Any thread; never waits.
    void Monitoragem(const QString& FMsg);
    // Clears the monitor log. Any thread; queued in order with Monitoragem.
    void LimparMonitor();
    // Prints the error pre-label of the reading thread's line and waits for it (reading thread).
    // The printer port, station name and layout come from the thread's own copies, so the call
    // never waits on the UI thread. Every failure returns false.
    bool ImpressaoErro(const TThreadLeitura& thread, int qtd, double idioma, const QString& NumeroCaixa);
    void btnatualizarClick();                          // refresh the grid (UI thread)
    void ExecutarDepoisThread(TThreadLeitura* Sender); // on-terminate handler of every reading thread
    void ControlaProcesso(bool ativar);

    // --- Handlers ------------------------------------------------------------------------------
    void FormShow();
    void AbrirConsultas(); // steps 2, 7 and 8 of FormShow: Q_Empresa, Q_Parametros, Q_ParametrosProducao
    void Q_EmpresaAfterScroll();
    void AtualizaBotaoInicio();
    void btnInicioClick();
    void btnTabelaErrosClick();
    void cbMonitorarClick();
    void edtprogressoChange();
    void TimerThreadTimer();

    // The current reading thread, or nullptr (UI thread only; never keep it).
    TThreadLeitura* ThreadLeitura() const { return m_threadLeitura; }
    // How a new reading thread is made (UI thread). Default: a thread with its peripherals.
    // Tests replace it (e.g. a thread without peripherals). May throw EAbort.
    using FabricaThread =
        std::function<std::unique_ptr<TThreadLeitura>(TF_ProducaoAutomatizada&, QLineEdit*)>;
    FabricaThread fabricaThread;
    // Waits until every reading thread this screen created has ended and run its on-terminate
    // handler, delivering queued calls meanwhile. UI thread.
    void aguardarThreads();
    int threadsVivas() const { return static_cast<int>(m_threads.size()); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override; // key preview (F10)

private:
    void criarControles();
    void criarLegenda(QFrame* legenda);
    void FormKeyDown(int key);
    void definirBotoesJanela(bool fechar);
    void habilitarSeletores(bool habilitar);
    void pintarInicio(const QColor& cor);
    void selecionarLinha(int indice);

    void descartarThreadNaoIniciada(TThreadLeitura* thread);

    TThreadLeitura* m_threadLeitura = nullptr;
    // Every reading thread created and not yet through its on-terminate handler, with whether it
    // was started (UI thread).
    std::map<TThreadLeitura*, bool> m_threads;
    std::atomic<bool> m_reiniciaAutomatico{false};
    bool m_fechando = false;
    bool m_trocandoBordas = false; // title-bar change in progress: its re-show is not a FormShow
};

// The one instance (cleared when the screen is destroyed).
extern QPointer<TF_ProducaoAutomatizada> F_ProducaoAutomatizada;

} // namespace kapro
