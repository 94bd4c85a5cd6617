#pragma once
// The two-level base form of the module's screen family: TF_Global_Form5 gives the white toolbar
// strip; TF_Single_Form5 adds the close button, Esc and the Enter-key behaviour. Descendants put
// their controls into clientLayout() and their buttons into ToolBar1.
#include <QDialog>
#include <QTableView>

class QAction;
class QFrame;
class QMenu;
class QToolBar;
class QToolButton;
class QVBoxLayout;

namespace kapro {

class TF_Global_Form5 : public QDialog {
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget* parent = nullptr);

    QFrame* Panel_ToolBar;
    QFrame* Panel_TopToolBar;
    QToolBar* ToolBar1;
    QFrame* Panel_Separator_1;
    QFrame* Bevel_Panel;

    // The area below the toolbar strip, for the descendant's controls.
    QVBoxLayout* clientLayout() const { return m_client; }

protected:
    // A flat toolbar button of this family (70 x 26, glyph above the caption).
    QToolButton* addToolButton(const QString& caption, const QString& hint, const QIcon& glyph);

private:
    QVBoxLayout* m_client;
};

// The data grid of this form family: Enter moves its current column one to the right (wrapping to
// the first). Any other item view takes Enter like an ordinary field.
class TDBGrid : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;
};

class TF_Single_Form5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget* parent = nullptr);

    QToolButton* B_Sair;
    QMenu* PopupMenu3;
    QAction* Sair1;

    void B_SairClick();
    void Sair1Click();

protected:
    // Key preview: the form sees the keys of its controls before they do.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // FormKeyPress for Enter; true when the key was swallowed.
    bool FormKeyPress(QKeyEvent* key);
    void FormCreate();
};

} // namespace kapro
