#pragma once
// Command line of kapro-host.
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace kapro::host {

// Operator autopilot (demos, end-to-end runs): see Autopilot.h.
struct AutopilotOptions {
    QString line;             // text of the line in the screen's line list (part of it is enough)
    int rows = 0;             // production-log rows to wait for
    int timeoutSeconds = 120; // the whole run, from the first look for the screen
};

struct HostOptions {
    bool help = false;    // --help / -h: print the usage and do nothing else
    bool version = false; // --version: print the version and the module's SHA-256 and do nothing else
    QString databasePath;
    bool modal = true;
    int language = 1;
    std::optional<int> company;                // --company N; none: the database's only or first company
    QList<QPair<QString, QString>> params;     // --param NAME=VALUE, in order
    std::optional<int> closeAfterSeconds;      // closes the screen by itself (demos, offscreen runs)
    std::optional<AutopilotOptions> autopilot; // --autopilot-line / --autopilot-rows (either mode)
};

// Parses the arguments after the program name; throws std::invalid_argument with the reason. Needs
// no application object, so it runs before any window system is reached.
HostOptions parseOptions(const QStringList& arguments);
QString usage();

} // namespace kapro::host
