#pragma once
// TF_Preview: the module's report preview. A maximised window showing a report page by page, with
// paging, a page box, zoom and printing, driven by keyboard and mouse. The caller creates it for
// one report, runs Execute (modal) and releases it. UI thread only.
#include "report/ReportViewer.h"

#include <QDialog>
#include <QPointer>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;

namespace kapro {

class TNumEdit;

class TF_Preview : public QDialog {
    Q_OBJECT
public:
    explicit TF_Preview(QWidget* owner = nullptr);
    ~TF_Preview() override;

    // Shows report in the viewer, modally; returns when the window closes. The report must outlive
    // the call.
    void Execute(report::Report& report);

    bool Executed = false; // the report has been generated into the viewer

    QToolBar* ToolBar1;
    QToolButton* B_Sair;
    QToolButton* B_Imprime;
    QFrame* Panel2;
    QToolButton* SpeedButton3;
    QToolButton* SpeedButton4;
    TNumEdit* NumEdit1;
    QToolButton* SpeedButton5;
    QToolButton* SpeedButton6;
    QFrame* Panel3;
    QComboBox* AdrockComboBox1;
    report::ReportViewer* ppViewer1;
    QFrame* Panel1;
    QLabel* L_Status;
    QMenu* PopupMenu1;
    QAction* Imprime1;
    QAction* Irparapgina1;
    QAction* Zoom1;
    QAction* Sair1;

    void FormShow();
    void NumEdit1Enter();
    void NumEdit1Exit();
    // Keys pressed in the page box; true when the key was used up.
    bool NumEdit1KeyDown(int key, Qt::KeyboardModifiers shift);
    void ppViewer1PageChange();
    void ppViewer1StatusChange();
    void AdrockComboBox1Change();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void B_ImprimeClick();
    void B_SairClick();
    void Imprime1Click();
    void Irparapgina1Click();
    void Zoom1Click();
    void Sair1Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolBar();
    void buildMenu();
};

// The preview window open at the moment, if any (set by whoever opens one).
inline QPointer<TF_Preview> F_Preview;

} // namespace kapro
