/*
 * Turns the command line into a HostOptions in one pass from left to right, and holds the usage
 * text. Each option that needs a value takes the next argument through a helper that also advances
 * the loop. Errors leave as std::invalid_argument through invalid(), so a caller gets either a
 * complete result or an exception. What depends on several options is checked after the loop,
 * which lets them come in any order.
 */
#include "HostOptions.h"

#include <stdexcept>

namespace kapro::host {

namespace {

[[noreturn]] void invalid(const QString& reason) {
    throw std::invalid_argument(reason.toStdString());
}

// Accepts 0 as well as positive numbers. Text that does not fit an int, such as 3000000000, clears
// ok and is refused like a word would be.
int positiveNumber(const QString& option, const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 0)
        invalid(QStringLiteral("valor inválido para %1: \"%2\"").arg(option, text));
    return value;
}

} // namespace

QString usage() {
    return QStringLiteral(
        "uso: kapro-host --help | --version\n"
        "     kapro-host --db CAMINHO [--modal | --no-modal] [--language N] [--company N]\n"
        "                [--param NOME=VALOR]... [--close-after SEGUNDOS]\n"
        "                [--autopilot-line TEXTO --autopilot-rows N [--autopilot-timeout SEGUNDOS]]\n"
        "  --help, -h          mostra este uso e sai\n"
        "  --version           mostra a versão e o SHA-256 do módulo (libproducao) e sai\n"
        "  --db CAMINHO        banco de dados da estação (arquivo existente, ou "
        "postgresql://usuario@servidor/banco)\n"
        "  --modal             abre a tela de produção modal e espera o fechamento (padrão)\n"
        "  --no-modal          abre a tela sem esperar e roda o laço de eventos até ela fechar\n"
        "  --language N        idioma entregue ao módulo: 1 português, 2 espanhol, 3 inglês\n"
        "  --company N         empresa da sessão (padrão: a única ou a primeira empresa do banco)\n"
        "  --param NOME=VALOR  parâmetro adicional entregue ao módulo (pode repetir)\n"
        "  --close-after S     fecha a tela sozinho após S segundos\n"
        "  --autopilot-line T  escolhe a linha T, inicia, espera N registros no log de\n"
        "  --autopilot-rows N  produção, para e fecha a tela; status 5 quando não conseguiu\n"
        "  --autopilot-timeout S  limite do piloto automático (padrão 120)\n");
}

HostOptions parseOptions(const QStringList& arguments) {
    HostOptions options;
    // Whichever autopilot option comes first creates the object; the others fill in the same one,
    // and fields not given keep their defaults.
    const auto autopilot = [&]() -> AutopilotOptions& {
        if (!options.autopilot)
            options.autopilot.emplace();
        return *options.autopilot;
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        // Moves i onto the value, so the loop's own ++i steps past it: with --db at 0 the path is
        // read at 1 and parsing goes on at 2. The next argument is taken as it stands, even if it
        // begins with dashes. arg still refers to the option itself, so messages name it
        // correctly.
        const auto value = [&]() -> QString {
            if (i + 1 >= arguments.size())
                invalid(QStringLiteral("%1 precisa de um valor").arg(arg));
            return arguments.at(++i);
        };
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            options.help = true;
            return options; // nothing else matters
        } else if (arg == QLatin1String("--version")) {
            // Returning from inside the loop skips the checks after it, so no --db is needed here;
            // a bad argument further left has already thrown.
            options.version = true;
            return options;
        } else if (arg == QLatin1String("--db")) {
            options.databasePath = value();
        } else if (arg == QLatin1String("--modal")) {
            options.modal = true;
        } else if (arg == QLatin1String("--no-modal")) {
            options.modal = false;
        } else if (arg == QLatin1String("--language")) {
            options.language = positiveNumber(arg, value());
        } else if (arg == QLatin1String("--company")) {
            options.company = positiveNumber(arg, value());
        } else if (arg == QLatin1String("--close-after")) {
            options.closeAfterSeconds = positiveNumber(arg, value());
        } else if (arg == QLatin1String("--autopilot-line")) {
            autopilot().line = value();
        } else if (arg == QLatin1String("--autopilot-rows")) {
            autopilot().rows = positiveNumber(arg, value());
        } else if (arg == QLatin1String("--autopilot-timeout")) {
            autopilot().timeoutSeconds = positiveNumber(arg, value());
        } else if (arg == QLatin1String("--param")) {
            const QString param = value();
            const qsizetype eq = param.indexOf(QLatin1Char('='));
            // The first = divides the text: A=B=C gives name A and value B=C, and A= gives an
            // empty value. Position 0 means an empty name and -1 no = at all; both are refused.
            if (eq <= 0)
                invalid(QStringLiteral("--param espera NOME=VALOR: \"%1\"").arg(param));
            options.params.append({param.left(eq), param.mid(eq + 1)});
        } else {
            invalid(QStringLiteral("opção desconhecida: %1").arg(arg));
        }
    }
    if (options.databasePath.isEmpty())
        invalid(QStringLiteral("--db é obrigatório"));
    // Giving only --autopilot-rows 5 creates the autopilot options with an empty line, which ends
    // here.
    if (options.autopilot && options.autopilot->line.isEmpty())
        invalid(QStringLiteral("o piloto automático precisa de --autopilot-line"));
    return options;
}

} // namespace kapro::host
