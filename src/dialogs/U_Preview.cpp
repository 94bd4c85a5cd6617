/*
 * Shows one report in a modal window with paging, zoom and printing, all carried out by a
 * ReportViewer. Execute hands over the report before the window opens; the show event then focuses
 * the page box, and the first entry into that box generates the pages. Buttons, menu actions and
 * keys call the viewer, whose signals write the current page and status back to the controls. The
 * page box normally keeps the focus, so an event filter on it serves as the keyboard handling of
 * the whole window.
 */
#include "dialogs/U_Preview.h"

#include "dialogs/ErrorHandling.h"
#include "dialogs/FlatButton.h"
#include "dialogs/IconeImpressora.h"
#include "dialogs/NumEdit.h"
#include "platform/Format.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

namespace kapro {

namespace {

// Returns a titled panel and, through row, the empty layout that the caller fills with controls.
// The panel has no parent until the caller adds it to the toolbar.
QFrame* groupPanel(const QString& title, int width, QHBoxLayout*& row) {
    auto* panel = new QFrame;
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setFixedHeight(50);
    panel->setMinimumWidth(width); // wider when its controls need it (a longer language)
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(3, 1, 3, 2);
    column->setSpacing(1);
    auto* caption = new QLabel(title, panel);
    caption->setAlignment(Qt::AlignHCenter);
    column->addWidget(caption);
    row = new QHBoxLayout;
    row->setSpacing(0);
    column->addLayout(row);
    return panel;
}

QToolButton* speedButton(QWidget* parent, QStyle::StandardPixmap glyph, const QString& hint) {
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setFixedSize(25, 25);
    b->setIcon(parent->style()->standardIcon(glyph));
    b->setToolTip(hint);
    // A click must leave the focus in the page box. Otherwise the box would run its exit handler
    // first, and the paging keys would stop working after the click.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QToolButton* barButton(QWidget* parent, const QString& caption, const QString& hint, const QIcon& glyph) {
    QToolButton* b = flatButton(parent, caption, hint, glyph, 24);
    b->setFixedHeight(50);
    b->setMinimumWidth(50);
    return b;
}

// Connects a signal to a handler of the window, run guarded so that nothing escapes the event loop.
template <class Sender, class Signal>
void on(Sender* sender, Signal signal, TF_Preview* form, void (TF_Preview::*handler)()) {
    // The lambda takes no arguments, so signals that carry some, such as clicked(bool) or
    // activated(int), fit too. Passing form as the context ties the connection to the window,
    // which the destructor relies on to cut it.
    QObject::connect(sender, signal, form, [form, handler] { guarded([&] { (form->*handler)(); }); });
}
} // namespace

TF_Preview::TF_Preview(QWidget* owner) : QDialog(owner) {
    setWindowTitle(tr("Visualização"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowMinimizeButtonHint);
    resize(979, 692);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolBar();
    layout->addWidget(ToolBar1);

    ppViewer1 = new report::ReportViewer(this);
    ppViewer1->setDeadSpace(30);
    // Must agree with item 0 of the zoom list, which FormShow selects without telling the viewer.
    ppViewer1->setZoomSetting(report::ReportViewer::ZoomSetting::PageWidth);
    ppViewer1->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(ppViewer1, 1);

    Panel1 = new QFrame(this);
    Panel1->setFixedHeight(15);
    auto* statusRow = new QHBoxLayout(Panel1);
    statusRow->setContentsMargins(4, 0, 4, 0);
    L_Status = new QLabel(QStringLiteral("..."), Panel1);
    statusRow->addWidget(L_Status);
    layout->addWidget(Panel1);

    buildMenu();

    // Connected only after buildToolBar and buildMenu have created every sender; the setup calls
    // made there, such as the page box's first value, therefore reach no handler.
    on(ppViewer1, &report::ReportViewer::pageChanged, this, &TF_Preview::ppViewer1PageChange);
    on(ppViewer1, &report::ReportViewer::statusChanged, this, &TF_Preview::ppViewer1StatusChange);
    on(NumEdit1, &TNumEdit::entered, this, &TF_Preview::NumEdit1Enter);
    on(NumEdit1, &TNumEdit::exited, this, &TF_Preview::NumEdit1Exit);
    // The activated signal comes from a choice by the user, not from setCurrentIndex, so FormShow
    // can reset the list without running the zoom handler.
    on(AdrockComboBox1, &QComboBox::activated, this, &TF_Preview::AdrockComboBox1Change);
    on(SpeedButton3, &QToolButton::clicked, this, &TF_Preview::SpeedButton3Click);
    on(SpeedButton4, &QToolButton::clicked, this, &TF_Preview::SpeedButton4Click);
    on(SpeedButton5, &QToolButton::clicked, this, &TF_Preview::SpeedButton5Click);
    on(SpeedButton6, &QToolButton::clicked, this, &TF_Preview::SpeedButton6Click);
    on(B_Imprime, &QToolButton::clicked, this, &TF_Preview::B_ImprimeClick);
    on(B_Sair, &QToolButton::clicked, this, &TF_Preview::B_SairClick);
    on(Imprime1, &QAction::triggered, this, &TF_Preview::Imprime1Click);
    on(Irparapgina1, &QAction::triggered, this, &TF_Preview::Irparapgina1Click);
    on(Zoom1, &QAction::triggered, this, &TF_Preview::Zoom1Click);
    on(Sair1, &QAction::triggered, this, &TF_Preview::Sair1Click);
    NumEdit1->installEventFilter(this);
}

TF_Preview::~TF_Preview() {
    // The controls go with the base class, after this window is no longer a TF_Preview: the page box
    // losing the focus as the window hides, or the viewer's last page and status signals, must not
    // reach the handlers then.
    NumEdit1->removeEventFilter(this);
    // The search is recursive, so it reaches controls nested in panels, such as the page box in
    // Panel2, and the actions owned by the menu.
    for (QObject* control : findChildren<QObject*>())
        QObject::disconnect(control, nullptr, this, nullptr);
}

// Creates the page box, zoom list and buttons that the constructor connects, so it has to run
// before those connections.
void TF_Preview::buildToolBar() {
    ToolBar1 = new QToolBar(this);
    ToolBar1->setFixedHeight(55);
    ToolBar1->setMovable(false);
    B_Sair = barButton(ToolBar1, tr("&Sair"), tr("Fechar a janela"),
                       style()->standardIcon(QStyle::SP_DialogCloseButton));
    B_Imprime = barButton(ToolBar1, tr("&Imprime"), tr("Imprimir o relatório"), iconeImpressora(palette()));
    ToolBar1->addWidget(B_Sair);
    ToolBar1->addWidget(B_Imprime);
    ToolBar1->addSeparator();

    QHBoxLayout* paging = nullptr;
    Panel2 = groupPanel(tr("Paginação"), 155, paging);
    SpeedButton3 = speedButton(Panel2, QStyle::SP_MediaSkipBackward, tr("Primeira página"));
    SpeedButton4 = speedButton(Panel2, QStyle::SP_MediaSeekBackward, tr("Página anterior"));
    NumEdit1 = new TNumEdit(Panel2);
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    NumEdit1->setFixedSize(34, 24);
    NumEdit1->setToolTip(tr("Ir para a página ..."));
    NumEdit1->setAlignment(Qt::AlignHCenter);
    NumEdit1->setDecimals(0);
    NumEdit1->setShowSeparator(true);
    NumEdit1->setValue(1);
    SpeedButton5 = speedButton(Panel2, QStyle::SP_MediaSeekForward, tr("Próxima página"));
    SpeedButton6 = speedButton(Panel2, QStyle::SP_MediaSkipForward, tr("Última página"));
    for (QWidget* w :
         std::initializer_list<QWidget*>{SpeedButton3, SpeedButton4, NumEdit1, SpeedButton5, SpeedButton6})
        paging->addWidget(w);
    ToolBar1->addWidget(Panel2);

    QHBoxLayout* zoom = nullptr;
    Panel3 = groupPanel(tr("Zoom"), 138, zoom);
    AdrockComboBox1 = new QComboBox(Panel3);
    // Wide enough for its longest item in any language (no item shown cut).
    AdrockComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    AdrockComboBox1->setToolTip(tr("Zoom"));
    // The order is fixed by AdrockComboBox1Change, which tests positions 0 to 2 and reads the
    // later items as a number. A new item after the third must be a whole number with a percent
    // sign.
    AdrockComboBox1->addItems({tr("Largura da Página"), tr("Página Inteira"), tr("Tamanho Normal"),
                               QStringLiteral("10%"), QStringLiteral("25%"), QStringLiteral("50%"),
                               QStringLiteral("75%"), QStringLiteral("100%"), QStringLiteral("150%")});
    zoom->addWidget(AdrockComboBox1);
    ToolBar1->addWidget(Panel3);
}

void TF_Preview::buildMenu() {
    PopupMenu1 = new QMenu(this);
    Imprime1 = PopupMenu1->addAction(tr("Imprime"));
    Imprime1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    PopupMenu1->addSeparator();
    Irparapgina1 = PopupMenu1->addAction(tr("Ir para página ..."));
    Irparapgina1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    Zoom1 = PopupMenu1->addAction(tr("Zoom"));
    Zoom1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    PopupMenu1->addSeparator();
    Sair1 = PopupMenu1->addAction(tr("Sair"));
    // Escape runs the same path as the Sair button, by way of Sair1Click.
    Sair1->setShortcut(QKeySequence(Qt::Key_Escape));
    // The window itself carries the actions, so that their shortcuts work without the menu open.
    addActions({Imprime1, Irparapgina1, Zoom1, Sair1});
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal gives the position within the window, while popup expects screen coordinates.
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(mapToGlobal(pos)); });
}

