#pragma once
// The module's binary contract with its host: three C functions, looked up by these names after the
// library is loaded at run time. Shared by the module (definitions) and its hosts (function types).
#include "db/Connection.h"

#include <cstdint>

namespace kapro {

// DBSync(reserved, handle, reserved): binds the module to the host's open connection and takes the
// host's hand-over parameters and language.
using DBSyncFn = void (*)(void* reserved1, DbHandle handle, void* reserved2);
// Ex_F_ProducaoAutomatizada(reserved, modal): opens the automated production screen; nonzero modal
// returns when the screen has closed, zero returns at once.
using ExFProducaoAutomatizadaFn = void (*)(void* reserved, std::uint8_t modal);
// LibExit(): destroys the module's objects; the last call before the library is unloaded.
using LibExitFn = void (*)();

inline constexpr const char* kDBSyncName = "DBSync";
inline constexpr const char* kExFProducaoAutomatizadaName = "Ex_F_ProducaoAutomatizada";
inline constexpr const char* kLibExitName = "LibExit";

} // namespace kapro
