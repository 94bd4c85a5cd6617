// kapro-db: the administrator's tool on the module's database layer. PATH is a database file or a
// PostgreSQL connection string (postgresql://user@host:port/dbname; the password comes from libpq's
// password file or environment, never the command line). Exit status 3: a database that cannot be
// opened as the station's (missing, unreachable, login refused, no schema, no orafce).
//   kapro-db init PATH [--demo] [--force] [--role-password-file FILE]
//   kapro-db role-password PATH [--role-password-file FILE]
//   kapro-db upgrade PATH
//   kapro-db sql PATH [STATEMENT]
//   kapro-db station keys | list PATH | show|set|test PATH STATION [options] [KEY=VALUE...]
#include "Commands.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

namespace {

int usage() {
    std::fputs("uso: kapro-db init CAMINHO [--demo] [--force] [--role-password-file ARQUIVO]\n"
               "     kapro-db role-password CAMINHO [--role-password-file ARQUIVO]\n"
               "     kapro-db upgrade CAMINHO          (esquema de um banco da estação de versão anterior)\n"
               "     kapro-db sql CAMINHO [COMANDO]   (sem COMANDO: um comando por linha da entrada)\n"
               "     kapro-db station keys             (as chaves e as colunas que gravam)\n"
               "     kapro-db station list CAMINHO [--company N]\n"
               "     kapro-db station show CAMINHO ESTACAO [--company N] [--item ID]\n"
               "     kapro-db station set CAMINHO ESTACAO [--company N] [--item ID|new] CHAVE=VALOR...\n"
               "     kapro-db station test CAMINHO ESTACAO [--company N] [--item ID] [--seconds S]\n"
               "CAMINHO :memory: é um banco novo em memória; postgresql://usuario@servidor:porta/banco é um\n"
               "banco num servidor PostgreSQL (senha pelo arquivo de senhas ou ambiente da libpq).\n",
               stderr);
    return 2;
}

int station(QStringList args) {
    if (args.size() == 1 && args.first() == u"keys")
        return kapro::tool::runStationKeys();
    if (args.size() < 2)
        return usage();
    const QString command = args.takeFirst();
    kapro::tool::StationOptions options;
    options.path = args.takeFirst();
    if (command != u"list") {
        if (args.isEmpty())
            return usage();
        options.station = args.takeFirst().toUpper();
    }
    while (!args.isEmpty()) {
        const QString option = args.takeFirst();
        bool ok = true;
        if (option == u"--company" && !args.isEmpty())
            options.company = args.takeFirst().toInt(&ok);
        else if (option == u"--item" && !args.isEmpty() && command != u"list")
            options.item = args.takeFirst();
        else if (option == u"--seconds" && !args.isEmpty() && command == u"test")
            options.seconds = args.takeFirst().toInt(&ok);
        else if (command == u"set" && !option.startsWith(u"--"))
            options.assignments << option;
        else
            return usage();
        if (!ok || options.seconds <= 0)
            return usage();
    }
    if (command == u"list")
        return kapro::tool::runStationList(options);
    if (command == u"show")
        return kapro::tool::runStationShow(options);
    if (command == u"set")
        return kapro::tool::runStationSet(options);
    if (command == u"test")
        return kapro::tool::runStationTest(options);
    return usage();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && args.first() == u"station")
        return station(args.mid(1));
    if (args.size() < 2)
        return usage();
    const QString command = args.takeFirst();
    const QString path = args.takeFirst();

    if (command == u"sql") {
        if (args.size() > 1)
            return usage();
        return kapro::tool::runSql(path,
                                   args.isEmpty() ? std::nullopt : std::optional<QString>(args.first()));
    }

    if (command == u"upgrade")
        return args.isEmpty() ? kapro::tool::runUpgrade(path) : usage();

    kapro::tool::InitOptions options;
    options.path = path;
    while (!args.isEmpty()) {
        const QString option = args.takeFirst();
        if (option == u"--demo" && command == u"init")
            options.demo = true;
        else if (option == u"--force" && command == u"init")
            options.force = true;
        else if (option == u"--role-password-file" && !args.isEmpty())
            options.rolePasswordFile = args.takeFirst();
        else
            return usage();
    }
    if (command == u"init")
        return kapro::tool::runInit(options);
    if (command == u"role-password")
        return kapro::tool::runRolePassword(path, options.rolePasswordFile);
    return usage();
}
