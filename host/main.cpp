// kapro-host: plays the ERP's executable for the production module. Opens the station's database,
// writes the hand-over rows, loads the module from its own folder and calls its three entry points
// in the documented order. Exit status: 0 done, 1 the module failed, 2 bad arguments, 3 database,
// 4 module library or entry point, 5 the autopilot did not complete its run, 6 another host runs
// this station on this database.
#include "Autopilot.h"
#include "HandOver.h"
#include "HostOptions.h"
#include "ModuleLibrary.h"
#include "PedidoTermino.h"
#include "StationLock.h"
#include "platform/Identificacao.h"
#include "platform/RegistroEstacao.h"

#include "db/Connection.h"
#include "db/TDatabase.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

using namespace kapro;
using namespace kapro::host;

// The host's own name for its connection; the module reaches the same handle as "Data_Base".
const char* const kHostDatabase = "Host_Base";

// A message may name the database: a server's address is shown without its password.
int report(int status, const QString& message) {
    std::fprintf(stderr, "kapro-host: %s\n", qUtf8Printable(mascararSegredos(message)));
    return status;
}

QString userName() {
    const QString user = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
    return user.isEmpty() ? QStringLiteral("KAPRO") : user;
}

// Once started, closes whatever the module shows (a modal box first), until nothing is left: the
// screen then ends its run as closing it by hand does.
void prepareClose(QTimer& closer) {
    closer.setInterval(200);
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
        else
            QApplication::closeAllWindows();
    });
}

int run(const HostOptions& options) {
    const QString path = options.databasePath;
    if (path != QLatin1String(":memory:") && !isServerDatabase(path) && !QFileInfo(path).isFile())
        return report(3, QStringLiteral("banco de dados não encontrado: %1").arg(path));
    DbHandle handle = 0;
    TDatabase hostDatabase(QString::fromLatin1(kHostDatabase));
    try {
        handle = openConnection(path);
        hostDatabase.adoptHandle(handle);
    } catch (const std::exception& e) {
        return report(3, QStringLiteral("não foi possível abrir o banco de dados %1: %2")
                             .arg(path, QString::fromUtf8(e.what())));
    }
    const auto closeDatabase = [&] {
        hostDatabase.releaseHandle();
        closeConnection(handle);
    };
    std::unique_ptr<StationLock> stationLock;
    try {
        stationLock =
            std::make_unique<StationLock>(path, hostDatabase.databaseName(), stationOfThisSession());
    } catch (const std::exception& e) {
        closeDatabase();
        return report(6, QString::fromUtf8(e.what()));
    }
    definirEstacaoDoRegistro(stationOfThisSession(), path);
    std::fprintf(
        stderr, "kapro-host: registro da estação em %s\n",
        qUtf8Printable(QDir::toNativeSeparators(QDir(pastaRegistro()).filePath("kapro-estacao.log"))));
    try {
        const int company = sessionCompany(hostDatabase.databaseName(), options.company);
        if (company != 0)
            setSessionCompany(hostDatabase.databaseName(), company);
        writeHandOver(hostDatabase.databaseName(), handOverParams(options, userName(), company));
    } catch (const std::invalid_argument& e) {
        closeDatabase();
        return report(2, QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        closeDatabase();
        return report(3, QStringLiteral("banco de dados %1: %2").arg(path, QString::fromUtf8(e.what())));
    }

    ModuleLibrary module;
    try {
        module = loadModuleLibrary(moduleLibraryPath());
    } catch (const std::exception& e) {
        closeDatabase();
        return report(4, QString::fromUtf8(e.what()));
    }

    int status = 0;
    QTimer closer;
    prepareClose(closer);
    bool terminationRequested = false;
    aoPedidoDeTermino([&] {
        if (!terminationRequested)
            report(0, QStringLiteral("término pedido: a estação fecha a tela e encerra a produção"));
        terminationRequested = true;
        closer.start();
    });
    try {
        module.DBSync(nullptr, handle, nullptr);
        if (options.closeAfterSeconds)
            QTimer::singleShot(*options.closeAfterSeconds * 1000, &closer, qOverload<>(&QTimer::start));
        std::unique_ptr<Autopilot> autopilot;
        if (options.autopilot) {
            autopilot = std::make_unique<Autopilot>(*options.autopilot, hostDatabase.databaseName());
            autopilot->start();
        }
        module.Ex_F_ProducaoAutomatizada(nullptr, options.modal ? 1 : 0);
        if (!options.modal)
            QApplication::exec(); // ends when the screen, the last visible window, closes
        // A service stop is a normal end, wherever the autopilot's run had got to.
        if (autopilot && !autopilot->succeeded() && !terminationRequested)
            status = report(5, QStringLiteral("piloto automático: %1").arg(autopilot->failure()));
    } catch (const std::exception& e) {
        status = report(1, QString::fromUtf8(e.what()));
    }
    closer.stop();
    try {
        module.LibExit();
    } catch (const std::exception& e) {
        status = report(1, QString::fromUtf8(e.what()));
    }
    closeDatabase();
    return status;
}

// The version and the module's SHA-256 in the form sha256sum prints and checks ("DIGEST  FILE").
int printVersion() {
    const QString path = moduleLibraryPath();
    const QString digest = sha256DoArquivo(path);
    if (digest.isEmpty())
        return report(4, QStringLiteral("módulo não encontrado ou ilegível: %1").arg(path));
    std::fputs(qUtf8Printable(QStringLiteral("kapro-host %1\n%2  %3\n").arg(versaoSoftware(), digest, path)),
               stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The arguments are read before the application object exists: --help, --version and a bad
    // command line need no window system.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    HostOptions options;
    try {
        options = parseOptions(arguments);
    } catch (const std::invalid_argument& e) {
        report(2, QString::fromUtf8(e.what()));
        std::fputs(qUtf8Printable(usage()), stderr);
        return 2;
    }
    if (options.help) {
        std::fputs(qUtf8Printable(usage()), stdout);
        return 0;
    }
    if (options.version) {
        QCoreApplication core(argc, argv); // the host's folder, where the module lies
        return printVersion();
    }
    ignorarLimiteDeArquivo();
    QApplication app(argc, argv);
    return run(options);
}
