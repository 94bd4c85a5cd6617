#include "Autopilot.h"

#include "db/DatabaseError.h"
#include "db/TQuery.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QWidget>
#include <cstdio>

namespace kapro::host {

namespace {

const QString kIniciar = QStringLiteral("Iniciar");
const QString kParar = QStringLiteral("Parar");

void say(const QString& line) {
    std::printf("autopilot: %s\n", qUtf8Printable(line));
    std::fflush(stdout); // scripts and tests wait for these lines
}

// The production screen: the visible top-level window with the line list and the start button.
QWidget* productionScreen() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->findChild<QComboBox*>() && w->findChild<QPushButton*>())
            return w;
    return nullptr;
}

QPushButton* startButton(QWidget* screen) {
    for (QPushButton* b : screen->findChildren<QPushButton*>())
        if (b->text() == kIniciar || b->text() == kParar)
            return b;
    return nullptr;
}

} // namespace

Autopilot::Autopilot(const AutopilotOptions& options, const QString& databaseName, QObject* parent)
    : QObject(parent), m_options(options), m_databaseName(databaseName) {
    m_timer.setInterval(200);
    connect(&m_timer, &QTimer::timeout, this, &Autopilot::tick);
}

void Autopilot::start() {
    TQuery q(m_databaseName);
    q.setSql(
        QStringLiteral("select nvl(max(id_producao_automatica), 0) id from kapro_pcp.producao_automatica"));
    q.open();
    m_lastIdBefore = static_cast<qint64>(q.fieldByName(QStringLiteral("id")).asFloat());
    m_deadline = QDateTime::currentMSecsSinceEpoch() + m_options.timeoutSeconds * 1000LL;
    m_timer.start();
}

int Autopilot::rowsSinceStart() const {
    TQuery q(m_databaseName);
    q.setSql(QStringLiteral(
        "select count(*) n from kapro_pcp.producao_automatica where id_producao_automatica > :ultimo"));
    q.paramByName(QStringLiteral("ultimo")).setAsFloat(static_cast<double>(m_lastIdBefore));
    q.open();
    return q.fieldByName(QStringLiteral("n")).asInteger();
}

void Autopilot::fail(const QString& why) {
    if (m_failure.isEmpty())
        m_failure = why;
    m_succeeded = false;
    m_step = Step::Stopping;
}

// A message of the module (a peripheral warning, a printing problem): the autopilot acknowledges it
// as an operator would and reports its text. A warning that prevents the run shows up as a start
// that did not happen.
void Autopilot::acknowledgeMessage() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == productionScreen())
        return;
    QStringList texts;
    for (const QLabel* label : modal->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            texts << label->text().simplified();
    say(QStringLiteral("message %1: %2").arg(modal->windowTitle(), texts.join(QLatin1Char(' '))));
    modal->close();
}

void Autopilot::tick() {
    acknowledgeMessage();
    if (m_step == Step::FindScreen || m_step == Step::Starting || m_step == Step::Running) {
        if (QDateTime::currentMSecsSinceEpoch() > m_deadline)
            fail(QStringLiteral("tempo esgotado esperando %1 registros (%2 vistos)")
                     .arg(m_options.rows)
                     .arg(std::max(m_rowsSeen, 0)));
    }
    QWidget* screen = productionScreen();
    switch (m_step) {
    case Step::FindScreen:
        if (screen && pickLineAndStart(screen))
            m_step = Step::Starting;
        break;
    case Step::Starting:
        confirmStart(screen);
        break;
    case Step::Running:
        watchRun(screen);
        break;
    case Step::Stopping:
        stop(screen);
        break;
    case Step::Done:
        break;
    }
}

bool Autopilot::pickLineAndStart(QWidget* screen) {
    auto* lines = screen->findChild<QComboBox*>();
    QPushButton* button = startButton(screen);
    if (!lines || !button)
        return false;
    const int index = lines->findText(m_options.line, Qt::MatchContains);
    if (index < 0) {
        fail(QStringLiteral("linha não encontrada na tela: %1").arg(m_options.line));
        return false;
    }
    if (lines->currentIndex() != index) {
        lines->setCurrentIndex(index);
        emit lines->activated(index); // what a choice in the list sends; the screen follows it
        return false;                 // press start on the next turn
    }
    if (!button->isEnabled() || button->text() != kIniciar)
        return false; // not ready yet: try again on the next turn
    // Pressed from the event loop, not from this tick: a warning the start shows runs a nested
    // loop, and this timer does not fire again until its tick has returned.
    m_startPressed = false;
    QTimer::singleShot(0, button, [this, button] {
        button->click();
        m_startPressed = true;
    });
    return true;
}

// The start builds the reading thread and opens its peripherals; when that is abandoned (after a
// warning) the screen stays stopped.
void Autopilot::confirmStart(QWidget* screen) {
    if (!m_startPressed)
        return; // the start is still running (or showing a warning)
    QPushButton* button = screen ? startButton(screen) : nullptr;
    if (button && button->text() == kParar) {
        m_step = Step::Running;
        say(QStringLiteral("started %1").arg(m_options.line));
    } else {
        fail(QStringLiteral("a produção não iniciou"));
    }
}

void Autopilot::watchRun(QWidget* screen) {
    if (!screen) {
        fail(QStringLiteral("a tela de produção fechou"));
        return;
    }
    // While the database is away the count stays where it was; the run waits for the database too.
    int rows = m_rowsSeen;
    try {
        rows = rowsSinceStart();
    } catch (const DatabaseError&) {
        return;
    }
    if (rows != m_rowsSeen) {
        m_rowsSeen = rows;
        say(QStringLiteral("rows %1").arg(rows));
    }
    if (rows >= m_options.rows) {
        m_succeeded = true;
        m_step = Step::Stopping;
        return;
    }
    // The run ended by itself (an unexpected error without automatic restart).
    if (QPushButton* b = startButton(screen); b && b->text() == kIniciar)
        fail(QStringLiteral("a produção parou sozinha"));
}

// Stop (the pass in progress completes), then close: the screen waits for its reading threads.
void Autopilot::stop(QWidget* screen) {
    if (!screen) {
        m_step = Step::Done;
        m_timer.stop();
        say(m_succeeded ? QStringLiteral("done") : QStringLiteral("failed: %1").arg(m_failure));
        return;
    }
    if (QPushButton* b = startButton(screen); b && b->text() == kParar) {
        b->click();
        return;
    }
    if (!m_closing) { // once: closing waits for the threads in a nested loop where this timer ticks
        m_closing = true;
        screen->close();
    }
}

} // namespace kapro::host