// The report is set before exec because showing the window leads to its generation. The viewer
// gets only a pointer.
void TF_Preview::Execute(report::Report& report) {
    ppViewer1->setReport(&report);
    setWindowState(windowState() | Qt::WindowMaximized);
    exec();
}

void TF_Preview::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    guarded([&] {
        FormShow();
        // Comes after FormShow: entering the box calls NumEdit1Enter, which generates only while
        // Executed is false.
        NumEdit1->setFocus(Qt::OtherFocusReason);
    });
}

void TF_Preview::FormShow() {
    Executed = false;
    AdrockComboBox1->setCurrentIndex(0); // the viewer already starts at page width
}

// The box is entered again whenever the focus comes back, for instance after a zoom choice; the
// flag keeps those entries from generating the report anew.
void TF_Preview::NumEdit1Enter() {
    if (Executed)
        return;
    ppViewer1->generate();
    // Set after generate, so if that throws, the next entry tries again.
    Executed = true;
}

// Goes to the page typed in the box, both when the focus leaves it and when Enter is pressed. The
// value passes through text, and anything that does not read as an integer throws; the guarded
// callers deal with the exception.
void TF_Preview::NumEdit1Exit() {
    const QString text = formatNumber(NumEdit1->Value());
    bool ok = false;
    const int page = text.toInt(&ok);
    if (!ok)
        throw std::runtime_error(
            QStringLiteral("'%1' não é um valor inteiro válido").arg(text).toStdString());
    ppViewer1->gotoPage(page);
}

