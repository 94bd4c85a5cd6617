/*
 * Shows a modal message box whose text is broken at blanks and set in a font small enough for its
 * longest word. ExibeMensagemPadrao moves to the UI thread, builds the form, sets text and sound
 * flag, hides the Yes and No buttons and runs it. The sound starts from the show event, so the
 * flag has to be set before exec. The two free functions do the measuring and know nothing of the
 * form.
 */
#include "dialogs/U_MensagemPadrao.h"

#include "data/DatabaseRoutines.h"
#include "data/EstiloDialogo.h"
#include "dialogs/ErrorHandling.h"
#include "platform/UiThread.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>
#include <memory>

#ifdef KAPRO_HAVE_MULTIMEDIA
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>
#endif

namespace kapro {

namespace {

// The shared row and width keep the buttons in line: at x 144, 287 and 430, each 137 wide, they
// stand 6 pixels apart.
QPushButton* button(QWidget* parent, const QString& text, int x) {
    auto* b = new QPushButton(text, parent);
    b->setGeometry(x, 256, 137, 28);
    return b;
}

// The words of a text: what lies between blanks (an address or a path is one word).
QStringList palavras(const QString& texto) {
    static const QRegularExpression branco(QStringLiteral("\\s+"));
    return texto.split(branco, Qt::SkipEmptyParts);
}

} // namespace

// Fills each line greedily. With largura 100, a blank of 5 and words 60, 30 and 50 wide, the first
// two make 95 and stay together; the third would make 150 and starts a new line. Runs of blanks
// shrink to one.
QString quebrarNosEspacos(const QString& texto, const QFontMetrics& metrica, int largura) {
    QStringList linhas;
    for (const QString& paragrafo : texto.split(QLatin1Char('\n'))) {
        QString linha;
        for (const QString& palavra : palavras(paragrafo)) {
            const QString maior = linha.isEmpty() ? palavra : linha + QLatin1Char(' ') + palavra;
            // The isEmpty test lets a word wider than largura stand alone instead of pushing out
            // an empty line before it.
            if (!linha.isEmpty() && metrica.horizontalAdvance(maior) > largura) {
                linhas << linha;
                linha = palavra;
            } else {
                linha = maior;
            }
        }
        // Also runs for a paragraph without words, which keeps blank lines in the text.
        linhas << linha;
    }
    return linhas.join(QLatin1Char('\n'));
}

QFont fonteQueCabe(QFont fonte, const QString& texto, int largura) {
    // Captures fonte by reference, so each pass of the loop measures the size just set.
    const auto maisLarga = [&] {
        const QFontMetrics metrica(fonte);
        int maior = 0;
        for (const QString& palavra : palavras(texto))
            maior = std::max(maior, metrica.horizontalAdvance(palavra));
        return maior;
    };
    while (fonte.pointSize() > kMenorFonteMensagem && maisLarga() > largura)
        fonte.setPointSize(fonte.pointSize() - 1);
    return fonte;
}

TF_MensagemPadrao::TF_MensagemPadrao(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("F_MensagemPadrao"));
    setWindowTitle(tr("Mensagem"));
    setFixedSize(710, 295);

    pnlMsg = new QFrame(this);
    pnlMsg->setGeometry(0, 0, 710, 295);
    pnlMsg->setFrameShape(QFrame::NoFrame);

    // Lines are broken by definirMensagem, at spaces only.
    lblMsg = new QLabel(pnlMsg);
    lblMsg->setGeometry(12, 12, 682, 242);
    lblMsg->setAlignment(Qt::AlignCenter);
    lblMsg->setTextFormat(Qt::PlainText);
    QFont font(QStringLiteral("Verdana"));
    font.setBold(true);
    lblMsg->setFont(font);

    btnSim = button(pnlMsg, tr("&Sim"), 144);
    btnOk = button(pnlMsg, tr("Ok"), 287);
    btnNao = button(pnlMsg, tr("&Não"), 430);
    btnOk->setDefault(true);
    aplicarEstiloDialogo(*this);
    connect(btnOk, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(btnSim, &QPushButton::clicked, this, [this] { done(kResultSim); });
    connect(btnNao, &QPushButton::clicked, this, [this] { done(kResultNao); });
}

void TF_MensagemPadrao::definirMensagem(const QString& texto, int tamanhoFonte) {
    const QString semRetorno = QString(texto).remove(QLatin1Char('\r'));
    QFont font = lblMsg->font();
    // With 0 the size is the one the label has now, including any shrinking by an earlier call.
    font.setPointSize(tamanhoFonte > 0 ? tamanhoFonte : font.pointSize());
    const int largura = lblMsg->contentsRect().width();
    font = fonteQueCabe(font, semRetorno, largura);
    lblMsg->setFont(font);
    lblMsg->setText(quebrarNosEspacos(semRetorno, QFontMetrics(font), largura));
}

QString TF_MensagemPadrao::arquivoSomErro() {
    return QStringLiteral(":/dialogs/res/Erro.wav");
}

void TF_MensagemPadrao::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    guarded([this] { FormShow(); });
}

void TF_MensagemPadrao::FormShow() {
    if (DisparaSomErro)
        TocaSomErro();
}

void TF_MensagemPadrao::TocaSomErro() {
    // Never reports: a missing file or a machine without audio output gives the system beep.
    try {
        if (!QFile::exists(arquivoSomErro())) {
            m_somExecutado = SomErro::Bip;
            QApplication::beep();
            return;
        }
#ifdef KAPRO_HAVE_MULTIMEDIA
        if (!QMediaDevices::defaultAudioOutput().isNull()) {
            if (!PlayerErro) {
                PlayerErro = new QSoundEffect(this);
                // QFile takes the resource as ":/dialogs/res/Erro.wav", while QUrl needs
                // "qrc:/dialogs/res/Erro.wav", hence the prefix.
                PlayerErro->setSource(QUrl(QStringLiteral("qrc") + arquivoSomErro()));
            }
            PlayerErro->play(); // asynchronous: the box does not wait for the sound
            m_somExecutado = SomErro::Efeito;
            return;
        }
#endif
        // Reached without multimedia support or without an output device.
        m_somExecutado = SomErro::Bip;
        QApplication::beep();
    } catch (...) {
    }
}

void ExibeMensagemPadrao(const QString& mensagem, int tamanhoFonte, bool disparaSomErro) {
    // The lambda holds the arguments by reference, so it must finish before this call returns.
    runOnUiThread([&] {
        auto form = std::make_unique<TF_MensagemPadrao>();
        form->definirMensagem(trimControls(mensagem), tamanhoFonte);
        form->DisparaSomErro = disparaSomErro;
        form->btnSim->hide();
        form->btnNao->hide();
        form->btnOk->show();
        form->exec();
    });
}

} // namespace kapro
