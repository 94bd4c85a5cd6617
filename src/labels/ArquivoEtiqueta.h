#pragma once
// Temporary label files of the text layouts: a private folder of the user, files created exclusively.
#include <QFile>
#include <QString>
#include <memory>

namespace kapro {

// The user's private label folder ("KAPRO" under the user's own runtime folder on Unix-like systems,
// under the user's temporary folder on Windows), created with owner-only access when missing.
// Throws std::runtime_error when it cannot be created or is not a private folder of this user.
QString pastaEtiquetas();

// Creates a new label file "etiqueta_<box number>" in the folder, never opening an existing file or
// following a link; when the name is taken, the name gets the time stamp "DDMMYY_HH_NN_SS" (11
// attempts). Characters of the box number other than letters, digits, "-" and "_" become "_", so
// the name never leaves the folder. Throws std::runtime_error when no name could be created.
std::unique_ptr<QFile> criarArquivoEtiqueta(const QString& pasta, const QString& numeroCaixa);

// Closes and deletes a label file on every path.
class RemoverArquivoEtiqueta {
public:
    explicit RemoverArquivoEtiqueta(std::unique_ptr<QFile>& arquivo) : m_arquivo(arquivo) {}
    ~RemoverArquivoEtiqueta();
    RemoverArquivoEtiqueta(const RemoverArquivoEtiqueta&) = delete;
    RemoverArquivoEtiqueta& operator=(const RemoverArquivoEtiqueta&) = delete;

private:
    std::unique_ptr<QFile>& m_arquivo;
};

} // namespace kapro