// Scrolls the viewer while the focus stays in the box. Keys answered with true are kept from the
// box; Home, End, Left and Right return false, so they also move its text cursor.
bool TF_Preview::NumEdit1KeyDown(int key, Qt::KeyboardModifiers shift) {
    QScrollBar* v = ppViewer1->verticalScrollBar();
    QScrollBar* h = ppViewer1->horizontalScrollBar();
    // The keypad flag is masked out so that Ctrl+Home on the numeric keypad counts as Ctrl alone.
    // Ctrl+Shift+Home does not, and scrolls within the page.
    const bool onlyCtrl = (shift & ~Qt::KeypadModifier) == Qt::ControlModifier;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        NumEdit1Exit();
        return true;
    case Qt::Key_PageDown:
        // Turns the page only from the bottom. With a step of 20, a maximum of 500 and a value of
        // 350, the first press asks for 550 and the scroll bar holds it at 500; the second shows
        // the next page from its top. A page that fits whole has maximum 0, so each press turns
        // it.
        if (v->value() == v->maximum()) {
            ppViewer1->nextPage();
            v->setValue(0);
        } else {
            v->setValue(v->value() + 10 * v->singleStep());
        }
        return true;
    case Qt::Key_PageUp:
        if (v->value() == 0) {
            ppViewer1->priorPage();
            // Going back continues at the bottom of the earlier page. The maximum is read after
            // the turn because the range may differ between pages.
            v->setValue(v->maximum());
        } else {
            v->setValue(v->value() - 10 * v->singleStep());
        }
        return true;
    case Qt::Key_Home:
        if (onlyCtrl)
            ppViewer1->firstPage();
        else
            v->setValue(0);
        return false;
    case Qt::Key_End:
        if (onlyCtrl)
            ppViewer1->lastPage();
        else
            v->setValue(v->maximum());
        return false;
    case Qt::Key_Left:
        h->setValue(h->value() - h->singleStep());
        return false;
    case Qt::Key_Right:
        h->setValue(h->value() + h->singleStep());
        return false;
    case Qt::Key_Up:
        v->setValue(v->value() - v->singleStep());
        return true;
    case Qt::Key_Down:
        v->setValue(v->value() + v->singleStep());
        return true;
    default:
        return false;
    }
}

