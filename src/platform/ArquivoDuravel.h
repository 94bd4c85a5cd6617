#pragma once
// Appending to a file so that what was appended survives a crash or a power loss: the bytes are on
// the disk (fsync) when the call returns true. Any thread; callers serialise appends to one file.
#include <QByteArray>
#include <QString>

namespace kapro {

// Creates the file (and its folder) when missing; false when any step failed.
bool acrescentarDuravel(const QString& caminho, const QByteArray& dados);

} // namespace kapro
