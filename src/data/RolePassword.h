#pragma once
// The password of the database role KAPRO_USER, which the module states when it opens a connection
// by itself. It is a setting of the installation, never part of the program, and it is never logged
// or shown. Looked up in this order:
//   1. the environment variable KAPRO_ROLE_PASSWORD;
//   2. the key RolePassword of section [Database] in "kapro.ini" in the host executable's folder
//      (readable by the station's user only);
//   3. the same key in "<database file>.kapro.ini", the file `kapro-db init` writes beside a new
//      database file when it generated the password (not for a database on a server).
#include <QString>
#include <optional>

namespace kapro {

std::optional<QString> rolePassword(const QString& databasePath);
// The settings file of step 2 (exposed for the installer and the messages).
QString rolePasswordFile();

} // namespace kapro
