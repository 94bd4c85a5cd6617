#pragma once
// What an inspector reads to tell which software weighed: the station software's version and the
// SHA-256 of the module library's file (the host prints both with --version, the production screen
// shows them in its identification box).
#include <QString>

namespace kapro {

// The version of the station's programs and module (one version for the whole build).
QString versaoSoftware();
// The SHA-256 of the file's bytes as 64 lowercase hexadecimal digits; empty when it cannot be read.
QString sha256DoArquivo(const QString& caminho);

} // namespace kapro
