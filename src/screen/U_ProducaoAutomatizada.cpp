// The automated production screen: controls, queries and the handlers that do not start or stop a
// run (those are in ControleProcesso.cpp).
#include "screen/U_ProducaoAutomatizada.h"

#include "data/DatabaseRoutines.h"
#include "db/TQuery.h"
#include "dialogs/ErrorHandling.h"
#include "dialogs/IconeImpressora.h"
#include "dialogs/U_MensagemPadrao.h"
#include "platform/DateTime.h"
#include "platform/DynamicLibrary.h"
#include "platform/Identificacao.h"
#include "platform/Resources.h"
#include "platform/UiThread.h"
#include "reading/TThreadLeitura.h"
#include "screen/ConsultaTela.h"
#include "screen/DelegadoGrade.h"
#include "screen/EventosRecentes.h"
#include "screen/GradeProducao.h"
#include "screen/IndicadoresLinha.h"
#include "screen/MainTableModel.h"
#include "screen/PainelIndicadores.h"
#include "screen/U_ListError.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <initializer_list>
#include <utility>

namespace kapro {

// A QPointer turns null by itself when the screen is destroyed, which closing the window does
// through WA_DeleteOnClose, so test it before each use.
QPointer<TF_ProducaoAutomatizada> F_ProducaoAutomatizada;

namespace {

// The size is in pixels, not points, so the text keeps its proportion to the heights and widths
// that the layout fixes in pixels.
QFont tahoma(int pixels, bool negrito = false) {
    QFont fonte(QStringLiteral("Tahoma"));
    fonte.setPixelSize(pixels);
    fonte.setBold(negrito);
    return fonte;
}

QFrame* painel(QWidget* pai) {
    auto* p = new QFrame(pai);
    p->setFrameShape(QFrame::NoFrame);
    return p;
}

// A plain child widget does not paint its own Window colour, so without autoFillBackground the
// palette change would not show. The palette is a copy, and only this widget gets it.
void colorirFundo(QWidget* w, const QColor& cor) {
    QPalette paleta = w->palette();
    paleta.setColor(QPalette::Window, cor);
    w->setPalette(paleta);
    w->setAutoFillBackground(true);
}

QFrame* caixaCor(QWidget* pai, const QColor& cor) {
    QFrame* caixa = painel(pai);
    caixa->setFixedSize(12, 12);
    caixa->setFrameShape(QFrame::Box);
    colorirFundo(caixa, cor);
    return caixa;
}

// Moves an open query to its row of the given index (0-based).
void irParaLinha(TQuery& consulta, int indice) {
    // Rows are reached by stepping: index 2 means first() and then two next() calls, which ends on
    // the third row. An index past the last row stops at eof instead of failing.
    consulta.first();
    for (int i = 0; i < indice && !consulta.eof(); ++i)
        consulta.next();
}

// One dataset as a reading thread copies it, with the values of the named parameters.
ConsultaPainel consultaPainel(TQuery& consulta, std::initializer_list<const char*> parametros) {
    // The copy takes the SQL text, whether the query was open, and the current values of the named
    // parameters, but no rows. Whoever holds it can run the same query without touching the
    // screen's own TQuery.
    ConsultaPainel copia{consulta.sql(), {}, consulta.active()};
    for (const char* nome : parametros)
        copia.parametros.emplace_back(QLatin1String(nome), consulta.paramByName(QLatin1String(nome)).value());
    return copia;
}

// The name is also the resource's file name: "Q_Processo" reads :/screen/sql/Q_Processo.sql. The
// query comes back closed, and its parameters are set by whoever opens it.
std::unique_ptr<TQuery> consultaDoRecurso(const QString& nome) {
    auto consulta = std::make_unique<TQuery>(QStringLiteral("Data_Base"));
    consulta->setSql(resourceText(QStringLiteral(":/screen/sql/%1.sql").arg(nome)));
    return consulta;
}

} // namespace

// Builds the screen without opening any of its queries; FormShow does that. The order matters:
// traduzir writes to widgets that criarControles makes, and the key filter reaches only the
// children that exist when findChildren runs. A control added later needs installEventFilter of
// its own, or F10 and F1 pressed in it take another path.
TF_ProducaoAutomatizada::TF_ProducaoAutomatizada(QWidget* parent)
    : QDialog(parent), Q_Empresa(consultaDoRecurso(QStringLiteral("Q_Empresa"))),
      Q_Parametros(consultaDoRecurso(QStringLiteral("Q_Parametros"))),
      Q_ParametrosProducao(consultaDoRecurso(QStringLiteral("Q_ParametrosProducao"))),
      Q_Processo(consultaDoRecurso(QStringLiteral("Q_Processo"))),
      Q_ParametrosPLC(consultaDoRecurso(QStringLiteral("Q_ParametrosPLC"))),
      MainTable(consultaDoRecurso(QStringLiteral("MainTable"))), TimerThread(criarTemporizadorQt()),
      ListError(std::make_unique<TListError>([] { return LogotipoEmpresa().value_or(QImage()); })),
      m_indicadores(std::make_unique<IndicadoresLinha>()), m_consultaGrade(std::make_unique<ConsultaTela>()),
      m_consultaIndicadores(std::make_unique<ConsultaTela>()),
      m_consultaEtiqueta(std::make_unique<ConsultaTela>()) {
    // Closing deletes the object, so the screen has to be created with new and never on the stack.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(tahoma(11));
    resize(kTamanhoCliente);
    definirBotoesJanela(true);
    criarControles();
    traduzir();
    mostrarProgressoProprio(QT_TR_NOOP("Parado"));
    TimerThread->setIntervalo(kIntervaloReinicio);
    TimerThread->aoDisparar = [this] { TimerThreadTimer(); };
    // Key preview: the form sees every key of its controls first.
    for (QWidget* filho : findChildren<QWidget*>())
        filho->installEventFilter(this);
}

// The timer is switched off before the wait so that it cannot fire again during the shutdown, and
// the threads are waited for while the members they use still exist. An exception that left a
// destructor would end the program, hence the catch around the pending reprint.
TF_ProducaoAutomatizada::~TF_ProducaoAutomatizada() {
    m_fechando = true;
    TimerThread->setAtivo(false);
    aguardarThreads();
    try {
        concluirReimpressao();
    } catch (const std::exception&) {
        // The box keeps its mark; nothing is lost but the reprint's log row.
    }
}

// Creates each control once, top to bottom, and connects the handlers last. No visible caption is
// set here: traduzir supplies the texts, so that a language change can replace them, and a new
// control with a text needs a line there too.
void TF_ProducaoAutomatizada::criarControles() {
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);

