// kapro-db: the administrator's tool on the module's database layer.
//   kapro-db init PATH [--demo] [--force] [--role-password-file FILE]
//   kapro-db role-password PATH [--role-password-file FILE]
//   kapro-db upgrade PATH
//   kapro-db sql PATH [STATEMENT]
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
               "CAMINHO :memory: é um banco novo em memória.\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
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
