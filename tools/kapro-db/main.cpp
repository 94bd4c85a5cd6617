// kapro-db: the administrator's tool on the module's database layer. PATH is a database file or a
// PostgreSQL connection string (postgresql://user@host:port/dbname; the password comes from libpq's
// password file or environment, never the command line). Exit status 0 done, 1 failed, 2 a bad
// command line, 3 a database that cannot be opened as the station's (missing, unreachable, login
// refused, no schema, no orafce).
#include "Commands.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <stdexcept>

namespace {

// Turns the command line into one call of a run function in kapro::tool and returns its result as
// the exit status. main chooses by the first word: station and alibi get the words after it, while
// database gets the whole list and handles the remaining commands. Each parser consumes its list
// from the front: the command, the positional arguments, then the options until none is left. Any
// mistake goes through bad, whose exception unwinds to main and becomes status 2, so a run
// function starts only after the whole line has been accepted.
const char* const kUsage =
    "uso: kapro-db init CAMINHO [--demo] [--force [--yes-i-mean-BANCO] [--new-role-password]]\n"
    "                  [--role-password-file ARQUIVO] [--role-password-out ARQUIVO]\n"
    "     kapro-db role-password CAMINHO [--role-password-file ARQUIVO] [--role-password-out ARQUIVO]\n"
    "     kapro-db upgrade CAMINHO          (esquema de um banco da estação de versão anterior)\n"
    "     kapro-db sql CAMINHO [COMANDO]   (sem COMANDO: um comando por linha da entrada)\n"
    "     kapro-db station keys             (as chaves e as colunas que gravam)\n"
    "     kapro-db station list CAMINHO [--company N]\n"
    "     kapro-db station show CAMINHO ESTACAO [--company N] [--item ID]\n"
    "     kapro-db station set CAMINHO ESTACAO [--new] [--on-station] [--company N] [--item ID|new]\n"
    "                          CHAVE=VALOR...\n"
    "     kapro-db station test CAMINHO ESTACAO [--company N] [--item ID] [--seconds S]\n"
    "                           [--only scale|reader]\n"
    "     kapro-db alibi verify CAMINHO [--station ESTACAO] [--from DATA --to DATA]\n"
    "     kapro-db alibi show CAMINHO NUMERO [--station ESTACAO]\n"
    "     kapro-db alibi archive CAMINHO ARQUIVO [--station ESTACAO] [--keep-months N]\n"
    "     kapro-db --help\n"
    "CAMINHO :memory: é um banco novo em memória; postgresql://usuario@servidor:porta/banco é um\n"
    "banco num servidor PostgreSQL (senha pelo arquivo de senhas ou ambiente da libpq).\n"
    "station set --new cria a estação; sem --new, a estação deve existir. --on-station: a ferramenta\n"
    "roda na própria estação, e as portas devem existir nesta máquina.\n"
    "alibi: o registro de pesagem. verify confere numeração, hashes, MACs (com a chave de cada estação)\n"
    "e os pesos das caixas, e termina com 1 na primeira entrada violada; show mostra uma entrada ao lado\n"
    "da etiqueta da caixa; archive grava num ARQUIVO novo as entradas com mais de N meses (3) e o hash\n"
    "de fechamento, sem apagá-las do registro. DATA: AAAA-MM-DD ou DD/MM/AAAA.\n";

// A command line the tool cannot take: named on stderr, status 2.
struct BadArguments : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// Never returns, so the checks that call it need no else: the code after them can rely on the
// condition.
[[noreturn]] void bad(const QString& reason) {
    throw BadArguments(reason.toStdString());
}

// Removes the word from the caller's list, so the order of the calls fixes the order of the
// positional arguments. The word itself is not examined; the caller judges it.
QString take(QStringList& args, const QString& what) {
    if (args.isEmpty())
        bad(QStringLiteral("falta %1").arg(what));
    return args.takeFirst();
}

// The loops have already removed the option itself, so the first word left is its value.
QString value(QStringList& args, const QString& option) {
    if (args.isEmpty())
        bad(QStringLiteral("%1 precisa de um valor").arg(option));
    return args.takeFirst();
}

// The minimum is inclusive: --company 0 is refused with a minimum of 1, --keep-months 0 is
// accepted with 0. Empty text, letters and numbers too large for an int leave ok false and are
// refused too.
int number(QStringList& args, const QString& option, int minimum) {
    const QString text = value(args, option);
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < minimum)
        bad(QStringLiteral("valor inválido para %1: \"%2\"").arg(option, text));
    return n;
}