    // Header: line, date, station and the start button.
    Panel1 = painel(this);
    Panel1->setFixedHeight(114);
    auto* cabecalho = new QGridLayout(Panel1);
    Label1 = new QLabel(Panel1);
    DBLookupComboBox1 = new QComboBox(Panel1);
    DBLookupComboBox1->setFont(tahoma(20));
    DBLookupComboBox1->setMinimumWidth(330);
    Label2 = new QLabel(Panel1);
    cxDateEdit1 = new QDateEdit(Panel1);
    cxDateEdit1->setCalendarPopup(true);
    cxDateEdit1->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    cxDateEdit1->setFont(tahoma(20));
    Label3 = new QLabel(Panel1);
    edtestacao = new QLineEdit(Panel1);
    edtestacao->setEnabled(false);
    edtestacao->setFont(tahoma(20));
    // The start button is flat and sits in this panel, so the panel's colour is what the operator
    // sees as the button's. Disabling the panel disables the button as well, since it is a child.
    pnInicio = painel(Panel1);
    pnInicio->setMinimumWidth(200);
    auto* inicioLayout = new QVBoxLayout(pnInicio);
    inicioLayout->setContentsMargins(0, 0, 0, 0);
    btnInicio = new QPushButton(pnInicio);
    btnInicio->setFlat(true);
    // Only a click, Space on the button and F10 start or stop a run: a dialog's default button would
    // take Return and Enter pressed in any other control of the screen.
    btnInicio->setAutoDefault(false);
    btnInicio->setDefault(false);
    btnInicio->setFont(tahoma(20, true));
    btnInicio->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    QPalette brancoNoBotao = btnInicio->palette();
    brancoNoBotao.setColor(QPalette::ButtonText, Qt::white);
    btnInicio->setPalette(brancoNoBotao);
    inicioLayout->addWidget(btnInicio);
    cabecalho->addWidget(Label1, 0, 0);
    cabecalho->addWidget(DBLookupComboBox1, 1, 0);
    cabecalho->addWidget(Label2, 0, 1);
    cabecalho->addWidget(cxDateEdit1, 1, 1);
    cabecalho->addWidget(Label3, 0, 2);
    cabecalho->addWidget(edtestacao, 1, 2);
    cabecalho->addWidget(pnInicio, 0, 3, 2, 1);
    cabecalho->setColumnStretch(0, 3);
    cabecalho->setColumnStretch(1, 1);
    cabecalho->setColumnStretch(2, 2);
    cabecalho->setColumnStretch(3, 1);
    raiz->addWidget(Panel1);

    edtprogresso = new QLineEdit(this);
    edtprogresso->setReadOnly(true);
    edtprogresso->setFont(tahoma(32));
    raiz->addWidget(edtprogresso);

    // While the grid shows only one error's rows: which, and one click to show every row again.
    pnFiltro = painel(this);
    colorirFundo(pnFiltro, QColor(255, 236, 179));
    auto* filtroLayout = new QHBoxLayout(pnFiltro);
    filtroLayout->setContentsMargins(23, 2, 27, 2);
    lblFiltro = new QLabel(pnFiltro);
    QFont negrito = lblFiltro->font();
    negrito.setBold(true);
    lblFiltro->setFont(negrito);
    btnLimparFiltro = new QPushButton(pnFiltro);
    btnLimparFiltro->setAutoDefault(false);
    btnLimparFiltro->setMinimumHeight(kAlvoMinimo);
    filtroLayout->addWidget(lblFiltro);
    filtroLayout->addWidget(btnLimparFiltro);
    filtroLayout->addStretch();
    pnFiltro->hide();
    raiz->addWidget(pnFiltro);

