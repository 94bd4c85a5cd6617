#pragma once
// The error dialog: the module's application-wide exception handler. A raw failure text is turned
// into the operator's text by the database (kapro.pkg_erro.mensagem_erro) and shown in a borderless
// box; the raw text is kept for the support staff ("Copiar informações técnicas"). Failures raised
// by the online accounting ("CTB_ONLINE") list the stored inconsistencies instead.
// One instance F_Erro from library start-up to LibExit. UI thread only.
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace kapro {

class TF_Erro : public QDialog {
    Q_OBJECT
public:
    explicit TF_Erro(QWidget* parent = nullptr);

    QLabel* Image1;
    QLabel* Image2;
    QPlainTextEdit* Memo1;
    QPushButton* SpeedButton1;
    QMenu* PopupMenu1;
    QAction* Copiarinformaestcnicas1;
    QAction* Fechar1;
    QString sMensagemTecnica;

    // Handles one failure (Sender is informative only). Shows the translated text modally; when the
    // translating query fails, the raw text. Texts arriving while the box is open are shown after it.
    // A failure of the accounting clean-up propagates to the caller.
    void Translate(QObject* Sender, const QString& mensagem);

    void SpeedButton1Click();
    void Copiarinformaestcnicas1Click();

private:
    void mostrar(const QString& mensagem); // shows now, or after the box that is open
    void showTranslated(const QString& mensagem);
    void inconsistenciaContabil();
    void showMemo1Menu(const QPoint& pos);

    QStringList m_pendentes; // failures that arrived while the box was open, shown in order
};

// The single instance; cleared when it is destroyed.
extern QPointer<TF_Erro> F_Erro;

} // namespace kapro
