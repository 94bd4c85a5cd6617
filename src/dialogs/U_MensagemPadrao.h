#pragma once
// The standard message: a large message box, optionally with the error sound, that stops the
// operator's attention on a problem (the label generator uses it). UI thread only; ExibeMensagemPadrao
// crosses to the UI thread itself when called from a worker.
//
// Its lines break at spaces only, so that a printer's address or a file's path is never split: a
// word wider than the box has a line of its own and the font shrinks until it fits (not below
// kMenorFonteMensagem points).
#include <QDialog>
#include <QFont>
#include <QFontMetrics>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class QSoundEffect;

namespace kapro {

inline constexpr int kMenorFonteMensagem = 8;

// The text's lines no wider than largura, broken at blanks only (the text's own line breaks kept).
QString quebrarNosEspacos(const QString& texto, const QFontMetrics& metrica, int largura);
// The font, or a smaller one down to kMenorFonteMensagem points, in which the text's widest word fits
// largura.
QFont fonteQueCabe(QFont fonte, const QString& texto, int largura);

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

    // The text in lines broken at spaces, at tamanhoFonte points (0: the form's) or smaller when a
    // word does not fit.
    void definirMensagem(const QString& texto, int tamanhoFonte);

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