    // Grid between the left margin and the right-hand button panel.
    auto* meio = new QHBoxLayout;
    meio->setSpacing(0);
    Panel3 = painel(this);
    Panel3->setFixedWidth(23);
    meio->addWidget(Panel3);
    // The model has to be set before the column widths are defined below, because the view has no
    // columns until it has a model.
    DS_MainTable = new MainTableModel(this);
    cxGrid1DBTableView1 = new GradeProducao(this);
    cxGrid1DBTableView1->setModel(DS_MainTable);
    cxGrid1DBTableView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1DBTableView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1DBTableView1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1DBTableView1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cxGrid1DBTableView1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cxGrid1DBTableView1->verticalHeader()->hide();
    cxGrid1DBTableView1->setFont(tahoma(13));
    // Row height follows the grid's font: where the metrics give a height of 16, each row is 22
    // pixels high.
    cxGrid1DBTableView1->verticalHeader()->setDefaultSectionSize(QFontMetrics(tahoma(13)).height() + 6);
    {
        // Keeps the focused row highlighted when the grid loses focus.
        QPalette paleta = cxGrid1DBTableView1->palette();
        paleta.setColor(QPalette::Inactive, QPalette::Highlight,
                        paleta.color(QPalette::Active, QPalette::Highlight));
        paleta.setColor(QPalette::Inactive, QPalette::HighlightedText,
                        paleta.color(QPalette::Active, QPalette::HighlightedText));
        paleta.setColor(QPalette::Base, Qt::white);
        paleta.setColor(QPalette::Text, Qt::black);
        cxGrid1DBTableView1->setPalette(paleta);
    }
    cxGrid1DBTableView1->setItemDelegate(new DelegadoGrade(cxGrid1DBTableView1));
    {
        std::vector<int> larguras;
        for (const ColunaGrade& coluna : kColunasGrade)
            larguras.push_back(coluna.largura);
        cxGrid1DBTableView1->definirColunas(std::move(larguras), kColunaMensagem);
    }
    meio->addWidget(cxGrid1DBTableView1, 1);
    Panel2 = painel(this);
    Panel2->setFixedWidth(27);
    auto* botoes = new QVBoxLayout(Panel2);
    botoes->setContentsMargins(1, 0, 1, 0);
    btnatualizar = new QToolButton(Panel2);
    btnatualizar->setAutoRaise(true);
    btnatualizar->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    btnTabelaErros = new QToolButton(Panel2);
    btnTabelaErros->setAutoRaise(true);
    btnTabelaErros->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    btnReimprimir = new QToolButton(Panel2);
    btnReimprimir->setAutoRaise(true);
    btnReimprimir->setIcon(iconeImpressora(palette()));
    botoes->addWidget(btnatualizar);
    botoes->addWidget(btnTabelaErros);
    botoes->addWidget(btnReimprimir);
    botoes->addStretch();
    meio->addWidget(Panel2);
    // With both shown, 400 spare pixels split into 300 for the grid and 100 for the figures, apart
    // from minimum sizes. A hidden panel takes no room, so the grid then gets it all.
    raiz->addLayout(meio, 3); // the figures below take a quarter of what the grid leaves

    pnlIndicadores = new PainelIndicadores(this);
    // Choosing an error in the figures panel goes through filtrarErro, the same path that clears
    // the filter, so the panel, the notice bar and the grid's hidden rows change together.
    pnlIndicadores->aoEscolherErro = [this](const QString& codigo) { filtrarErro(codigo); };
    pnlIndicadores->hide();
    raiz->addWidget(pnlIndicadores, 1);

    pnlLog = painel(this);
    pnlLog->setFixedHeight(83);
    auto* logLayout = new QVBoxLayout(pnlLog);
    logLayout->setContentsMargins(0, 0, 0, 0);
    mmMonitorar = new QPlainTextEdit(pnlLog);
    mmMonitorar->setReadOnly(true);
    mmMonitorar->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Beyond this number of lines the oldest ones are dropped, so a log left open for days does
    // not grow without limit.
    mmMonitorar->setMaximumBlockCount(kMaxLinhasMonitor);
    logLayout->addWidget(mmMonitorar);
    pnlLog->hide();
    mmMonitorar->hide();
    raiz->addWidget(pnlLog);

    pnLegenda = painel(this);
    pnLegenda->setFixedHeight(21);
    // This has to come before the connections below, because criarLegenda creates the three check
    // boxes that they use.
    criarLegenda(pnLegenda);
    raiz->addWidget(pnLegenda);

    // The activated signal comes only from the user's choice, not from filling the combo or
    // setting its index in code. It also comes when the same line is picked again, which then
    // works as a refresh.
    connect(DBLookupComboBox1, &QComboBox::activated, this, [this](int indice) {
        guarded([&] {
            selecionarLinha(indice);
            AtualizaBotaoInicio(); // close-up
        });
    });
    // A new date only updates the button here. The grid keeps the old day's rows until the next
    // request, when pedirGrade sees that the date differs and loads everything.
    connect(cxDateEdit1, &QDateEdit::dateChanged, this, [this] { guarded([&] { AtualizaBotaoInicio(); }); });
    connect(btnInicio, &QPushButton::clicked, this, [this] { guarded([&] { btnInicioClick(); }); });
    connect(btnatualizar, &QToolButton::clicked, this, [this] { guarded([&] { btnatualizarClick(); }); });
    connect(btnTabelaErros, &QToolButton::clicked, this, [this] { guarded([&] { btnTabelaErrosClick(); }); });
    connect(btnReimprimir, &QToolButton::clicked, this, [this] { guarded([&] { btnReimprimirClick(); }); });
    // The same reprint from the grid's context menu, on the row clicked.
    cxGrid1DBTableView1->setContextMenuPolicy(Qt::ActionsContextMenu);
    acaoReimprimir = new QAction(cxGrid1DBTableView1);
    cxGrid1DBTableView1->addAction(acaoReimprimir);
    connect(acaoReimprimir, &QAction::triggered, this, [this] { guarded([&] { btnReimprimirClick(); }); });
    connect(cbMonitorar, &QCheckBox::clicked, this, [this] { guarded([&] { cbMonitorarClick(); }); });
    connect(cbIndicadores, &QCheckBox::clicked, this, [this] { guarded([&] { cbIndicadoresClick(); }); });
    connect(btnLimparFiltro, &QPushButton::clicked, this,
            [this] { guarded([&] { filtrarErro(QString()); }); });
    // The handlers on toggled copy the box's state into a flag, also when code changes the box.
    // Other code can then read the flag without touching the widget, as Monitoragem does.
    connect(cbReiniciaThread, &QCheckBox::toggled, this,
            [this](bool marcado) { m_reiniciaAutomatico = marcado; });
    connect(cbMonitorar, &QCheckBox::toggled, this, [this](bool marcado) { m_monitorando = marcado; });
    connect(edtprogresso, &QLineEdit::textChanged, this, [this] { guarded([&] { edtprogressoChange(); }); });
    // The first call is made by hand, since textChanged comes only when the text changes and the
    // edit needs its colour from the start.
    edtprogressoChange();
}

