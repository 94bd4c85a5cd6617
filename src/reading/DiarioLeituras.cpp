/*
 * Turns readings into tab-separated journal lines and works out what is still pending by replaying
 * them. Recording an entry never edits its L line: an R line with the same id is appended, and
 * pendentes subtracts one set from the other. The public methods that touch the file take the
 * process-wide mutex themselves, while acrescentar takes none and relies on its caller holding it.
 */
#include "reading/DiarioLeituras.h"

#include "platform/ArquivoDuravel.h"
#include "platform/RegistroEstacao.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <atomic>
#include <mutex>
#include <stdexcept>

namespace kapro {

namespace {

std::mutex g_diarioLock; // guards every journal file of the process

// Keeps a value within one field of one line: a tab inside a reading would give its L line seven
// fields, and pendentes accepts exactly six.
QString semSeparadores(QString texto) {
    return texto.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ');
}

// Whether the file ends in the middle of a line (an append cut short): the next line starts anew.
bool linhaIncompleta(const QString& caminho) {
    QFile arquivo(caminho);
    // A missing or empty file counts as complete, so the first record gets no leading newline.
    if (!arquivo.open(QIODevice::ReadOnly) || arquivo.size() == 0)
        return false;
    arquivo.seek(arquivo.size() - 1);
    return arquivo.read(1) != "\n";
}

} // namespace

QString DiarioLeituras::caminhoPadrao(const QString& estacao, const QString& banco) {
    return QDir(pastaRegistro())
        .filePath(QStringLiteral("kapro-leituras-%1-%2.diario")
                      .arg(nomeDeArquivo(estacao), nomeDoBancoEmArquivo(banco)));
}

void DiarioLeituras::acrescentar(const QString& registro) {
    // The leading newline closes a torn fragment; without it the new record would be glued to that
    // fragment and lose its own L or R tag.
    const QByteArray dados =
        (linhaIncompleta(m_caminho) ? QByteArray("\n") : QByteArray()) + registro.toUtf8() + '\n';
    if (!acrescentarDuravel(m_caminho, dados))
        throw std::runtime_error(
            QStringLiteral("o diário de leituras %1 não pôde ser gravado").arg(m_caminho).toStdString());
}

LeituraAnotada DiarioLeituras::anotar(int linha, const QString& leitura, const QString& motivo) {
    static std::atomic<int> sequencia{0};
    const QDateTime agora = QDateTime::currentDateTime();
    LeituraAnotada e;
    // The counter separates readings of the same millisecond (…-1, …-2); the time separates runs,
    // since the counter restarts with the process.
    e.id = QStringLiteral("%1-%2").arg(agora.toMSecsSinceEpoch()).arg(++sequencia);
    e.instante = agora.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    e.linha = linha;
    e.leitura = semSeparadores(leitura);
    e.motivo = semSeparadores(mascararSegredos(motivo));
    std::lock_guard guard(g_diarioLock);
    acrescentar(
        QStringList{QStringLiteral("L"), e.id, e.instante, QString::number(linha), e.leitura, e.motivo}.join(
            u'\t'));
    return e;
}

void DiarioLeituras::marcarGravada(const QString& id) {
    std::lock_guard guard(g_diarioLock);
    acrescentar(QStringLiteral("R\t") + id);
}

QList<LeituraAnotada> DiarioLeituras::pendentes() const {
    std::lock_guard guard(g_diarioLock);
    QFile arquivo(m_caminho);
    QList<LeituraAnotada> lidas;
    if (!arquivo.open(QIODevice::ReadOnly))
        return lidas;
    QStringList gravadas;
    while (!arquivo.atEnd()) {
        const QByteArray bruta = arquivo.readLine();
        if (!bruta.endsWith('\n'))
            break; // cut short by a crash: never acknowledged
        const QStringList campos = QString::fromUtf8(bruta.chopped(1)).split(u'\t');
        if (campos.value(0) == u"R" && campos.size() == 2)
            gravadas << campos[1];
        else if (campos.value(0) == u"L" && campos.size() == 6)
            lidas.append({campos[1], campos[2], campos[3].toInt(), campos[4], campos[5]});
    }
    // Filtered only after the whole file is read, because an R line comes after the L line it
    // cancels.
    lidas.removeIf([&](const LeituraAnotada& e) { return gravadas.contains(e.id); });
    return lidas;
}

void DiarioLeituras::descartarSeVazio() {
    if (!pendentes().isEmpty())
        return;
    std::lock_guard guard(g_diarioLock);
    QFile::remove(m_caminho);
}

} // namespace kapro
