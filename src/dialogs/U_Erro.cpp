/*
 * Shows failures one at a time in a modal box. Translate sends messages containing "CTB_ONLINE" to
 * the accounting path, which records the inconsistencies, shows them if there are any and clears
 * them; other messages go to mostrar. That method either opens the box or, if it is already open,
 * queues the message in m_pendentes for the call that opened it. showTranslated keeps the raw text
 * in sMensagemTecnica, from where the copy command takes it.
 */
#include "dialogs/U_Erro.h"

#include "data/EstiloDialogo.h"
#include "db/TQuery.h"
#include "dialogs/ErrorHandling.h"
#include "dialogs/U_ProcessarContabilizacaoInconsistencia.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <memory>

namespace kapro {

QPointer<TF_Erro> F_Erro;

namespace {

const QColor kNavy(0, 0, 128);

// Background artwork of the box: a navy band on the left, a hairline frame and a rule above the
// button (the form has no title bar, so the frame is its only edge).
QPixmap backgroundArtwork(QSize size) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(0, 0, 0, size.height());
    band.setColorAt(0, QColor(31, 58, 115));
    band.setColorAt(1, QColor(59, 108, 196));
    p.fillRect(QRect(0, 0, 150, size.height()), band);
    p.setPen(QPen(QColor(255, 255, 255, 60), 10));
    p.drawEllipse(QPoint(75, size.height() / 2), 46, 46);
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(64);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 150, size.height()), Qt::AlignCenter, QStringLiteral("!"));
    p.setPen(QColor(200, 208, 224));
    // The rule sits in the gap between the memo, which ends at 71 + 90 = 161, and the button,
    // which starts at 169. Its right end, 479 - 15 = 464, matches the memo's (159 + 305).
    p.drawLine(159, 163, size.width() - 15, 163);
    p.setPen(kNavy);
    // A one-pixel outline reaches one pixel beyond the rectangle's size, so 478 x 207 keeps the
    // right and bottom edges inside the pixmap.
    p.drawRect(QRect(QPoint(0, 0), size - QSize(1, 1)));
    return pixmap;
}

// The leading blanks in the pieces matter: without them BEGIN would run into the package name.
const QString kGravaInconsistencia =
    QStringLiteral("BEGIN") +
    QStringLiteral("  KAPRO_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;") + QStringLiteral("END;");
// The DELETE has no WHERE clause, so it covers every row of the table.
const QString kZeraInconsistencia =
    QStringLiteral("BEGIN") + QStringLiteral("  KAPRO_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;") +
    QStringLiteral("  DELETE KAPRO_FIS.INCONSISTENCIA_CONTABILIZACAO;") + QStringLiteral("END;");

void execBlock(const QString& block) {
    TQuery q;
    q.setSql(block);
    q.execSql();
}

} // namespace

TF_Erro::TF_Erro(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("F_Erro"));
    setWindowTitle(tr("Mensagem"));
    setFixedSize(479, 208);

    // Created first so that it lies beneath the other children, which are placed at fixed
    // coordinates over the artwork.
    Image1 = new QLabel(this);
    Image1->setGeometry(0, 0, 479, 208);
    Image1->setPixmap(backgroundArtwork(size()));

    Image2 = new QLabel(this);
    Image2->setGeometry(164, 14, 53, 57);
    Image2->setAlignment(Qt::AlignCenter);
    Image2->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setGeometry(159, 71, 305, 90);
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    QFont memoFont(QStringLiteral("MS Sans Serif"));
    memoFont.setStyleHint(QFont::SansSerif);
    memoFont.setPixelSize(11);
    Memo1->setFont(memoFont);

    SpeedButton1 = new QPushButton(tr("&OK"), this);
    SpeedButton1->setGeometry(270, 169, 100, 25);
    SpeedButton1->setDefault(true);
    aplicarEstiloDialogo(*this);
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { guarded([this] { SpeedButton1Click(); }); });

    PopupMenu1 = new QMenu(this);
    Copiarinformaestcnicas1 = PopupMenu1->addAction(tr("Copiar informações técnicas"));
    Fechar1 = PopupMenu1->addAction(tr("Fechar"));
    Fechar1->setShortcut(QKeySequence(Qt::Key_Return));
    connect(Copiarinformaestcnicas1, &QAction::triggered, this,
            [this] { guarded([this] { Copiarinformaestcnicas1Click(); }); });
    connect(Fechar1, &QAction::triggered, this, [this] { guarded([this] { SpeedButton1Click(); }); });
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Memo1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { guarded([&] { showMemo1Menu(pos); }); });
}