void TF_ProducaoAutomatizada::criarLegenda(QFrame* legenda) {
    auto* linha = new QHBoxLayout(legenda);
    linha->setContentsMargins(4, 0, 4, 0);
    linha->setSpacing(5);
    // Adds an empty label to the row and returns it, so call order is screen order. The labels
    // kept in m_legenda get their text in traduzir; "F10" is a key name, the same in each
    // language, and is set on the spot.
    auto texto = [&](bool negrito = false) {
        auto* rotulo = new QLabel(legenda);
        if (negrito) {
            QFont f = rotulo->font();
            f.setBold(true);
            rotulo->setFont(f);
        }
        linha->addWidget(rotulo);
        return rotulo;
    };
    m_legenda.titulo = texto(true);
    pnERROR_9999 = caixaCor(legenda, kCorErro9999);
    linha->addWidget(pnERROR_9999);
    m_legenda.errosGerais = texto();
    pnERROR_0005 = caixaCor(legenda, kCorErro0005);
    linha->addWidget(pnERROR_0005);
    m_legenda.caixaUtilizada = texto();
    pnSemEtiqueta = caixaCor(legenda, kCorSemEtiqueta);
    linha->addWidget(pnSemEtiqueta);
    m_legenda.semEtiqueta = texto();
    pnVerificarEtiqueta = caixaCor(legenda, kCorVerificarEtiqueta);
    linha->addWidget(pnVerificarEtiqueta);
    m_legenda.verificarEtiqueta = texto();
    linha->addSpacing(12);
    texto(true)->setText(QStringLiteral("F10"));
    m_legenda.f10 = texto();
    linha->addSpacing(12);
    cbMonitorar = new QCheckBox(legenda);
    linha->addWidget(cbMonitorar);
    cbIndicadores = new QCheckBox(legenda);
    linha->addWidget(cbIndicadores);
    cbReiniciaThread = new QCheckBox(legenda);
    // The box is never shown to the user, but it stays connected: setting it in code still updates
    // m_reiniciaAutomatico through toggled.
    cbReiniciaThread->setChecked(false);
    cbReiniciaThread->hide();
    linha->addWidget(cbReiniciaThread);
    linha->addStretch();
}

// Title-bar icons: system menu (and so the close button) and maximise, or maximise only. Once the
// window exists, only what its title bar offers changes: the native window stays (with its size,
// state, focus and tooltips), where QWidget::setWindowFlags would create it again.
void TF_ProducaoAutomatizada::definirBotoesJanela(bool fechar) {
    // With fechar false the system menu and close button are left out, and the title and maximise
    // button stay. CustomizeWindowHint is what lets the set be chosen piece by piece.
    Qt::WindowFlags flags =
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint;
    if (fechar)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (flags == windowFlags())
        return;
    QWindow* janela = windowHandle();
    // Before the first show there is no native window to preserve, so the ordinary call is enough.
    if (!janela) {
        setWindowFlags(flags);
        return;
    }
    // Both calls are needed. The first updates what the widget reports, without recreating the
    // window, so that the comparison above holds next time; the second changes the real title bar.
    overrideWindowFlags(flags);
    janela->setFlags(flags);
}

// The form's own size where the screen holds it with the window's frame, maximised where it does not
// (a 1024 x 768 panel PC).
void TF_ProducaoAutomatizada::definirTamanhoInicial() {
    const QScreen* tela = screen();
    const QRect area = tela ? tela->availableGeometry() : QRect();
    // The margins are the difference between the outer and inner rectangles. If both have the same
    // size, the frame is not known yet and the fallback adds 16 to the width and 39 to the height:
    // a client of 1010 x 700 would need 1026 x 739 and so be maximised on a screen 1024 wide.
    const QMargins moldura =
        frameGeometry().size() != size()
            ? QMargins(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                       frameGeometry().right() - geometry().right(),
                       frameGeometry().bottom() - geometry().bottom())
            : QMargins(8, 31, 8, 8); // a usual frame, before the window manager's
    const QSize comMoldura = kTamanhoCliente.grownBy(moldura);
    // Without a screen the area is an invalid rectangle, and the window then simply takes its
    // normal size.
    if (area.isValid() && (comMoldura.width() > area.width() || comMoldura.height() > area.height())) {
        setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    resize(kTamanhoCliente);
}

void TF_ProducaoAutomatizada::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Skipping them keeps such a restore from reopening the queries and resetting the
    // date and the chosen line.
    if (!event->spontaneous())
        guarded([&] { FormShow(); });
}

// Runs each time the program shows the window. AbrirConsultas must come before the supplier field
// is read, and m_asuan must be set before traduzirTitulo chooses the title. The button is
// evaluated again at this point because the station name is filled in after the evaluation made
// inside AbrirConsultas.
void TF_ProducaoAutomatizada::FormShow() {
    definirBotoesJanela(true);
    definirTamanhoInicial();
    AbrirConsultas();
    m_asuan = Q_Empresa->fieldByName(QStringLiteral("FORNECEDOR_ESTEIRA_AUTOMAT")).asString() == u"Asuan";
    traduzirTitulo();
    AtualizaBotaoInicio();
    mostrarProgressoProprio(QT_TR_NOOP("Aguardando iniciar o processo..."));
    TimerThread->setAtivo(false);
    TimerThread->setIntervalo(kIntervaloReinicio);
    RecuperarEtiquetasPendentes();
}

