#include "Commands.h"
#include "Output.h"

#include "data/DatabaseRoutines.h"
#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/PgConnection.h"
#include "db/TDatabase.h"
#include "db/TQuery.h"
#include "server/Server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSettings>
#include <QStandardPaths>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace kapro::tool {

namespace {

const QString kRole = QStringLiteral("KAPRO_USER");
const QString kSettingsKey = QStringLiteral("Database/RolePassword");

// A database that cannot be opened as the station's exits with 3, as the host does.
int failWith(const std::exception& e) {
    const int status = fail(QString::fromUtf8(e.what()));
    return dynamic_cast<const OpenError*>(&e) ? 3 : status;
}

bool inputIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stdin));
#else
    return isatty(STDIN_FILENO);
#endif
}

// The role password given: KAPRO_ROLE_PASSWORD, else the given settings file; none when neither is.
// The value is never printed.
std::optional<QString> givenRolePassword(const QString& file) {
    const QString fromEnvironment =
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("KAPRO_ROLE_PASSWORD"));
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    if (file.isEmpty())
        return std::nullopt;
    if (!QFileInfo(file).isReadable())
        throw std::runtime_error(QStringLiteral("arquivo de senha ilegível: %1").arg(file).toStdString());
    const QString fromFile = QSettings(file, QSettings::IniFormat).value(kSettingsKey).toString();
    if (fromFile.isEmpty())
        throw std::runtime_error(
            QStringLiteral("%1 não tem a chave RolePassword na seção [Database]").arg(file).toStdString());
    return fromFile;
}

// The given password, else a new random one (`generated` set); refused, before anything is written,
// when the module could not state it in SET ROLE.
QString rolePassword(const QString& file, bool* generated) {
    const std::optional<QString> given = givenRolePassword(file);
    *generated = !given;
    const QString password = given ? *given : server::generateRolePassword();
    if (!server::isValidRolePassword(password))
        throw std::runtime_error(
            QStringLiteral("senha do role %1 recusada: o módulo a usa sem aspas em SET ROLE, então ela deve "
                           "começar por uma letra e ter só letras, dígitos, _, $ ou # (até 30 caracteres)")
                .arg(kRole)
                .toStdString());
    return password;
}

// The role's secret as the database keeps it, when it opens as a station's database of this version
// and has one: what `init --force` carries over to the new schema, so the stations keep connecting.
std::optional<server::RoleSecret> keptRoleSecret(const QString& path) {
    if (!isServerDatabase(path) && !QFileInfo(path).isFile())
        return std::nullopt;
    DbHandle handle = 0;
    try {
        handle = openConnection(path);
    } catch (const std::exception&) {
        return std::nullopt; // another version, another program's file, no schema: nothing to keep
    }
    std::optional<server::RoleSecret> secret;
    {
        TDatabase database(QStringLiteral("Init_Base"));
        database.adoptHandle(handle);
        TQuery q(database.databaseName());
        q.setSql(QStringLiteral("SELECT SALT, ITERACOES, HASH FROM KAPRO.SENHA_ROLE WHERE ROLE = :ROLE"));
        q.paramByName(QStringLiteral("ROLE")).setAsString(kRole);
        q.open();
        if (!q.isEmpty())
            secret = server::RoleSecret{q.fieldByName(QStringLiteral("SALT")).asString(),
                                        q.fieldByName(QStringLiteral("ITERACOES")).asInteger(),
                                        q.fieldByName(QStringLiteral("HASH")).asString()};
        q.close();
        database.releaseHandle();
    }
    closeConnection(handle);
    return secret;
}

// What init writes as the role's password: the one given, else (on --force, unless a new one is
// asked for) the one the database had, else a new one.
struct RoleSource {
    QString password;                       // given or generated; empty when kept
    std::optional<server::RoleSecret> kept; // the old database's
    bool generated = false;

    void write(DbHandle handle) const {
        if (kept)
            server::setRoleSecret(handle, kRole, *kept);
        else
            server::setRolePassword(handle, kRole, password);
    }
};

RoleSource roleSource(const InitOptions& options, const QString& existing) {
    RoleSource source;
    if (options.force && !options.newRolePassword && !givenRolePassword(options.rolePasswordFile))
        source.kept = keptRoleSecret(existing);
    if (!source.kept)
        source.password = rolePassword(options.rolePasswordFile, &source.generated);
    return source;
}