void TF_Erro::showMemo1Menu(const QPoint& pos) {
    // For a scroll area such as the memo, the requested position is in viewport coordinates, so it
    // is mapped from the viewport.
    PopupMenu1->popup(Memo1->viewport()->mapToGlobal(pos));
}

void TF_Erro::Translate(QObject*, const QString& mensagem) {
    if (mensagem.contains(QLatin1String("CTB_ONLINE"))) {
        inconsistenciaContabil();
        return;
    }
    mostrar(mensagem);
}

// exec() runs a nested event loop, so timers and slots can fail and get here while the box is
// open. If B and C arrive while A is shown, they are queued, and A's call shows B and then C once
// A is closed. Failures that arrive during B line up behind C.
void TF_Erro::mostrar(const QString& mensagem) {
    if (isVisible()) {
        m_pendentes.append(mensagem);
        return;
    }
    showTranslated(mensagem);
    while (!m_pendentes.isEmpty())
        showTranslated(m_pendentes.takeFirst());
}

void TF_Erro::showTranslated(const QString& mensagem) {
    sMensagemTecnica = mensagem;
    QString texto;
    try {
        // The query lives only inside the try block, so it is released before the box opens and
        // waits for the operator. The message is bound as a parameter, so quotes in it cannot
        // break the statement.
        TQuery q;
        q.setSql(QStringLiteral("select kapro.pkg_erro.mensagem_erro(:1) mensagem from dual"));
        q.paramByName(QStringLiteral("1")).setAsString(mensagem);
        q.open();
        texto = q.fieldByName(QStringLiteral("mensagem")).asString();
    } catch (...) {
        // No database or a lost connection: the operator still sees what went wrong.
        texto = mensagem;
    }
    Memo1->setPlainText(texto);
    exec();
}

void TF_Erro::inconsistenciaContabil() {
    // Stands outside the try: if recording fails, the exception leaves at once and neither the
    // screen nor the clean-up runs.
    execBlock(kGravaInconsistencia);
    std::exception_ptr falha;
    try {
        auto tela = std::make_unique<TF_ProcessarContabilizacaoInconsistencia>();
        tela->Q_Inconsistencia.close();
        tela->Q_Inconsistencia.open();
        if (!tela->Q_Inconsistencia.isEmpty())
            tela->exec();
    } catch (...) {
        // Only stored here, since showing it would hold up the clean-up until the operator closed
        // the box.
        falha = std::current_exception();
    }
    // Runs whatever happened above (the screen is already released); its own failure propagates.
    execBlock(kZeraInconsistencia);
    if (falha)
        mostrar(exceptionMessage(falha));
}

void TF_Erro::SpeedButton1Click() {
    // Ends the exec() in showTranslated, which lets mostrar go on to the next queued message.
    done(QDialog::Accepted);
}

void TF_Erro::Copiarinformaestcnicas1Click() {
    const QString crlf = QStringLiteral("\r\n");
    QString memo = Memo1->toPlainText();
    // The memo separates lines with a bare line feed, so they are converted to match the CR LF
    // used in the rest of the copied text; the technical message is copied as it came.
    memo.replace(QLatin1Char('\n'), crlf);
    QApplication::clipboard()->setText(QStringLiteral("****** Mensagem Exibida ******") + crlf + memo + crlf +
                                       crlf + QStringLiteral("****** Mensagem Técnica ******") + crlf +
                                       sMensagemTecnica + crlf);
}

} // namespace kapro