// Reloads the lines first, because the two parameter queries take the company code from the row
// Q_Empresa stands on. Each query is closed, given its parameters and opened again, so that it
// reads with the new values.
void TF_ProducaoAutomatizada::AbrirConsultas() {
    Q_Empresa->close();
    Q_Empresa->open();
    {
        // The combo lists the lines with no entry chosen (the query itself stays on its first row).
        const QSignalBlocker bloqueio(DBLookupComboBox1);
        DBLookupComboBox1->clear();
        // Entries are added in the query's row order, so a combo index is also a row index.
        // selecionarLinha relies on this; sorting or skipping entries here would make it select
        // another line.
        for (Q_Empresa->first(); !Q_Empresa->eof(); Q_Empresa->next())
            DBLookupComboBox1->addItem(Q_Empresa->fieldByName(QStringLiteral("DESCRICAO")).asString(),
                                       Q_Empresa->fieldByName(QStringLiteral("ID_LINHA_PRODUCAO")).asFloat());
        // With no entry chosen, the combo's text is empty and AtualizaBotaoInicio keeps the start
        // blocked until the operator picks a line.
        DBLookupComboBox1->setCurrentIndex(-1);
        Q_Empresa->first();
    }
    Q_EmpresaAfterScroll();
    // The day comes from the server's clock, so a station with a wrong clock still opens on the
    // right production date. It replaces a date chosen before the window was last shown.
    cxDateEdit1->setDate(fromDelphiDate(DataHoraServidor()).date());
    edtestacao->setText(NomeEstacao());
    const double empresa = Q_Empresa->fieldByName(QStringLiteral("codigo_empresa")).asFloat();
    Q_Parametros->close();
    Q_Parametros->paramByName(QStringLiteral("codigo_empresa")).setAsFloat(empresa);
    Q_Parametros->open();
    Q_ParametrosProducao->close();
    Q_ParametrosProducao->paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(empresa);
    Q_ParametrosProducao->paramByName(QStringLiteral("NOME_ESTACAO")).setAsString(NomeEstacao());
    Q_ParametrosProducao->open();
}

// Moves Q_Empresa to the chosen row, then its dependent query, then the grid. The order is needed
// because the later steps read the line's id from Q_Empresa's current row.
void TF_ProducaoAutomatizada::selecionarLinha(int indice) {
    if (indice < 0 || !Q_Empresa->active())
        return;
    irParaLinha(*Q_Empresa, indice);
    Q_EmpresaAfterScroll();
    // The grid and the figures show the chosen line at once: another line's rows would pass for its.
    btnatualizarClick();
}

// Has to be called after Q_Empresa is moved to another row: it reopens Q_Processo for the new
// line's id. If it were left out, Q_Processo would keep the previous line's data, and dadosPainel
// would copy that line's parameter.
void TF_ProducaoAutomatizada::Q_EmpresaAfterScroll() {
    AtualizaBotaoInicio();
    Q_Processo->close();
    Q_Processo->paramByName(QStringLiteral("ID_LINHA_PRODUCAO"))
        .setAsFloat(Q_Empresa->fieldByName(QStringLiteral("id_linha_producao")).asFloat());
    Q_Processo->open();
}

void TF_ProducaoAutomatizada::pintarInicio(const QColor& cor) {
    colorirFundo(pnInicio, cor);
}

// Decides among three states: blocked when station, line or date is empty, stop while a run is on,
// start otherwise. The panel's enabled state set here governs the click and F10 alike, since
// FormKeyDown tests it. The running branch changes only the colour and leaves the enabled state as
// it was.
void TF_ProducaoAutomatizada::AtualizaBotaoInicio() {
    if (edtestacao->text().isEmpty() || DBLookupComboBox1->currentText().isEmpty() ||
        cxDateEdit1->text().isEmpty()) {
        pintarInicio(kCorInicioBloqueado);
        pnInicio->setEnabled(false);
        return;
    }
    if (m_emExecucao) {
        pintarInicio(kCorInicioParar);
        return;
    }
    pintarInicio(kCorInicioIniciar);
    pnInicio->setEnabled(true);
}

double TF_ProducaoAutomatizada::dataGrade() const {
    return delphiDate(cxDateEdit1->date());
}

double TF_ProducaoAutomatizada::linhaGrade() const {
    return Q_Empresa->fieldByName(QStringLiteral("id_linha_producao")).asFloat();
}

void TF_ProducaoAutomatizada::btnatualizarClick() {
    pedirGrade(Pedido::Tudo);
}

void TF_ProducaoAutomatizada::AcrescentarEventos() {
    pedirGrade(Pedido::Novos);
}

// Requests that are still waiting count too, not just queries in progress, so work that will start
// after the current delivery is not taken for idleness.
bool TF_ProducaoAutomatizada::consultando() const {
    return m_consultaGrade->ocupada() || m_consultaIndicadores->ocupada() || m_consultaEtiqueta->ocupada() ||
           m_gradePedida != Pedido::Nenhum || m_indicadoresPedidos;
}

