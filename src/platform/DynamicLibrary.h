#pragma once
// Loading a shared library at run time (dlopen / LoadLibrary) and finding the file a piece of loaded
// code came from (dladdr / GetModuleFileName), one small function each.
#include <QString>

namespace kapro {

// The platform's file name of a library with the given base name ("WTClient" -> "WTClient.so").
QString sharedLibraryFileName(const QString& baseName);
// Loads the library; nullptr on failure with the system's message in *error.
void* loadSharedLibrary(const QString& path, QString* error);
// Address of an exported symbol, or nullptr.
void* resolveSymbol(void* library, const char* name);
// The file of the loaded program or library that holds the address (a function of its code); empty
// when the system cannot tell.
QString fileOfLoadedCode(const void* address);

} // namespace kapro