// Where a generated password goes: the given file; else beside the database file; else, for a
// server's database, the station's configuration folder (~/.config/kapro), never the current folder.
QString passwordFilePath(const QString& database, const QString& given) {
    if (!given.isEmpty())
        return QFileInfo(given).absoluteFilePath();
    if (!isServerDatabase(database))
        return database + QStringLiteral(".kapro.ini");
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/kapro");
    if (!QDir().mkpath(folder))
        throw std::runtime_error(
            QStringLiteral("não foi possível criar a pasta %1").arg(folder).toStdString());
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder + u'/' + db::serverDatabaseName(database) + QStringLiteral(".kapro.ini");
}

// Writes a generated password, readable by its owner only, in the form of the station's settings
// file (kapro.ini), and returns the file's path.
QString writePasswordFile(const QString& database, const QString& given, const QString& password) {
    const QString path = passwordFilePath(database, given);
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw std::runtime_error(QStringLiteral("não foi possível gravar %1").arg(path).toStdString());
    file.write(QStringLiteral("[Database]\nRolePassword=%1\n").arg(password).toUtf8());
    return path;
}

void reportRolePassword(const RoleSource& source, const InitOptions& options, const QString& database) {
    if (source.kept)
        printLine(QStringLiteral("Senha do role %1 mantida (a do banco substituído)").arg(kRole));
    else if (source.generated)
        printLine(QStringLiteral("Senha do role %1 gravada em %2")
                      .arg(kRole, writePasswordFile(database, options.rolePasswordOut, source.password)));
}

// Replacing a server's database takes every station's rows with it: the administrator types the
// database's name, or names it in --yes-i-mean-NAME where there is no terminal to type in.
bool confirmed(const InitOptions& options) {
    const QString name = db::serverDatabaseName(options.path);
    if (options.confirmation == name)
        return true;
    if (!options.confirmation.isEmpty()) {
        fail(QStringLiteral("--yes-i-mean-%1 não confirma o banco %2; nada foi feito")
                 .arg(options.confirmation, name));
        return false;
    }
    if (!inputIsTerminal()) {
        fail(QStringLiteral("init --force apaga os esquemas KAPRO do banco %1 no servidor (produção, lotes, "
                            "estações); sem terminal, confirme com --yes-i-mean-%2; nada foi feito")
                 .arg(db::describeServer(options.path), name));
        return false;
    }
    std::fputs(QStringLiteral("init --force apaga os esquemas KAPRO do banco %1 no servidor, com a produção, "
                              "os lotes e as estações de todas as linhas.\nDigite o nome do banco (%2) para "
                              "confirmar: ")
                   .arg(db::describeServer(options.path), name)
                   .toUtf8()
                   .constData(),
               stderr);
    std::string line;
    std::getline(std::cin, line);
    if (QString::fromStdString(line).trimmed() == name)
        return true;
    fail(QStringLiteral("o nome digitado não é %1; nada foi feito").arg(name));
    return false;
}

void removeDatabaseFiles(const QString& path) {
    for (const QString& suffix :
         {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(path + suffix);
}

// init on a server: the schema, the role password and the demo in one transaction of that database.
int initOnServer(const InitOptions& options) {
    try {
        if (options.force && !confirmed(options))
            return 1;
        const RoleSource role = roleSource(options, options.path);
        initServerDatabase(options.path, options.force, [&](DbHandle handle) {
            role.write(handle);
            if (options.demo)
                server::loadDemoPlant(handle);
        });
        printLine(QStringLiteral("Banco de dados criado: %1").arg(db::describeServer(options.path)));
        if (options.demo)
            printLine(QStringLiteral("Planta de demonstração carregada para a estação %1")
                          .arg(server::stationName()));
        reportRolePassword(role, options, options.path);
        createStationKey(options.path, NomeEstacao());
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
        const RoleSource role = roleSource(options, target);
        removeDatabaseFiles(building);
        const DbHandle handle = createDatabase(building);
        try {
            role.write(handle);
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
        reportRolePassword(role, options, target);
        createStationKey(target, NomeEstacao());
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

int runRolePassword(const QString& path, const QString& rolePasswordFile, const QString& rolePasswordOut) {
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
            printLine(
                QStringLiteral("Nova senha gravada em %1")
                    .arg(writePasswordFile(isServerDatabase(path) ? path : QFileInfo(path).absoluteFilePath(),
                                           rolePasswordOut, password)));
        return 0;
    } catch (const std::exception& e) {
        return failWith(e);
    }
}

} // namespace kapro::tool