// Runs one grid query at a time off the UI thread. Tudo replaces all the rows; Novos fetches only
// events that the grid does not hold yet. The date, line, SQL text and known ids are read here, on
// the UI thread, and given to the worker by value.
void TF_ProducaoAutomatizada::pedirGrade(Pedido pedido) {
    if (m_consultaGrade->ocupada()) {
        // Requests made during a query merge into one, the highest in the enum's order. Two Novos
        // and a Tudo that arrive while it is busy lead to a single Tudo afterwards.
        m_gradePedida = std::max(m_gradePedida, pedido);
        return;
    }
    const std::pair filtro(dataGrade(), linhaGrade());
    // Appending is right only when the rows shown belong to the same date and line. If the
    // operator moved the date to the next day since the last load, a Novos becomes a Tudo;
    // otherwise two days would be mixed in the grid.
    if (m_filtroGrade != filtro)
        pedido = Pedido::Tudo;
    const auto falha = [this](std::exception_ptr e) {
        // The waiting request is dropped as well, because after a failure there is no delivery to
        // pick it up and consultando would stay true.
        m_gradePedida = Pedido::Nenhum; // the next event or click looks again
        handleException(e);
    };
    // The worker's part uses only the values it was given; its delivery runs on the UI thread.
    if (pedido == Pedido::Tudo) {
        m_consultaGrade->pedir(
            [this, sql = MainTable->sql(), filtro] {
                // The query object is made, bound and opened in the worker. The shared pointer
                // then carries it, still open, into the delivery that reads its rows.
                auto consulta = std::make_shared<TQuery>(QStringLiteral("Data_Base"));
                consulta->setSql(sql);
                consulta->paramByName(QStringLiteral("data_criacao")).setAsDateTime(filtro.first);
                consulta->paramByName(QStringLiteral("id_linha_producao")).setAsFloat(filtro.second);
                consulta->open();
                return ConsultaTela::Entrega([this, consulta, filtro] { mostrarGrade(consulta, filtro); });
            },
            falha);
        return;
    }
    m_consultaGrade->pedir(
        [this, sql = comEventosNaoVistos(MainTable->sql()), filtro,
         vistos = DS_MainTable->idsRecentes(kEventosRecentes)] {
            auto novos = std::make_shared<TQuery>(QStringLiteral("Data_Base"));
            // MainTable's own text, so a new row looks exactly as the refresh shows it.
            novos->setSql(sql);
            novos->paramByName(QStringLiteral("data_criacao")).setAsDateTime(filtro.first);
            novos->paramByName(QStringLiteral("id_linha_producao")).setAsFloat(filtro.second);
            definirEventosVistos(*novos, vistos);
            novos->open();
            return ConsultaTela::Entrega([this, novos] { mostrarNovos(novos); });
        },
        falha);
}

void TF_ProducaoAutomatizada::mostrarGrade(const std::shared_ptr<TQuery>& consulta,
                                           std::pair<double, double> filtro) {
    // The delivered query takes the place of MainTable. It was given the same SQL text, so later
    // requests can go on copying the text from MainTable.
    MainTable = consulta;
    DS_MainTable->carregar(*MainTable);
    // These are the values the query ran with, not what the controls say now. If the date was
    // changed during the load, the next request sees the difference and loads again.
    m_filtroGrade = filtro;
    cxGrid1DBTableView1->ajustarColunas();
    aplicarFiltroErro();
    depoisDaGrade();
}

void TF_ProducaoAutomatizada::mostrarNovos(const std::shared_ptr<TQuery>& novos) {
    // The result is the number of rows touched, counted from the top of the grid. With 3, only
    // rows 0 to 2 are measured and filtered again, which keeps the cost of each new box small on a
    // long day.
    const int tocadas = DS_MainTable->acrescentar(*novos);
    cxGrid1DBTableView1->alargarColunas(tocadas);
    aplicarFiltroErro(tocadas);
    depoisDaGrade();
}

void TF_ProducaoAutomatizada::depoisDaGrade() {
    AtualizarIndicadores();
    // The waiting request is taken out before it is issued, so that it runs once. This needs
    // m_consultaGrade to be free again by the time it delivers; if it still counted as busy, the
    // request would go straight back to waiting with nothing to start it.
    const Pedido pedida = std::exchange(m_gradePedida, Pedido::Nenhum);
    if (pedida != Pedido::Nenhum)
        pedirGrade(pedida);
}

void TF_ProducaoAutomatizada::cbIndicadoresClick() {
    pnlIndicadores->setVisible(cbIndicadores->isChecked());
    // The panel that set a filter takes it away with it: a hidden filter would hide new boxes.
    if (pnlIndicadores->isHidden() && !m_filtroErro.isEmpty())
        filtrarErro(QString());
    AtualizarIndicadores();
}

// Brings the figures up to date in the background, and only while the panel is switched on. Calls
// during an update are merged into one repeat, which reads the line and date afresh and so ends on
// the latest choice.
void TF_ProducaoAutomatizada::AtualizarIndicadores() {
    if (pnlIndicadores->isHidden())
        return;
    if (m_consultaIndicadores->ocupada()) {
        m_indicadoresPedidos = true;
        return;
    }
    // The worker brings a copy of the running totals up to date; the copy replaces them here.
    m_consultaIndicadores->pedir(
        [this, copia = *m_indicadores,
         linha = Q_Empresa->fieldByName(QStringLiteral("id_linha_producao")).asFloat(),
         dia = delphiDate(cxDateEdit1->date())]() mutable {
            // Only the worker's copy changes here. If this throws, the figures in m_indicadores
            // stay as they were, and the panel goes on showing a complete earlier state.
            copia.atualizar(linha, dia);
            auto pronta = std::make_shared<IndicadoresLinha>(std::move(copia));
            return ConsultaTela::Entrega([this, pronta] {
                *m_indicadores = std::move(*pronta);
                pnlIndicadores->mostrar(*m_indicadores, nowDateTime());
                // The flag is cleared before the repeat starts, so a request that arrives during
                // the repeat is noticed as a new one.
                if (std::exchange(m_indicadoresPedidos, false))
                    AtualizarIndicadores();
            });
        },
        [this](std::exception_ptr e) {
            m_indicadoresPedidos = false;
            handleException(e);
        });
}

