#include "Commands.h"
#include "Output.h"

#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/PgConnection.h"
#include "server/Server.h"

#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSettings>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <stdexcept>

namespace kapro::tool {

namespace {

const QString kRole = QStringLiteral("KAPRO_USER");
const QString kSettingsKey = QStringLiteral("Database/RolePassword");

// A database that cannot be opened as the station's exits with 3, as the host does.
int failWith(const std::exception& e) {
    const int status = fail(QString::fromUtf8(e.what()));
    return dynamic_cast<const OpenError*>(&e) ? 3 : status;
}

// The role password: KAPRO_ROLE_PASSWORD, else the given settings file, else a new random one
// (`generated` set). The value is never printed.
QString givenRolePassword(const QString& file, bool* generated) {
    *generated = false;
    const QString fromEnvironment =
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("KAPRO_ROLE_PASSWORD"));
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    if (!file.isEmpty()) {
        if (!QFileInfo(file).isReadable())
            throw std::runtime_error(QStringLiteral("arquivo de senha ilegível: %1").arg(file).toStdString());
        const QString fromFile = QSettings(file, QSettings::IniFormat).value(kSettingsKey).toString();
        if (fromFile.isEmpty())
            throw std::runtime_error(QStringLiteral("%1 não tem a chave RolePassword na seção [Database]")
                                         .arg(file)
                                         .toStdString());
        return fromFile;
    }
    *generated = true;
    return server::generateRolePassword();
}

// Refuses, before anything is written, a password the module would refuse to state in SET ROLE.
QString rolePassword(const QString& file, bool* generated) {
    const QString password = givenRolePassword(file, generated);
    if (!server::isValidRolePassword(password))
        throw std::runtime_error(
            QStringLiteral("senha do role %1 recusada: o módulo a usa sem aspas em SET ROLE, então ela deve "
                           "começar por uma letra e ter só letras, dígitos, _, $ ou # (até 30 caracteres)")
                .arg(kRole)
                .toStdString());
    return password;
}

// Writes a generated password beside the database file (for a server's database: in the current
// folder, named after the database), readable by its owner only, in the form of the station's
// settings file (kapro.ini), and returns the file's path.
QString writePasswordFile(const QString& database, const QString& password) {
    QString path = database + QStringLiteral(".kapro.ini");
    if (isServerDatabase(database)) {
        const QString shown = db::describeServer(database);
        const QString name = shown.section(u'?', 0, 0).section(u'/', -1); // the socket folder may follow
        path = QFileInfo(name + QStringLiteral(".kapro.ini")).absoluteFilePath();
    }
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw std::runtime_error(QStringLiteral("não foi possível gravar %1").arg(path).toStdString());
    file.write(QStringLiteral("[Database]\nRolePassword=%1\n").arg(password).toUtf8());
    return path;
}

void removeDatabaseFiles(const QString& path) {
    for (const QString& suffix :
         {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(path + suffix);
}

// init on a server: the schema, the role password and the demo in one transaction of that database.
int initOnServer(const InitOptions& options) {
    try {
        bool generated = false;
        const QString password = rolePassword(options.rolePasswordFile, &generated);
        initServerDatabase(options.path, options.force, [&](DbHandle handle) {
            server::setRolePassword(handle, kRole, password);
            if (options.demo)
                server::loadDemoPlant(handle);
        });
        printLine(QStringLiteral("Banco de dados criado: %1").arg(db::describeServer(options.path)));
        if (options.demo)
            printLine(QStringLiteral("Planta de demonstração carregada para a estação %1")
                          .arg(server::stationName()));
        if (generated)
            printLine(QStringLiteral("Senha do role %1 gravada em %2")
                          .arg(kRole, writePasswordFile(options.path, password)));
        return 0;
    } catch (const std::exception& e) {
        return failWith(e);
    }
}

} // namespace

int runInit(const InitOptions& options) {
    if (isServerDatabase(options.path))
        return initOnServer(options);
    const QString target = QFileInfo(options.path).absoluteFilePath();
    if (QFileInfo::exists(target) && !options.force)
        return fail(QStringLiteral("%1 já existe (use --force para substituir)").arg(target));
    const QString building = target + QStringLiteral(".novo");
    try {
        bool generated = false;
        const QString password = rolePassword(options.rolePasswordFile, &generated);
        removeDatabaseFiles(building);
        const DbHandle handle = createDatabase(building);
        try {
            server::setRolePassword(handle, kRole, password);
            if (options.demo)
                server::loadDemoPlant(handle);
        } catch (...) {
            closeConnection(handle);
            throw;
        }
        closeConnection(handle);
        // Only a complete database replaces the old one; stale journals of the old file go first.
        removeDatabaseFiles(target);
        std::filesystem::rename(building.toStdString(), target.toStdString());
        printLine(QStringLiteral("Banco de dados criado: %1").arg(target));
        if (options.demo)
            printLine(QStringLiteral("Planta de demonstração carregada para a estação %1")
                          .arg(server::stationName()));
        if (generated)
            printLine(QStringLiteral("Senha do role %1 gravada em %2")
                          .arg(kRole, writePasswordFile(target, password)));
        return 0;
    } catch (const std::exception& e) {
        removeDatabaseFiles(building);
        return failWith(e);
    }
}

int runUpgrade(const QString& path) {
    try {
        const int previous = upgradeDatabase(path);
        const QString shown = isServerDatabase(path) ? db::describeServer(path) : path;
        if (previous == server::schemaVersion())
            printLine(QStringLiteral("Banco de dados já está na versão %1 do esquema: %2")
                          .arg(previous)
                          .arg(shown));
        else
            printLine(QStringLiteral("Esquema atualizado da versão %1 para a %2: %3")
                          .arg(previous)
                          .arg(server::schemaVersion())
                          .arg(shown));
        return 0;
    } catch (const std::exception& e) {
        return failWith(e);
    }
}

int runRolePassword(const QString& path, const QString& rolePasswordFile) {
    try {
        bool generated = false;
        const QString password = rolePassword(rolePasswordFile, &generated);
        const DbHandle handle = openConnection(path);
        try {
            server::setRolePassword(handle, kRole, password);
        } catch (...) {
            closeConnection(handle);
            throw;
        }
        closeConnection(handle);
        printLine(QStringLiteral("Senha do role %1 alterada").arg(kRole));
        if (generated)
            printLine(QStringLiteral("Nova senha gravada em %1")
                          .arg(writePasswordFile(
                              isServerDatabase(path) ? path : QFileInfo(path).absoluteFilePath(), password)));
        return 0;
    } catch (const std::exception& e) {
        return failWith(e);
    }
}

} // namespace kapro::tool
