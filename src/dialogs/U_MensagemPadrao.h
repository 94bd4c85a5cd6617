#pragma once
// The standard message: a large red message box, optionally with the error sound, that stops the
// operator's attention on a problem (the label generator uses it). UI thread only; ExibeMensagemPadrao
// crosses to the UI thread itself when called from a worker.
#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class QSoundEffect;

namespace kapro {

class TF_MensagemPadrao : public QDialog {
    Q_OBJECT
public:
    // What showing the box played (observable, so the silent case can be checked).
    enum class SomErro { Nenhum, Efeito, Bip };

    explicit TF_MensagemPadrao(QWidget* parent = nullptr);

    QFrame* pnlMsg;
    QLabel* lblMsg;
    QPushButton* btnOk;
    QPushButton* btnSim; // closes with QDialog result kResultSim
    QPushButton* btnNao; // closes with kResultNao
    bool DisparaSomErro = false;

    static constexpr int kResultSim = 6; // the platform's "Yes" and "No" results
    static constexpr int kResultNao = 7;

    SomErro somExecutado() const { return m_somExecutado; }
    // The error sound shipped with the module.
    static QString arquivoSomErro();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void TocaSomErro();

    QSoundEffect* PlayerErro = nullptr; // created on first use; child of the form
    SomErro m_somExecutado = SomErro::Nenhum;
};

// Shows mensagem (trimmed) modally in a TF_MensagemPadrao with the given font size in points, with
// only the "Ok" button; plays the error sound first when disparaSomErro. The form is released
// afterwards on every path.
void ExibeMensagemPadrao(const QString& mensagem, int tamanhoFonte, bool disparaSomErro);

} // namespace kapro
