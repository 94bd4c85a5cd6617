#pragma once
// Small RAII helpers over the SQLite C API for the server stand-in's own statements.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace kapro::server {

// Runs a script of statements; throws DatabaseError with SQLite's message.
void execScript(sqlite3* db, const QString& sql);

// Keeps the statements of a connection prepared from one use to the next (the routines run inside a
// box's statements, several times a box), until forgetStatements. Only for a connection whose owner
// calls forgetStatements before closing it: a cached statement keeps the connection from closing.
void cacheStatements(sqlite3* db);
void forgetStatements(sqlite3* db); // finalizes the cached statements

// One prepared statement, finalized on destruction (or reset and kept for the next use of the same
// text, on a connection that caches). Parameters are 1-based, columns 0-based.
class Statement {
public:
    Statement(sqlite3* db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, double value);
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, const QString& value);        // a null QString binds NULL
    Statement& bind(int index, std::optional<double> value); // none binds NULL
    Statement& bindNull(int index);
    Statement& bindBlob(int index, const QByteArray& value);

    bool step(); // true while a row is available; throws on error
    void run();  // steps to the end

    bool isNull(int column) const;
    double real(int column) const;
    std::int64_t integer(int column) const;
    QString text(int column) const;

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

} // namespace kapro::server