// An empty code means no filter. m_filtroErro is set first because the notice bar and the row
// hiding both read it.
void TF_ProducaoAutomatizada::filtrarErro(const QString& codigo) {
    m_filtroErro = codigo;
    pnlIndicadores->definirFiltro(codigo);
    mostrarFiltro();
    aplicarFiltroErro();
}

void TF_ProducaoAutomatizada::mostrarFiltro() {
    lblFiltro->setText(tr("Grade filtrada: só as linhas de %1").arg(m_filtroErro));
    pnFiltro->setVisible(!m_filtroErro.isEmpty());
}

// The text must be a literal marked with QT_TR_NOOP: the pointer itself is kept and translated
// again at each language change, so it has to stay valid as long as the screen lives. The
// translated form is kept too, so that traduzir can recognise it.
void TF_ProducaoAutomatizada::mostrarProgressoProprio(const char* texto) {
    m_progressoProprio = texto;
    m_progressoMostrado = tr(texto);
    edtprogresso->setText(m_progressoMostrado);
}

void TF_ProducaoAutomatizada::traduzirTitulo() {
    setWindowTitle((m_asuan ? tr("Produção Automática - Asuan")
                            : tr("Produção Automática - Conexão Balança/Leitor Serial")) +
                   QStringLiteral(" - ") + tr("versão %1").arg(versaoSoftware()));
}

QString TF_ProducaoAutomatizada::textoIdentificacao() {
    // The file this code was loaded from: the module library in a station.
    const QString modulo =
        QFileInfo(fileOfLoadedCode(reinterpret_cast<const void*>(&tahoma))).absoluteFilePath();
    const QString digest = sha256DoArquivo(modulo);
    // An empty digest stands for a file that could not be read and is replaced by a message, so
    // the identification still appears with its version and path.
    return tr("Produção Automática") + u'\n' + tr("Versão %1").arg(versaoSoftware()) + u'\n' +
           tr("Módulo: %1").arg(modulo) + u'\n' +
           QStringLiteral("SHA-256: %1").arg(digest.isEmpty() ? tr("arquivo ilegível") : digest);
}

// Every text of the screen's own, in the active language (the database's texts stay as stored).
void TF_ProducaoAutomatizada::traduzir() {
    traduzirTitulo();
    Label1->setText(tr("Linha de Produção"));
    Label2->setText(tr("Data de Produção"));
    Label3->setText(tr("Estação de Trabalho"));
    btnInicio->setText(m_emExecucao ? tr("Parar") : tr("Iniciar"));
    // The progress text the screen wrote itself (not one of the reading thread's) follows too.
    if (m_progressoProprio && edtprogresso->text() == m_progressoMostrado)
        edtprogresso->setText(tr(m_progressoProprio));
    // This comes after the comparison above, which needs the text in the previous language. If the
    // reading thread has written its own progress meanwhile, the texts differ and the edit is left
    // alone.
    m_progressoMostrado = m_progressoProprio ? tr(m_progressoProprio) : QString();
    btnatualizar->setToolTip(tr("Atualiza Informações"));
    btnTabelaErros->setToolTip(tr("Tabela de Erros PLC/ERP"));
    btnReimprimir->setToolTip(tr("Reimprimir Etiqueta"));
    acaoReimprimir->setText(tr("Reimprimir Etiqueta"));
    btnLimparFiltro->setText(tr("Mostrar todas"));
    mostrarFiltro();
    m_legenda.titulo->setText(tr("Legendas:"));
    m_legenda.errosGerais->setText(tr("Erros gerais"));
    m_legenda.caixaUtilizada->setText(tr("Caixa já utilizada"));
    m_legenda.semEtiqueta->setText(tr("Sem etiqueta"));
    m_legenda.verificarEtiqueta->setText(tr("Verificar etiqueta"));
    m_legenda.f10->setText(tr("- Iniciar / Parar"));
    cbMonitorar->setText(tr("Monitorar"));
    cbIndicadores->setText(tr("Indicadores"));
    cbReiniciaThread->setText(tr("Reiniciar Processo Automaticamente"));
    DS_MainTable->traduzirTitulos();
    // Translated titles can be wider or narrower than the old ones, so the columns are fitted
    // again once the titles are in place.
    cxGrid1DBTableView1->ajustarColunas();
    pnlIndicadores->traduzir();
}

void TF_ProducaoAutomatizada::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Other change events, such as the font change from the constructor's setFont, can arrive
    // before the controls exist. Only a language change may go on to touch them.
    if (event->type() == QEvent::LanguageChange) {
        traduzir();
        if (!pnlIndicadores->isHidden()) // the same figures, in the new language
            pnlIndicadores->mostrar(*m_indicadores, nowDateTime());
    }
}

// Hides the rows whose message, without surrounding spaces, does not start with the filter's code:
// with the filter "X7", the message " X7 - falha" stays and "Y1" goes. Given a count, it checks
// only that many rows from the top; without one, it checks them all.
void TF_ProducaoAutomatizada::aplicarFiltroErro(std::optional<int> primeiras) {
    if (m_filtroErro.isEmpty() && !m_linhasOcultas)
        return; // nothing hidden: a busy day's grid is not walked after every box
    // Set from the new filter before the loop. Just after a filter is cleared this becomes false
    // while the loop still runs once, and that pass shows the hidden rows again.
    m_linhasOcultas = !m_filtroErro.isEmpty();
    const int linhas = primeiras.value_or(DS_MainTable->rowCount());
    for (int r = 0; r < linhas; ++r)
        cxGrid1DBTableView1->setRowHidden(
            r, m_linhasOcultas &&
                   !DS_MainTable->valor(r, kColunaMensagem).toString().trimmed().startsWith(m_filtroErro));
    cxGrid1DBTableView1->linhasMudaram();
}

