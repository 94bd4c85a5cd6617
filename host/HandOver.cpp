#include "HandOver.h"

#include "db/TQuery.h"

#include <algorithm>

namespace kapro::host {

QList<QPair<QString, QString>> handOverParams(const HostOptions& options, const QString& userName) {
    QList<QPair<QString, QString>> params{{QStringLiteral("USER NAME"), userName},
                                          {QStringLiteral("LANGUAGE"), QString::number(options.language)},
                                          {QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1")}};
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

} // namespace kapro::host
