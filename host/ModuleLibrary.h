#pragma once
// The production module as the host sees it: the library loaded at run time from the host's own
// folder and its three entry points.
#include "entry/ProducaoExports.h"

#include <QString>

namespace kapro::host {

struct ModuleLibrary {
    DBSyncFn DBSync = nullptr;
    ExFProducaoAutomatizadaFn Ex_F_ProducaoAutomatizada = nullptr;
    LibExitFn LibExit = nullptr;
};

// The module's file in the folder of the running program.
QString moduleLibraryPath();
// Loads the library and resolves the three entry points; throws std::runtime_error naming the file
// or the missing entry point. The library stays loaded until the process ends.
ModuleLibrary loadModuleLibrary(const QString& path);

} // namespace kapro::host
