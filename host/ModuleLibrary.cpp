/*
 * Finds the production module beside the running program, loads it and looks up its entry points
 * by name. Any failure throws std::runtime_error, so a returned ModuleLibrary has all its pointers
 * set.
 */
#include "ModuleLibrary.h"

#include "platform/DynamicLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <stdexcept>

namespace kapro::host {

namespace {

[[noreturn]] void fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

// Fn must be the exact pointer type of the named function: the cast cannot check it, and a wrong
// signature would only show when called.
template <class Fn> Fn entryPoint(void* library, const QString& path, const char* name) {
    void* address = resolveSymbol(library, name);
    if (!address)
        fail(QStringLiteral("o módulo %1 não tem o ponto de entrada %2").arg(path, QLatin1String(name)));
    return reinterpret_cast<Fn>(address);
}

} // namespace

QString moduleLibraryPath() {
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(sharedLibraryFileName(QStringLiteral("libproducao")));
}

ModuleLibrary loadModuleLibrary(const QString& path) {
    // Tested before loading so that an absent file gets its own message instead of the loader's
    // error.
    if (!QFileInfo::exists(path))
        fail(QStringLiteral("módulo não encontrado: %1").arg(path));
    QString error;
    void* library = loadSharedLibrary(path, &error);
    if (!library)
        fail(QStringLiteral("não foi possível carregar o módulo %1: %2").arg(path, error));
    ModuleLibrary module;
    module.DBSync = entryPoint<DBSyncFn>(library, path, kDBSyncName);
    module.Ex_F_ProducaoAutomatizada =
        entryPoint<ExFProducaoAutomatizadaFn>(library, path, kExFProducaoAutomatizadaName);
    module.LibExit = entryPoint<LibExitFn>(library, path, kLibExitName);
    return module;
}

} // namespace kapro::host
