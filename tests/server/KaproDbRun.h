/*
 * Runs kapro-db to its end with the given arguments and standard input, and hands back its exit
 * status and both outputs as text.
 */
#pragma once
// kapro-db run as a child program, as an administrator runs it.
#include <QProcess>
#include <QString>
#include <QStringList>

struct ToolRun {
    int status = -1;
    QString out;
    QString err;
};

inline ToolRun kaproDb(const QStringList& args, const QByteArray& input = {},
                       const QString& rolePassword = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A password inherited from the caller's environment would reach the tool unasked, so only
    // rolePassword can set it.
    env.remove(QStringLiteral("KAPRO_ROLE_PASSWORD"));
    if (!rolePassword.isEmpty())
        env.insert(QStringLiteral("KAPRO_ROLE_PASSWORD"), rolePassword);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KAPRO_BIN_DIR "/kapro-db"), args);
    p.write(input);
    // Closing the channel gives the tool its end of input.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    // A crash yields -1, never mistaken for an exit code the tests expect.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}