// The leading dash only selects the message: "--foo" is reported as an unknown option, "foo" as
// one argument too many.
[[noreturn]] void unknown(const QString& option, const QString& command) {
    bad(option.startsWith(u'-') ? QStringLiteral("opção desconhecida para %1: %2").arg(command, option)
                                : QStringLiteral("argumento a mais para %1: %2").arg(command, option));
}

// Takes the list by value, as alibi and database do, so consuming words leaves the caller's list
// as it was.
int station(QStringList args) {
    const QString command = take(args, QStringLiteral("o comando de station (keys, list, show, set, test)"));
    const QString name = QStringLiteral("station ") + command;
    // Settled before a path is taken, because keys works without a database; a further word is an
    // error.
    if (command == u"keys") {
        if (!args.isEmpty())
            unknown(args.first(), name);
        return kapro::tool::runStationKeys();
    }
    // Checked before CAMINHO is taken, so a misspelt command is reported as such and not as a
    // missing path.
    if (command != u"list" && command != u"show" && command != u"set" && command != u"test")
        bad(QStringLiteral("comando desconhecido: station %1").arg(command));
    kapro::tool::StationOptions options;
    options.path = take(args, QStringLiteral("o CAMINHO do banco"));
    // list takes no station name. Elsewhere the name is upper-cased, so est01 and EST01 select the
    // same station.
    if (command != u"list")
        options.station = take(args, QStringLiteral("o nome da ESTACAO")).toUpper();
    while (!args.isEmpty()) {
        // Options may come in any order. Each is matched together with the command, so one that
        // belongs to another command falls through to unknown: "list --item 3" is refused at
        // --item. A repeated option overwrites the earlier value, while the CHAVE=VALOR words of
        // set accumulate in their order.
        const QString option = args.takeFirst();
        if (option == u"--company")
            options.company = number(args, option, 1);
        else if (option == u"--item" && command != u"list")
            options.item = value(args, option);
        else if (option == u"--seconds" && command == u"test")
            options.seconds = number(args, option, 1);
        else if (option == u"--only" && command == u"test") {
            options.only = value(args, option);
            // The comparison is exact, so "Scale" is refused.
            if (options.only != u"scale" && options.only != u"reader")
                bad(QStringLiteral("--only: scale ou reader"));
        } else if (option == u"--new" && command == u"set")
            options.create = true;
        else if (option == u"--on-station" && command == u"set")
            options.onStation = true;
        else if (command == u"set" && option.contains(u'=') && !option.startsWith(u'-'))
            options.assignments << option;
        else
            unknown(option, name);
    }
    if (command == u"list")
        return kapro::tool::runStationList(options);
    if (command == u"show")
        return kapro::tool::runStationShow(options);
    if (command == u"set")
        return kapro::tool::runStationSet(options);
    return kapro::tool::runStationTest(options);
}

// Tries the ISO form first and day/month/year second. A day that does not exist, such as 31
// February, is invalid in both and is refused.
QDate date(QStringList& args, const QString& option) {
    const QString text = value(args, option);
    QDate d = QDate::fromString(text, Qt::ISODate);
    if (!d.isValid())
        d = QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        bad(QStringLiteral("data inválida para %1: \"%2\" (AAAA-MM-DD ou DD/MM/AAAA)").arg(option, text));
    return d;
}

