#pragma once
// Loading a shared library at run time (dlopen / LoadLibrary), one small function each.
#include <QString>

namespace kapro {

// The platform's file name of a library with the given base name ("WTClient" -> "WTClient.so").
QString sharedLibraryFileName(const QString& baseName);
// Loads the library; nullptr on failure with the system's message in *error.
void* loadSharedLibrary(const QString& path, QString* error);
// Address of an exported symbol, or nullptr.
void* resolveSymbol(void* library, const char* name);

} // namespace kapro
