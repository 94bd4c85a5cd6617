/*
 * Lays out a dialog in two stages: the base constructor stacks a white toolbar strip over an empty
 * client layout, and the derived constructor adds the close button, its menu and the key handling.
 * The menu entry and its shortcut go through the button's click, which closes the form. Between
 * show and hide the form filters the application's events, and eventFilter passes only key presses
 * for its own focused control to FormKeyPress, whose result decides whether that control still
 * receives the key.
 */
#include "dialogs/C_Form5.h"

#include "dialogs/ErrorHandling.h"
#include "dialogs/FlatButton.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kapro {

namespace {
// The palette colour shows only because autoFillBackground is on; only the height is fixed, so the
// layout or the caller decides the width.
QFrame* whitePanel(QWidget* parent, int height) {
    auto* panel = new QFrame(parent);
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    panel->setPalette(pal);
    panel->setFixedHeight(height);
    return panel;
}
} // namespace

TF_Global_Form5::TF_Global_Form5(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    resize(398, 210);
    // Single border: the size stays as the form sets it.
    setSizeGripEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // 37 px is the sum of the rows stacked inside: 5 for the top panel, 30 for the toolbar and 2
    // for the bevel line. Change them together.
    Panel_ToolBar = whitePanel(this, 37);
    auto* bar = new QVBoxLayout(Panel_ToolBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    Panel_TopToolBar = whitePanel(Panel_ToolBar, 5);
    bar->addWidget(Panel_TopToolBar);
    ToolBar1 = new QToolBar(Panel_ToolBar);
    ToolBar1->setFixedHeight(30);
    ToolBar1->setMovable(false);
    ToolBar1->setStyleSheet(QStringLiteral("QToolBar { background: white; border: none; }"));
    Panel_Separator_1 = whitePanel(ToolBar1, 30);
    Panel_Separator_1->setFixedWidth(1);
    ToolBar1->addWidget(Panel_Separator_1);
    bar->addWidget(ToolBar1);
    Bevel_Panel = new QFrame(Panel_ToolBar);
    Bevel_Panel->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    Bevel_Panel->setFixedHeight(2);
    bar->addWidget(Bevel_Panel);
    layout->addWidget(Panel_ToolBar);

    m_client = new QVBoxLayout;
    m_client->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_client, 1);
}

// The button style has to be set after flatButton, which itself chooses the caption under the
// icon. Buttons appear in the order of the calls.
QToolButton* TF_Global_Form5::addToolButton(const QString& caption, const QString& hint, const QIcon& glyph) {
    QToolButton* b = flatButton(ToolBar1, caption, hint, glyph, 12);
    // 26 px leave no room for a caption under the glyph at this platform's font: side by side.
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setFixedHeight(26);
    b->setMinimumWidth(70); // wider only when the caption needs it
    ToolBar1->addWidget(b);
    return b;
}

TF_Single_Form5::TF_Single_Form5(QWidget* parent) : TF_Global_Form5(parent) {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    B_Sair = addToolButton(QStringLiteral("&Sair"), QStringLiteral("Fechar a tela"),
                           style()->standardIcon(QStyle::SP_DialogCloseButton));
    PopupMenu3 = new QMenu(this);
    Sair1 = PopupMenu3->addAction(QStringLiteral("&Sair"));
    Sair1->setShortcut(QKeySequence(Qt::Key_Escape));
    // Adding the action to the form as well keeps Esc working while the popup menu is closed.
    addAction(Sair1);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu3->popup(mapToGlobal(pos)); });
    connect(B_Sair, &QToolButton::clicked, this, [this] { guarded([&] { B_SairClick(); }); });
    connect(Sair1, &QAction::triggered, this, [this] { guarded([&] { Sair1Click(); }); });
    FormCreate();
}

void TF_Single_Form5::B_SairClick() {
    close();
}

// Goes through the button instead of calling close(), so a disabled B_Sair also blocks the menu
// entry and its shortcut.
void TF_Single_Form5::Sair1Click() {
    B_Sair->click();
}

// Pending events run inside the constructor, so other handlers may fire before a descendant's own
// members exist.
void TF_Single_Form5::FormCreate() {
    QCoreApplication::processEvents();
}

// Key preview: while the form is shown it watches the application's key presses and takes those
// aimed at its own focused control before the control sees them.
void TF_Single_Form5::showEvent(QShowEvent* event) {
    qApp->installEventFilter(this);
    TF_Global_Form5::showEvent(event);
}

void TF_Single_Form5::hideEvent(QHideEvent* event) {
    qApp->removeEventFilter(this);
    TF_Global_Form5::hideEvent(event);
}

bool TF_Single_Form5::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees events for every object of the application, so isWidgetType must come before
    // the cast. Comparing with the focus widget handles a key once: when the control ignores it,
    // Qt offers it to the parents too, and a grid would otherwise move twice.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        watched == QApplication::focusWidget() && static_cast<QWidget*>(watched)->window() == this) {
        bool swallowed = false;
        guarded([&] { swallowed = FormKeyPress(static_cast<QKeyEvent*>(event)); });
        if (swallowed)
            return true;
    }
    return TF_Global_Form5::eventFilter(watched, event);
}

bool TF_Single_Form5::FormKeyPress(QKeyEvent* key) {
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    QWidget* focused = QApplication::focusWidget();
    if (auto* grid = qobject_cast<TDBGrid*>(focused)) {
        const QModelIndex current = grid->currentIndex();
        const int columns = grid->model() ? grid->model()->columnCount() : 0;
        // With 4 columns, column 3 goes to (3 + 1) % 4 = 0 in the same row. The columns test also
        // keeps the modulo from dividing by zero.
        if (current.isValid() && columns > 0)
            grid->setCurrentIndex(current.sibling(current.row(), (current.column() + 1) % columns));
        return false;
    }
    if (qobject_cast<QPlainTextEdit*>(focused) || qobject_cast<QTextEdit*>(focused))
        return false;
    // Returning true keeps Enter from the control and from the dialog's default button.
    focusNextChild();
    return true;
}

} // namespace kapro
