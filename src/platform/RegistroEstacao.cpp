#include "platform/RegistroEstacao.h"

#include "platform/DateTime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cstdio>
#include <mutex>
#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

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

// Whether `caminho` still names the file open in `aberto`: another process writing to the same
// folder may have rotated it away (renamed to .1) or removed it.
bool aindaNomeia(const QFile& aberto, const QString& caminho) {
#ifdef Q_OS_WIN
    // A file held open cannot be renamed or removed by another process here.
    Q_UNUSED(aberto);
    return QFileInfo::exists(caminho);
#else
    struct stat peloNome, peloArquivo;
    return ::stat(QFile::encodeName(caminho).constData(), &peloNome) == 0 &&
           ::fstat(aberto.handle(), &peloArquivo) == 0 && peloNome.st_dev == peloArquivo.st_dev &&
           peloNome.st_ino == peloArquivo.st_ino;
#endif
}

// The current file, kept open between entries so that an entry costs a write, not an open and a
// close. Guarded by g_arquivo.
struct Atual {
    QFile aberto;

    // Open on the current file of the log's folder as it is named now (the folder may change, and
    // another process may have rotated the file).
    bool abrir() {
        const QString caminho = arquivo(0);
        if (aberto.isOpen() && aberto.fileName() == caminho && aindaNomeia(aberto, caminho))
            return true;
        aberto.close();
        QDir().mkpath(pastaRegistro());
        aberto.setFileName(caminho);
        return aberto.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    }

    // Writes the entry whole, rotating first when it would not fit. Unbuffered: each entry reaches
    // the file at once, so that a crash of the process loses no entry already written.
    void escrever(const QByteArray& entrada) {
        if (!abrir())
            return;
        if (aberto.size() + entrada.size() > kTamanhoMaximo) {
            aberto.close();
            rodar();
            if (!abrir())
                return;
        }
        aberto.write(entrada);
    }
};

std::mutex g_arquivo;   // guards the file and its rotation
std::mutex g_pastaLock; // guards g_pastaEstacao
QString g_pastaEstacao; // the station's part of the default folder; empty before the station is known
Atual g_atual;

} // namespace

QString pastaRegistro() {
    const QString pasta = qEnvironmentVariable("KAPRO_LOG_DIR");
    if (!pasta.isEmpty())
        return pasta;
    // The user's data folder does not move while the process runs.
    static const QString padrao = [] {
        const QString dados = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        return QDir(dados.isEmpty() ? QDir::tempPath() : dados).filePath(QStringLiteral("kapro/logs"));
    }();
    std::lock_guard trava(g_pastaLock);
    return g_pastaEstacao.isEmpty() ? padrao : QDir(padrao).filePath(g_pastaEstacao);
}

void definirEstacaoDoRegistro(const QString& estacao, const QString& banco) {
    std::lock_guard trava(g_pastaLock);
    g_pastaEstacao = nomeDeArquivo(estacao) + u'-' + nomeDoBancoEmArquivo(banco);
}

// A file's name or a server's database, never the rest of an address.
QString nomeDoBancoEmArquivo(const QString& banco) {
    return nomeDeArquivo(banco.section(u'?', 0, 0).section(u'/', -1));
}

QString nomeDeArquivo(const QString& texto) {
    static const QRegularExpression fora(QStringLiteral("[^A-Za-z0-9_.-]+"));
    return QString(texto).replace(fora, QStringLiteral("_"));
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
    registrarEstacao(nivel, estacao, linha, QStringList{texto});
}

void registrarEstacao(NivelRegistro nivel, const QString& estacao, int linha, const QStringList& textos) {
    if (textos.isEmpty())
        return;
    const LocalClock agora = localClock();
    const QString inicio = QStringLiteral("%1 %2 estacao=%3 linha=%4 ")
                               .arg(agora.date.toString(QStringLiteral("yyyy-MM-dd ")) +
                                        QTime::fromMSecsSinceStartOfDay(agora.msecsOfDay)
                                            .toString(QStringLiteral("hh:mm:ss.zzz")),
                                    QLatin1String(nomeNivel(nivel)), estacao,
                                    linha ? QString::number(linha) : QStringLiteral("-"));
    QString entradas;
    for (const QString& texto : textos) {
        QString corpo = mascararSegredos(texto);
        corpo.replace(u'\r', u' ').replace(u'\n', u' '); // one line per entry
        entradas += inicio + corpo + u'\n';
    }
    const QByteArray bytes = entradas.toUtf8();
    std::lock_guard guard(g_arquivo);
    if (saidaNoJournal()) {
        std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
        std::fflush(stderr);
    }
    g_atual.escrever(bytes);
}

} // namespace kapro
