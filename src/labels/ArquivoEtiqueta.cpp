#include "labels/ArquivoEtiqueta.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <stdexcept>

namespace kapro {

namespace {

constexpr int kTentativasComHorario = 11;

// The folder private to this user that the label folder lives in. Looked up once a process (the
// runtime folder's checks read the user database, every label): once it is this user's own, no other
// user can remove or replace it.
const QString& pastaBasePrivada() {
#ifdef Q_OS_WIN
    static const QString pasta = QDir::tempPath(); // the user's own temporary folder
#else
    static const QString pasta =
        QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation); // 0700, owned by the user
#endif
    return pasta;
}

QString nomeSeguro(const QString& numeroCaixa) {
    QString nome = numeroCaixa;
    for (QChar& c : nome) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'-' && c != u'_')
            c = u'_';
    }
    return nome;
}

std::unique_ptr<QFile> criarNovo(const QString& caminho) {
    auto arquivo = std::make_unique<QFile>(caminho);
    // NewOnly: created exclusively (O_CREAT|O_EXCL), so neither an existing file nor a link is opened.
    if (!arquivo->open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return nullptr;
    return arquivo;
}

} // namespace

QString pastaEtiquetas() {
    const QString& base = pastaBasePrivada();
    if (base.isEmpty())
        throw std::runtime_error("Pasta temporária de etiquetas indisponível");
    const QString pasta = QDir(base).filePath(QStringLiteral("KAPRO"));
    const QFileInfo info(pasta);
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        throw std::runtime_error(("Pasta temporária de etiquetas inválida: " + pasta).toStdString());
    if (!info.exists()) {
        if (!QDir().mkpath(pasta))
            throw std::runtime_error(("Não foi possível criar a pasta " + pasta).toStdString());
        QFile::setPermissions(pasta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return pasta + QLatin1Char('/');
}

std::unique_ptr<QFile> criarArquivoEtiqueta(const QString& pasta, const QString& numeroCaixa) {
    const QString base = pasta + QStringLiteral("etiqueta_") + nomeSeguro(numeroCaixa);
    if (auto arquivo = criarNovo(base))
        return arquivo;
    for (int i = 0; i < kTentativasComHorario; ++i) {
        const QString horario = QDateTime::currentDateTime().toString(QStringLiteral("ddMMyy_HH_mm_ss"));
        if (auto arquivo = criarNovo(base + horario))
            return arquivo;
    }
    throw std::runtime_error(("Não foi possível criar o arquivo de impressão " + base).toStdString());
}

RemoverArquivoEtiqueta::~RemoverArquivoEtiqueta() {
    if (!m_arquivo)
        return;
    m_arquivo->close();
    m_arquivo->remove();
}

} // namespace kapro
