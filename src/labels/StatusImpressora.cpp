/*
 * Asks a network printer for its state and remembers, per port, the last problem seen.
 * consultarStatusImpressora sends the query over TCP and feeds the growing answer to lerRespostaHs
 * until it can be read or the time is up. condicaoNova then tells whether a state differs from the
 * one stored for that port, in a map shared by all threads under a lock.
 */
#include "labels/StatusImpressora.h"

#include <QElapsedTimer>
#include <QList>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>
#include <map>
#include <mutex>

namespace kapro {

namespace {

const QByteArray kConsultaStatus = "~HS";

// The fields of the answer's framed strings; fewer than three strings: incomplete.
QList<QList<QByteArray>> quadros(const QByteArray& resposta) {
    QList<QList<QByteArray>> lista;
    qsizetype de = 0;
    for (;;) {
        const qsizetype inicio = resposta.indexOf('\x02', de);
        const qsizetype fim = inicio < 0 ? -1 : resposta.indexOf('\x03', inicio);
        // A string whose end mark has not arrived yet is left out; it is picked up on a later call
        // with more bytes. "a,b" between the two marks gives the fields a and b.
        if (fim < 0)
            break;
        lista.append(resposta.mid(inicio + 1, fim - inicio - 1).split(','));
        de = fim + 1;
    }
    return lista;
}

bool marcado(const QList<QByteArray>& campos, int indice) {
    return campos.size() > indice && campos[indice].trimmed() == "1";
}

std::mutex g_condicoesLock; // guards g_condicoes
std::map<QString, CondicaoImpressora> g_condicoes;

} // namespace

QString textoCondicao(CondicaoImpressora condicao) {
    switch (condicao) {
    case CondicaoImpressora::Pronta:
        return {};
    case CondicaoImpressora::CabecaAberta:
        return QString::fromUtf8(QT_TRANSLATE_NOOP("kapro::CondicaoImpressora", "cabeça aberta"));
    case CondicaoImpressora::SemPapel:
        return QString::fromUtf8(QT_TRANSLATE_NOOP("kapro::CondicaoImpressora", "sem papel"));
    case CondicaoImpressora::SemRibbon:
        return QString::fromUtf8(QT_TRANSLATE_NOOP("kapro::CondicaoImpressora", "sem ribbon"));
    case CondicaoImpressora::Pausada:
        return QString::fromUtf8(QT_TRANSLATE_NOOP("kapro::CondicaoImpressora", "em pausa"));
    case CondicaoImpressora::BufferCheio:
        return QString::fromUtf8(QT_TRANSLATE_NOOP("kapro::CondicaoImpressora", "memória cheia"));
    case CondicaoImpressora::SemResposta:
        return QString::fromUtf8(QT_TRANSLATE_NOOP("kapro::CondicaoImpressora", "sem resposta"));
    }
    return {};
}

// Returns nothing while the answer is incomplete, leaving pendentes untouched. The size check
// covers every index used below.
std::optional<CondicaoImpressora> lerRespostaHs(const QByteArray& resposta, int* pendentes) {
    const auto q = quadros(resposta);
    if (q.size() < 3 || q[0].size() < 12 || q[1].size() < 11)
        return std::nullopt;
    // Adds two counters of the answer: "003" and "00000002" give 5. A field that is not a number
    // counts as 0.
    if (pendentes)
        *pendentes = q[0][4].trimmed().toInt() + q[1][8].trimmed().toInt();
    // The order of the tests is the priority: only one condition is returned, so an open head
    // hides a missing paper that is flagged at the same time.
    if (marcado(q[1], 2))
        return CondicaoImpressora::CabecaAberta;
    if (marcado(q[0], 1))
        return CondicaoImpressora::SemPapel;
    if (marcado(q[1], 3))
        return CondicaoImpressora::SemRibbon;
    if (marcado(q[0], 2))
        return CondicaoImpressora::Pausada;
    if (marcado(q[0], 5))
        return CondicaoImpressora::BufferCheio;
    return CondicaoImpressora::Pronta;
}

bool impressoraDeRede(const QString& porta) {
    return porta.startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive);
}

bool perguntarStatusImpressora(const QString& porta, bool padrao) {
    if (!impressoraDeRede(porta))
        return false;
    const QString opcao = QUrlQuery(QUrl(porta)).queryItemValue(QStringLiteral("hs"));
    if (opcao == u"1")
        return true;
    if (opcao == u"0")
        return false;
    return padrao;
}

std::optional<CondicaoImpressora>
consultarStatusImpressora(const QString& porta, std::chrono::milliseconds timeout, int* pendentes) {
    const QUrl url(porta);
    if (!url.isValid() || url.host().isEmpty() || url.port() <= 0)
        return std::nullopt;
    QElapsedTimer relogio;
    relogio.start();
    // All waits share one budget: with 1000 ms and 400 spent connecting, 600 remain. The floor at
    // 0 matters because Qt takes -1 as waiting without limit.
    const auto restante = [&] { return std::max<qint64>(0, timeout.count() - relogio.elapsed()); };
    QTcpSocket socket;
    socket.connectToHost(url.host(), static_cast<quint16>(url.port()));
    if (!socket.waitForConnected(static_cast<int>(restante()))) {
        // A connection that times out is a printer that does not answer; another connection error,
        // like an unusable address, returns no condition at all.
        if (socket.error() == QAbstractSocket::SocketTimeoutError)
            return CondicaoImpressora::SemResposta;
        return std::nullopt;
    }
    socket.write(kConsultaStatus);
    QByteArray resposta;
    std::optional<CondicaoImpressora> condicao;
    while (!condicao && restante() > 0 && socket.state() == QAbstractSocket::ConnectedState) {
        if (socket.bytesToWrite() > 0)
            socket.waitForBytesWritten(static_cast<int>(restante()));
        else if (socket.waitForReadyRead(static_cast<int>(restante())))
            resposta += socket.readAll();
        // The answer may come in pieces, so the whole buffer is parsed again after each wait. If
        // the connection drops or time runs out first, the result is SemResposta.
        condicao = lerRespostaHs(resposta, pendentes);
    }
    socket.abort();
    return condicao.value_or(CondicaoImpressora::SemResposta);
}

// True only when the problem differs from the port's stored one. SemPapel, SemPapel, Pausada,
// Pronta, SemPapel give true, false, true, false, true: being ready clears the entry, so the same
// problem counts as new again.
bool condicaoNova(const QString& porta, CondicaoImpressora condicao) {
    std::lock_guard trava(g_condicoesLock);
    if (condicao == CondicaoImpressora::Pronta) {
        g_condicoes.erase(porta);
        return false;
    }
    // try_emplace leaves an existing entry alone, so the old condition is still there to compare
    // with.
    const auto [it, nova] = g_condicoes.try_emplace(porta, condicao);
    if (nova || it->second != condicao) {
        it->second = condicao;
        return true;
    }
    return false;
}

} // namespace kapro
