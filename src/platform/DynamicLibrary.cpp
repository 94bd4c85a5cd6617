/*
 * Wraps the loader calls of Windows and of POSIX systems behind the same four functions. A library
 * handle travels as a plain void pointer, which loadSharedLibrary returns and resolveSymbol casts
 * back where the platform needs it.
 */
#include "platform/DynamicLibrary.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace kapro {

QString sharedLibraryFileName(const QString& baseName) {
#ifdef _WIN32
    return baseName + QStringLiteral(".DLL");
#else
    return baseName + QStringLiteral(".so");
#endif
}

void* loadSharedLibrary(const QString& path, QString* error) {
#ifdef _WIN32
    HMODULE h = LoadLibraryW(reinterpret_cast<const wchar_t*>(path.utf16()));
    if (!h && error) {
        wchar_t* text = nullptr;
        // With ALLOCATE_BUFFER the system allocates the text and stores its address through this
        // argument, hence the cast of a pointer to the pointer and the LocalFree below.
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, GetLastError(),
                       0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        *error = QString::fromWCharArray(text).trimmed();
        LocalFree(text);
    }
    return reinterpret_cast<void*>(h);
#else
    // RTLD_NOW makes an unresolved symbol fail here rather than at a later call; RTLD_LOCAL keeps
    // the library's symbols from resolving references in libraries loaded afterwards.
    void* h = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!h && error)
        *error = QString::fromLocal8Bit(dlerror());
    return h;
#endif
}

void* resolveSymbol(void* library, const char* name) {
#ifdef _WIN32
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
#else
    return dlsym(library, name);
#endif
}

QString fileOfLoadedCode(const void* address) {
#ifdef _WIN32
    HMODULE module = nullptr;
    // UNCHANGED_REFCOUNT only borrows the module handle, so no FreeLibrary must follow.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module))
        return {};
    wchar_t path[MAX_PATH];
    const DWORD size = GetModuleFileNameW(module, path, MAX_PATH);
    return QString::fromWCharArray(path, int(size));
#else
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname)
        return {};
    return QString::fromLocal8Bit(info.dli_fname);
#endif
}

} // namespace kapro