void TF_ProducaoAutomatizada::btnTabelaErrosClick() {
    ListError->exibirTabelaErros(this);
}

void TF_ProducaoAutomatizada::cbMonitorarClick() {
    if (cbMonitorar->isChecked()) {
        // Cleared before it is shown, so the log starts with the lines of this viewing and not
        // those of the last one.
        mmMonitorar->clear();
        pnlLog->show();
        mmMonitorar->show();
    } else {
        mmMonitorar->hide();
        pnlLog->hide();
    }
}

void TF_ProducaoAutomatizada::Monitoragem(const QString& FMsg) {
    // Only a shown log keeps lines: showing it clears it, so a line written while it is hidden
    // would never be seen. While hidden, a line costs neither its text nor a call to the UI thread
    // (about ten a box); a line already on its way when the log is hidden is dropped there.
    if (!m_monitorando.load())
        return;
    // The time is taken on the calling thread, when the event happened, and not when the UI thread
    // gets round to adding the line.
    const QString linha = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) +
                          QStringLiteral(": ") + FMsg;
    queueOnUiThread([tela = QPointer<TF_ProducaoAutomatizada>(this), linha] {
        if (tela && tela->cbMonitorar->isChecked())
            tela->mmMonitorar->appendPlainText(linha);
    });
}

void TF_ProducaoAutomatizada::LimparMonitor() {
    // Queued like the lines of Monitoragem, so it can be called from a reading thread. The
    // QPointer is tested on the UI thread, because the screen may be gone by the time the call
    // runs.
    queueOnUiThread([tela = QPointer<TF_ProducaoAutomatizada>(this)] {
        if (tela)
            tela->mmMonitorar->clear();
    });
}

void TF_ProducaoAutomatizada::MostrarProgresso(const QString& texto) {
    // Writes to the widget directly, so it belongs on the UI thread. It leaves m_progressoMostrado
    // alone, and that difference tells traduzir that this text is not one of the screen's own.
    edtprogresso->setText(texto);
}

void TF_ProducaoAutomatizada::SinalizarErro(bool reiniciar) {
    // Only records the error and whether a restart is wanted; nothing is stopped or restarted
    // here.
    vErroThread = true;
    vReiniciaThread = reiniciar;
}

// Gathers the screen's state into plain values for a reading thread, which then need not touch
// widgets or the screen's open queries. Call it on the UI thread, after the line has been chosen.
DadosPainel TF_ProducaoAutomatizada::dadosPainel() const {
    DadosPainel dados;
    dados.empresa = consultaPainel(*Q_Empresa, {});
    // The line's id is read only when there is a current row. With a closed or empty query,
    // dados.linha keeps its default value.
    if (Q_Empresa->active() && !Q_Empresa->isEmpty())
        dados.linha = Q_Empresa->fieldByName(QStringLiteral("id_linha_producao")).value();
    dados.parametros = consultaPainel(*Q_Parametros, {"codigo_empresa"});
    dados.parametrosProducao = consultaPainel(*Q_ParametrosProducao, {"NOME_ESTACAO", "CODIGO_EMPRESA"});
    dados.processo = consultaPainel(*Q_Processo, {"ID_LINHA_PRODUCAO"});
    dados.parametrosPlc = consultaPainel(*Q_ParametrosPLC, {});
    dados.nomeEstacao = edtestacao->text();
    return dados;
}

void TF_ProducaoAutomatizada::edtprogressoChange() {
    // The comparison uses the active language, so the stopped text turns red in each translation.
    // Any other text, an empty one included, is black.
    const QColor cor = edtprogresso->text() == tr("Parado") ? QColor(255, 0, 0) : QColor(Qt::black);
    QPalette paleta = edtprogresso->palette();
    const auto jaTem = [&](QPalette::ColorGroup grupo) { return paleta.color(grupo, QPalette::Text) == cor; };
    // setColor without a group sets all three groups, so all three have to match before the update
    // can be skipped.
    if (jaTem(QPalette::Active) && jaTem(QPalette::Inactive) && jaTem(QPalette::Disabled))
        return; // the same palette again would still lay the edit out and paint it, twice a box
    paleta.setColor(QPalette::Text, cor);
    edtprogresso->setPalette(paleta);
}

void TF_ProducaoAutomatizada::keyPressEvent(QKeyEvent* event) {
    // No cancel button on this form: Escape does not close it.
    if (event->key() == Qt::Key_Escape)
        return;
    // Reached when the form itself has the focus, since the event filter is installed on its
    // children only.
    if (event->key() == Qt::Key_F10 || event->key() == Qt::Key_F1) {
        guarded([&] { FormKeyDown(event->key()); });
        return;
    }
    QDialog::keyPressEvent(event);
}

// Sees a key before the child control that has the focus. Returning true ends the event there, so
// F10 neither acts on the control nor travels up to keyPressEvent, where it would start and then
// stop the run in one press.
bool TF_ProducaoAutomatizada::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int tecla = static_cast<QKeyEvent*>(event)->key();
    if (tecla == Qt::Key_F10 || tecla == Qt::Key_F1) {
        guarded([&] { FormKeyDown(tecla); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TF_ProducaoAutomatizada::FormKeyDown(int key) {
    // The key obeys the same lock as the button: while AtualizaBotaoInicio keeps the panel
    // disabled, F10 does nothing. F1 has no such condition and shows the identification during a
    // run as well.
    if (key == Qt::Key_F10 && pnInicio->isEnabled())
        btnInicioClick();
    else if (key == Qt::Key_F1)
        ExibeMensagemPadrao(textoIdentificacao(), kFonteIdentificacao, false);
}

} // namespace kapro
