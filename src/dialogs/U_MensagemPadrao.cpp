#include "dialogs/U_MensagemPadrao.h"

#include "data/DatabaseRoutines.h"
#include "dialogs/ErrorHandling.h"
#include "platform/UiThread.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <memory>

#ifdef KAPRO_HAVE_MULTIMEDIA
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>
#endif

namespace kapro {

namespace {

QPushButton* button(QWidget* parent, const QString& text, int x) {
    auto* b = new QPushButton(text, parent);
    b->setGeometry(x, 256, 137, 28);
    return b;
}

} // namespace

TF_MensagemPadrao::TF_MensagemPadrao(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("F_MensagemPadrao"));
    setWindowTitle(tr("Mensagem"));
    setFixedSize(710, 295);

    pnlMsg = new QFrame(this);
    pnlMsg->setGeometry(0, 0, 710, 295);
    pnlMsg->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlMsg->setLineWidth(3);

    lblMsg = new QLabel(pnlMsg);
    lblMsg->setGeometry(12, 12, 682, 242);
    lblMsg->setAlignment(Qt::AlignCenter);
    lblMsg->setWordWrap(true);
    QFont font(QStringLiteral("Verdana"));
    font.setBold(true);
    lblMsg->setFont(font);
    QPalette pal = lblMsg->palette();
    pal.setColor(QPalette::WindowText, Qt::red);
    lblMsg->setPalette(pal);

    btnSim = button(pnlMsg, tr("&Sim"), 144);
    btnOk = button(pnlMsg, tr("Ok"), 287);
    btnNao = button(pnlMsg, tr("&Não"), 430);
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(btnSim, &QPushButton::clicked, this, [this] { done(kResultSim); });
    connect(btnNao, &QPushButton::clicked, this, [this] { done(kResultNao); });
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
                PlayerErro->setSource(QUrl(QStringLiteral("qrc") + arquivoSomErro()));
            }
            PlayerErro->play(); // asynchronous: the box does not wait for the sound
            m_somExecutado = SomErro::Efeito;
            return;
        }
#endif
        m_somExecutado = SomErro::Bip;
        QApplication::beep();
    } catch (...) {
    }
}

void ExibeMensagemPadrao(const QString& mensagem, int tamanhoFonte, bool disparaSomErro) {
    runOnUiThread([&] {
        auto form = std::make_unique<TF_MensagemPadrao>();
        QFont font = form->lblMsg->font();
        font.setPointSize(tamanhoFonte > 0 ? tamanhoFonte : font.pointSize());
        form->lblMsg->setFont(font);
        form->lblMsg->setText(trimControls(mensagem));
        form->DisparaSomErro = disparaSomErro;
        form->btnSim->hide();
        form->btnNao->hide();
        form->btnOk->show();
        form->exec();
    });
}

} // namespace kapro
