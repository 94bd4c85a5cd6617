/*
 * Prepares what the module receives through the database session: the parameter list, the rows
 * that carry it and the session's current company. handOverParams builds the ordered list in
 * memory and writeHandOver stores such a list row by row, so a parameter's place in it becomes its
 * n_value. sessionCompany only reads, to settle which company code applies, while
 * setSessionCompany registers the call that selects one.
 */
#include "HandOver.h"

#include "db/DatabaseError.h"
#include "db/TDatabase.h"
#include "db/TQuery.h"

#include <algorithm>
#include <stdexcept>

namespace kapro::host {

QList<QPair<QString, QString>> handOverParams(const HostOptions& options, const QString& userName,
                                              int company) {
    QList<QPair<QString, QString>> params{{QStringLiteral("USER NAME"), userName},
                                          {QStringLiteral("LANGUAGE"), QString::number(options.language)},
                                          {QStringLiteral("DEFAULT COMPANY"), QString::number(company)}};
    // Names match whatever their case, also against params appended earlier in this loop: x=1
    // followed by X=2 leaves one entry, x with value 2.
    for (const auto& param : options.params) {
        auto same = std::find_if(params.begin(), params.end(), [&](const auto& p) {
            return p.first.compare(param.first, Qt::CaseInsensitive) == 0;
        });
        if (same != params.end())
            same->second = param.second;
        else
            params.append(param);
    }
    return params;
}

void writeHandOver(const QString& databaseName, const QList<QPair<QString, QString>>& params) {
    TQuery q(databaseName);
    // Only % is a wildcard in this pattern; the asterisks match themselves, so rows without the
    // marker stay.
    q.setSql(QStringLiteral("delete kapro.kapro_session where name like '*BDE*%'"));
    q.execSql();
    q.setSql(QStringLiteral(
        "insert into kapro.kapro_session (name, c_value, n_value) values (:name, :c_value, :n_value)"));
    int order = 1;
    for (const auto& [name, value] : params) {
        q.paramByName(QStringLiteral("name")).setAsString(QStringLiteral("*BDE*") + name);
        q.paramByName(QStringLiteral("c_value")).setAsString(value);
        q.paramByName(QStringLiteral("n_value")).setAsInteger(order++);
        q.execSql();
    }
}

int sessionCompany(const QString& databaseName, std::optional<int> requested) {
    TQuery q(databaseName);
    if (requested) {
        q.setSql(QStringLiteral("select count(*) n from kapro_fis.empresa where codigo_empresa = :empresa"));
        q.paramByName(QStringLiteral("empresa")).setAsInteger(*requested);
        q.open();
        // count(*) returns a row even when no company matches, hence the test for 0.
        if (q.fieldByName(QStringLiteral("N")).asInteger() == 0)
            throw std::invalid_argument(
                QStringLiteral("empresa %1 não existe no banco de dados").arg(*requested).toStdString());
        return *requested;
    }
    q.setSql(QStringLiteral("select nvl(min(codigo_empresa), 0) empresa from kapro_fis.empresa"));
    q.open();
    return q.fieldByName(QStringLiteral("EMPRESA")).asInteger();
}

void setSessionCompany(const QString& databaseName, int company) {
    const TDatabase* database = TDatabase::find(databaseName);
    if (!database)
        throw DatabaseError(QStringLiteral("Banco de dados não registrado: %1").arg(databaseName));
    // The step can run again after this function has returned, so it holds copies of both values
    // and makes a new query each time.
    addSessionStep(database->handle(), [databaseName, company] {
        TQuery q(databaseName);
        q.setSql(QStringLiteral("BEGIN KAPRO.PKG_KAPRO.SET_EMPRESA(:empresa); END;"));
        q.paramByName(QStringLiteral("empresa")).setAsFloat(company);
        q.execSql();
    });
}

} // namespace kapro::host
