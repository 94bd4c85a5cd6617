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
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, GetLastError(),
                       0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        *error = QString::fromWCharArray(text).trimmed();
        LocalFree(text);
    }
    return reinterpret_cast<void*>(h);
#else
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

} // namespace kapro
