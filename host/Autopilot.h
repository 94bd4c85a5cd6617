#pragma once
// Operator autopilot of kapro-host (demos and end-to-end runs without anybody at the screen): on the
// production screen the module shows, it picks a line, presses start, waits until the run has
// written a number of production-log rows, presses stop and closes the screen. It works only
// through the screen's widgets, as an operator would, and reports its steps on standard output
// ("autopilot: started", "autopilot: rows N", "autopilot: message ...", "autopilot: done" or
// "autopilot: failed ...").
//
// UI thread only: a timer polls the screen and counts rows on the host's own connection.
#include "HostOptions.h"

#include <QObject>
#include <QString>
#include <QTimer>

class QWidget;

namespace kapro::host {

class Autopilot : public QObject {
public:
    // databaseName: the host's connection, used to count the production-log rows.
    Autopilot(const AutopilotOptions& options, const QString& databaseName, QObject* parent = nullptr);
    void start();
    bool succeeded() const { return m_succeeded; }
    QString failure() const {
        return m_failure.isEmpty() ? QStringLiteral("a tela fechou antes do fim da corrida") : m_failure;
    }

private:
    enum class Step { FindScreen, Starting, Running, Stopping, Done };
    void tick();
    void acknowledgeMessage();
    bool pickLineAndStart(QWidget* screen);
    void confirmStart(QWidget* screen);
    void watchRun(QWidget* screen);
    void stop(QWidget* screen);
    int rowsSinceStart() const;
    void fail(const QString& why);

    AutopilotOptions m_options;
    QString m_databaseName;
    QTimer m_timer;
    Step m_step = Step::FindScreen;
    qint64 m_lastIdBefore = 0;
    qint64 m_deadline = 0;
    int m_rowsSeen = -1;
    bool m_succeeded = false;
    bool m_startPressed = false;
    bool m_closing = false;
    QString m_failure;
};

} // namespace kapro::host