bool TF_Preview::eventFilter(QObject* watched, QEvent* event) {
    if (watched == NumEdit1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        bool used = false;
        // If the handler throws, used stays false and the key goes on to the box.
        guarded([&] { used = NumEdit1KeyDown(key->key(), key->modifiers()); });
        return used;
    }
    return QDialog::eventFilter(watched, event);
}

// Writes back the page the viewer is really on, so the box follows buttons, keys and typed numbers
// alike.
void TF_Preview::ppViewer1PageChange() {
    NumEdit1->setValue(ppViewer1->absolutePageNo());
}

void TF_Preview::ppViewer1StatusChange() {
    L_Status->setText(ppViewer1->status());
}

// For the percentage items the number comes from the text: "75%" loses its sign and gives 75. Item
// 2 has the same effect as "100%".
void TF_Preview::AdrockComboBox1Change() {
    using Zoom = report::ReportViewer::ZoomSetting;
    // By position: the first three items' texts follow the language.
    const QString shown = AdrockComboBox1->currentText();
    const int item = AdrockComboBox1->currentIndex();
    if (item == 0)
        ppViewer1->setZoomSetting(Zoom::PageWidth);
    else if (item == 1)
        ppViewer1->setZoomSetting(Zoom::WholePage);
    else if (item == 2)
        ppViewer1->setZoomPercentage(100);
    else
        ppViewer1->setZoomPercentage(QString(shown).remove(u'%').toInt());
    // Hands the keyboard back to the page box; while the list has the focus, the paging keys do
    // not reach the viewer.
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

void TF_Preview::SpeedButton3Click() {
    ppViewer1->firstPage();
}
void TF_Preview::SpeedButton4Click() {
    ppViewer1->priorPage();
}
void TF_Preview::SpeedButton5Click() {
    ppViewer1->nextPage();
}
void TF_Preview::SpeedButton6Click() {
    ppViewer1->lastPage();
}
void TF_Preview::B_ImprimeClick() {
    ppViewer1->print();
}
void TF_Preview::B_SairClick() {
    // Closing a visible dialog rejects it, which ends the exec in Execute.
    close();
}
void TF_Preview::Imprime1Click() {
    B_ImprimeClick();
}
void TF_Preview::Irparapgina1Click() {
    // Only moves the focus; the jump happens when the user presses Enter or leaves the box.
    NumEdit1->setFocus(Qt::ShortcutFocusReason);
}
void TF_Preview::Zoom1Click() {
    // Takes the focus from the page box, so its exit handler first goes to the page typed there.
    AdrockComboBox1->setFocus(Qt::ShortcutFocusReason);
}
void TF_Preview::Sair1Click() {
    B_SairClick();
}

} // namespace kapro
