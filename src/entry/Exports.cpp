// The three functions the host finds by name. Nothing else leaves the library (the build hides every
// other symbol). Exceptions are not caught here: a failure reaches the host, as its contract says.
#include "entry/Biblioteca.h"
#include "entry/ProducaoExports.h"

#include <type_traits>

#if defined(_WIN32)
#define KAPRO_EXPORT __declspec(dllexport)
#else
#define KAPRO_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

KAPRO_EXPORT void DBSync(void* /*reserved1*/, kapro::DbHandle handle, void* /*reserved2*/) {
    kapro::entry::sincronizarBanco(handle);
}

KAPRO_EXPORT void Ex_F_ProducaoAutomatizada(void* /*reserved*/, std::uint8_t modal) {
    kapro::entry::iniciarBiblioteca();
    kapro::entry::exibirProducaoAutomatizada(modal != 0);
}

KAPRO_EXPORT void LibExit() {
    kapro::entry::finalizarBiblioteca();
}

} // extern "C"

// The exported types must match the contract the hosts compile against.
static_assert(std::is_same_v<decltype(&DBSync), kapro::DBSyncFn>);
static_assert(std::is_same_v<decltype(&Ex_F_ProducaoAutomatizada), kapro::ExFProducaoAutomatizadaFn>);
static_assert(std::is_same_v<decltype(&LibExit), kapro::LibExitFn>);
