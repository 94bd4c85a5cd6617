#pragma once
// A statement component: Oracle SQL text with named parameters (":name"); a name used several times
// takes one value. Open() fetches all rows into the query, so no cursor stays open across threads.
#include "platform/Variant.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace kapro {

class TDatabase;
namespace db {
class Connection;
struct ResultSet;
} // namespace db

enum class FieldKind { Integer, Float, DateTime, Text, Memo };

class TField {
public:
    const QString& fieldName() const { return m_name; }
    FieldKind dataType() const { return m_kind; }
    const Variant& value() const { return *m_value; } // a BLOB is an 8-bit String: toLatin1() gives its bytes
    bool isNull() const { return m_value->isEmptyOrNull(); }
    QString asString() const; // Null gives ""
    double asFloat() const;   // Null gives 0
    int asInteger() const;    // Null gives 0
    std::int64_t asLargeInt() const;
    double asDateTime() const; // days since 30 Dec 1899

private:
    friend class TQuery;
    QString m_name;
    FieldKind m_kind = FieldKind::Text;
    const Variant* m_value = nullptr;
};

class TParam {
public:
    const QString& name() const { return m_name; }
    void setAsString(const QString& v); // "" is bound as NULL, as Oracle does
    void setAsInteger(std::int64_t v);
    void setAsFloat(double v);
    void setAsDateTime(double days);
    void setNull();
    void setValue(const Variant& v);
    const Variant& value() const { return m_value; }

private:
    friend class TQuery;
    QString m_name;
    QString m_key; // the name in upper case, as the connection takes it
    Variant m_value;
};

class TQuery {
public:
    explicit TQuery(const QString& databaseName = QStringLiteral("Data_Base"));
    ~TQuery();
    TQuery(const TQuery&) = delete;
    TQuery& operator=(const TQuery&) = delete;

    QString databaseName() const { return m_databaseName; }
    void setDatabaseName(const QString& name);

    // The SQL text; changing it closes the query and resets the parameter list.
    void setSql(const QString& text);
    void addSql(const QString& line); // appends one line
    QString sql() const;

    TParam& paramByName(const QString& name); // throws DatabaseError for a name not in the text
    int paramCount() const;

    void open(); // runs a query and fetches its rows; throws DatabaseError
    // Opens queries of one database as open() would, one after the other, where a server may take them
    // in one round trip: queries that read, none of which needs another's result. A query that fails
    // is left closed with those after it, without a word: open it alone (openIfClosed) where its
    // failure belongs. The failure of anything else (a statement that went with them, the connection)
    // is raised.
    static void openTogether(const std::vector<TQuery*>& queries);
    void openIfClosed(); // opens the query unless it is open
    void execSql();      // runs a statement or a BEGIN ... END; block
    // A statement whose result is not read (a row lock): on a server, inside a transaction, it goes
    // with the connection's next statement, which raises its failure.
    void execSqlWithNext();
    void close();
    bool active() const { return m_active; }
    int rowsAffected() const { return m_rowsAffected; }

    void first();
    void next();
    bool eof() const;
    bool isEmpty() const { return m_rows.empty(); }
    int recordCount() const { return static_cast<int>(m_rows.size()); }
    int recNo() const { return m_row; } // 0-based

    const TField& fieldByName(const QString& name) const; // case-insensitive; throws for an unknown field
    const TField* findField(const QString& name) const;   // nullptr when unknown
    int fieldCount() const { return static_cast<int>(m_fields.size()); }
    const TField& field(int index) const;

private:
    void bindFieldsToRow();
    void take(db::ResultSet&& result); // the result of a statement run: fields and rows, opened
    void syncParams() const;
    std::shared_ptr<db::Connection> connect();
    QHash<QString, Variant> paramValues() const;

    QString m_databaseName;
    TDatabase* m_attachedTo = nullptr; // the component whose close() closes this query
    QStringList m_sql;
    mutable QString m_text; // m_sql joined; null: to be joined again
    // The field names of the last result and the database's names they came from: a statement run
    // again reports the same names, which keep their field names.
    QStringList m_reportedNames;
    QStringList m_reportedQuoted;
    QStringList m_fieldNames;
    // Follow the text when next used (syncParams); a parameter object lives while its name stays.
    mutable std::vector<std::unique_ptr<TParam>> m_params;
    mutable bool m_paramsStale = false;
    std::vector<TField> m_fields;
    std::vector<std::vector<Variant>> m_rows;
    int m_row = 0;
    bool m_active = false;
    int m_rowsAffected = 0;
};

} // namespace kapro
