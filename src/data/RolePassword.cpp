/*
 * Returns the first non-empty password among three candidates, so a variable or key that is set
 * but blank counts as missing and the search goes on.
 */
#include "data/RolePassword.h"

#include "db/Connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

namespace kapro {

QString rolePasswordFile() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("kapro.ini"));
}

namespace {

QString fromSettingsFile(const QString& path) {
    return QSettings(path, QSettings::IniFormat).value(QStringLiteral("Database/RolePassword")).toString();
}

} // namespace

std::optional<QString> rolePassword(const QString& databasePath) {
    // The list is built before the loop starts, so both settings files are read even when the
    // variable wins.
    for (const QString& password :
         {qEnvironmentVariable("KAPRO_ROLE_PASSWORD"), fromSettingsFile(rolePasswordFile()),
          databasePath.isEmpty() || isServerDatabase(databasePath)
              ? QString()
              : fromSettingsFile(databasePath + QStringLiteral(".kapro.ini"))})
        if (!password.isEmpty())
            return password;
    return std::nullopt;
}

} // namespace kapro
