/*
 * Runs the given statement or, without one, each non-blank line of standard input, all on one
 * connection. Queries print a header and their rows; other statements print nothing. The first
 * error ends the run and sets the exit status.
 */
#include "Commands.h"
#include "Output.h"

#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/TDatabase.h"
#include "db/TQuery.h"

#include <QRegularExpression>
#include <cstdio>
#include <iostream>
#include <string>

namespace kapro::tool {

namespace {

// A statement that returns rows: its first word, after comments, is SELECT or WITH.
bool isQuery(const QString& statement) {
    static const QRegularExpression firstWord(QStringLiteral(R"(^(?:\s|--[^\n]*\n|/\*.*?\*/)*(\w+))"),
                                              QRegularExpression::DotMatchesEverythingOption);
    const QString word = firstWord.match(statement).captured(1).toLower();
    return word == u"select" || word == u"with";
}

void run(const QString& statement) {
    TQuery query;
    query.setSql(statement);
    if (!isQuery(statement)) {
        query.execSql();
        return;
    }
    query.open();
    printLine(headerLine(query));
    for (query.first(); !query.eof(); query.next())
        printLine(rowLine(query));
}

} // namespace

int runSql(const QString& path, const std::optional<QString>& statement) {
    DbHandle handle = 0;
    TDatabase database(QStringLiteral("Data_Base"));
    int status = 0;
    try {
        handle = openConnection(path);
        database.adoptHandle(handle);
        if (statement) {
            run(*statement);
        } else {
            // A statement cannot span lines here, since each line is run by itself.
            for (std::string line; std::getline(std::cin, line);) {
                const QString text = QString::fromStdString(line).trimmed();
                if (!text.isEmpty())
                    run(text);
            }
        }
    } catch (const std::exception& e) {
        printLine(QString::fromUtf8(e.what()), stderr);
        status = dynamic_cast<const OpenError*>(&e) ? 3 : 1; // as the host exits on a database it cannot open
    }
    std::fflush(stdout);
    // The handle is still 0 when opening failed, so there is nothing to release or close.
    if (handle) {
        database.releaseHandle();
        closeConnection(handle);
    }
    return status;
}

} // namespace kapro::tool