int alibi(QStringList args) {
    const QString command = take(args, QStringLiteral("o comando de alibi (verify, show, archive)"));
    const QString name = QStringLiteral("alibi ") + command;
    if (command != u"verify" && command != u"show" && command != u"archive")
        bad(QStringLiteral("comando desconhecido: alibi %1").arg(command));
    kapro::tool::AlibiOptions options;
    options.path = take(args, QStringLiteral("o CAMINHO do banco"));
    // show and archive each need a second positional argument, taken before the options; verify
    // goes straight to them.
    if (command == u"show") {
        const QString text = take(args, QStringLiteral("o NUMERO da entrada"));
        bool ok = false;
        options.number = text.toLongLong(&ok);
        // Entry numbers start at 1, so 0 and negative numbers are refused along with text that is
        // no number.
        if (!ok || options.number < 1)
            bad(QStringLiteral("número de entrada inválido: \"%1\"").arg(text));
    } else if (command == u"archive") {
        options.file = take(args, QStringLiteral("o ARQUIVO do arquivamento"));
    }
    while (!args.isEmpty()) {
        const QString option = args.takeFirst();
        if (option == u"--station")
            options.station = value(args, option).toUpper();
        else if (option == u"--from" && command == u"verify")
            options.from = date(args, option);
        else if (option == u"--to" && command == u"verify")
            options.to = date(args, option);
        else if (option == u"--keep-months" && command == u"archive")
            options.keepMonths = number(args, option, 0);
        else
            unknown(option, name);
    }
    // Tested after the loop because the two options may come in either order. Equal dates pass, a
    // period of one day; with only one of them given there is nothing to compare.
    if (options.from && options.to && *options.from > *options.to)
        bad(QStringLiteral("--from depois de --to"));
    if (command == u"verify")
        return kapro::tool::runAlibiVerify(options);
    if (command == u"show")
        return kapro::tool::runAlibiShow(options);
    return kapro::tool::runAlibiArchive(options);
}

// Needs a list that is not empty, since the first word is taken without a test; main guarantees
// it.
int database(QStringList args) {
    const QString command = args.takeFirst();
    if (command != u"init" && command != u"role-password" && command != u"upgrade" && command != u"sql")
        bad(QStringLiteral("comando desconhecido: %1").arg(command));
    const QString path = take(args, QStringLiteral("o CAMINHO do banco"));
    if (command == u"sql") {
        // The SQL command must be a single argument, so the shell has to quote it: in "sql db
        // select 1" the word "1" is the one refused.
        if (args.size() > 1)
            unknown(args.at(1), command);
        // nullopt says that no command was given, which stays distinct from a command that is an
        // empty string.
        return kapro::tool::runSql(path,
                                   args.isEmpty() ? std::nullopt : std::optional<QString>(args.first()));
    }
    kapro::tool::InitOptions options;
    options.path = path;
    const bool init = command == u"init";
    while (!args.isEmpty()) {
        // The confirmation carries its value in the option itself: the prefix --yes-i-mean- has 13
        // characters, so --yes-i-mean-VENDAS leaves VENDAS. No branch accepts upgrade, so any
        // further word after its path is refused.
        const QString option = args.takeFirst();
        if (option == u"--demo" && init)
            options.demo = true;
        else if (option == u"--force" && init)
            options.force = true;
        else if (option == u"--new-role-password" && init)
            options.newRolePassword = true;
        else if (option.startsWith(QLatin1String("--yes-i-mean-")) && init)
            options.confirmation = option.mid(13);
        else if (option == u"--role-password-file" && command != u"upgrade")
            options.rolePasswordFile = value(args, option);
        else if (option == u"--role-password-out" && command != u"upgrade")
            options.rolePasswordOut = value(args, option);
        else
            unknown(option, command);
    }
    // Waits for the end of the loop, since --force may follow the confirmation.
    if (!options.confirmation.isEmpty() && !options.force)
        bad(QStringLiteral("--yes-i-mean-%1 só confirma --force").arg(options.confirmation));
    if (command == u"upgrade")
        return kapro::tool::runUpgrade(path);
    if (command == u"role-password")
        return kapro::tool::runRolePassword(path, options.rolePasswordFile, options.rolePasswordOut);
    return kapro::tool::runInit(options);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // Help wins wherever it stands in the line, before anything is parsed or opened, and goes to
    // stdout with status 0.
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    try {
        // Also guards the calls to first() below and the unchecked takeFirst in database.
        if (args.isEmpty())
            bad(QStringLiteral("falta o comando"));
        if (args.first() == u"station")
            return station(args.mid(1));
        if (args.first() == u"alibi")
            return alibi(args.mid(1));
        // Passes the whole list, because database removes the command word itself.
        return database(args);
    } catch (const BadArguments& e) {
        // BadArguments is private to this file and thrown only by bad, so this branch stands for
        // command line mistakes alone.
        std::fprintf(stderr, "kapro-db: %s (kapro-db --help mostra o uso)\n", e.what());
        return 2;
    }
}
