#include "platform/RegistroEstacao.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cstdio>
#include <mutex>

namespace kapro {

namespace {

constexpr qint64 kTamanhoMaximo = 1024 * 1024;
constexpr int kArquivosGuardados = 4; // besides the current one

const char* nomeNivel(NivelRegistro nivel) {
    switch (nivel) {
    case NivelRegistro::Aviso:
        return "AVISO";
    case NivelRegistro::Erro:
        return "ERRO";
    case NivelRegistro::Info:
        break;
    }
    return "INFO";
}

QString arquivo(int n) {
    return QDir(pastaRegistro())
        .filePath(n == 0 ? QStringLiteral("kapro-estacao.log")
                         : QStringLiteral("kapro-estacao.%1.log").arg(n));
}

// The current file moves to .1, .1 to .2 ..., the oldest is dropped.
void rodar() {
    QFile::remove(arquivo(kArquivosGuardados));
    for (int n = kArquivosGuardados - 1; n >= 0; --n)
        QFile::rename(arquivo(n), arquivo(n + 1));
}

// The one platform call: where the service manager collects a service's output.
bool saidaNoJournal() {
    static const bool journal = qEnvironmentVariableIsSet("JOURNAL_STREAM");
    return journal;
}

std::mutex g_arquivo; // guards the file and its rotation

} // namespace

QString pastaRegistro() {
    const QString pasta = qEnvironmentVariable("KAPRO_LOG_DIR");
    if (!pasta.isEmpty())
        return pasta;
    const QString dados = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(dados.isEmpty() ? QDir::tempPath() : dados).filePath(QStringLiteral("kapro/logs"));
}

QString mascararSegredos(const QString& texto) {
    static const QRegularExpression segredos(
        QStringLiteral(R"((identified\s+by\s+|rolepassword\s*=\s*|password\s*[=:]\s*)("[^"]*"|\S+))"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression uri(QStringLiteral(R"((postgres(?:ql)?://[^:/@\s]*:)[^@\s]*@)"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString r = texto;
    r.replace(segredos, QStringLiteral("\\1***"));
    r.replace(uri, QStringLiteral("\\1***@"));
    return r;
}

void registrarEstacao(NivelRegistro nivel, const QString& estacao, int linha, const QString& texto) {
    QString corpo = mascararSegredos(texto);
    corpo.replace(u'\r', u' ').replace(u'\n', u' '); // one line per entry
    const QString entrada =
        QStringLiteral("%1 %2 estacao=%3 linha=%4 %5\n")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")),
                 QLatin1String(nomeNivel(nivel)), estacao,
                 linha ? QString::number(linha) : QStringLiteral("-"), corpo);
    const QByteArray bytes = entrada.toUtf8();
    std::lock_guard guard(g_arquivo);
    if (saidaNoJournal()) {
        std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
        std::fflush(stderr);
    }
    QDir().mkpath(pastaRegistro());
    QFile atual(arquivo(0));
    if (atual.size() + bytes.size() > kTamanhoMaximo)
        rodar();
    QFile f(arquivo(0));
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write(bytes);
}

} // namespace kapro
