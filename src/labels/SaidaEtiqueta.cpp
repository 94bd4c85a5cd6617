// The worker's output channels for label files: a printer port and the print spooler.
#include "labels/SaidaPorta.h"
#include "labels/SaidaSpool.h"
#include "labels/TGeraEtiquetaTesteira.h"

#include <QFile>
#include <QTextStream>

namespace kapro {

// Sends a label file to a port as a single line of text and returns true when something failed. A
// file that does not exist returns true without a message, while the other failures go through
// mostrar. An empty file sends nothing.
bool TGeraEtiquetaTesteira::EnviarArquivoPorta(const QString& arquivo, const QString& porta) {
    disparaSomErro = false; // the failure flag of this channel: every message sets it
    if (!QFile::exists(arquivo)) {
        disparaSomErro = true;
        return true;
    }
    QString texto;
    QFile entrada(arquivo);
    if (!entrada.open(QIODevice::ReadOnly | QIODevice::Text)) {
        mostrar(QStringLiteral("Problemas ao ler o arquivo de impressão \"%1\"!").arg(arquivo), 20);
    } else {
        QTextStream leitor(&entrada); // the label files are UTF-8, the system code page here
        // readLine drops the line ends, so the file's lines are run together: "AB" and "CD" on two
        // lines become "ABCD".
        while (!leitor.atEnd())
            texto += leitor.readLine();
        // Checked after the loop because reading stops in the same way at the end of the file and
        // on an error; the stream and the file each keep their own error state.
        if (leitor.status() != QTextStream::Ok || entrada.error() != QFileDevice::NoError)
            mostrar(QStringLiteral("Problemas ao ler o arquivo de impressão \"%1\"!").arg(arquivo), 20);
    }
    if (texto.isEmpty())
        return disparaSomErro;

    // The one line end the printer receives, replacing those removed while reading.
    const QString completo = texto + QStringLiteral("\r\n");
    // The default printer gets text to be drawn by the print system, whereas a port gets the raw
    // UTF-8 bytes.
    const FalhaPorta falha = portaImpressoraPadrao(porta) ? imprimirNaImpressoraPadrao(completo)
                                                          : escreverNaPorta(porta, completo.toUtf8());
    // The output functions only name the failed step; the operator's message is chosen here.
    // Success leaves the flag as the reading part set it.
    switch (falha) {
    case FalhaPorta::Nenhuma:
        break;
    case FalhaPorta::Conexao:
        mostrar(QStringLiteral("Problemas ao abrir conexão com a porta %1 da impressora !").arg(porta), 20);
        break;
    case FalhaPorta::Abertura:
        mostrar(QStringLiteral("Problemas ao abrir a porta %1 da impressora !").arg(porta), 20);
        break;
    case FalhaPorta::Escrita:
        mostrar(QStringLiteral("Problemas ao enviar dados para a impressora !"), 20);
        break;
    case FalhaPorta::Fechamento:
        mostrar(QStringLiteral("Problemas ao fechar a conexão com a impressora !"), 20);
        break;
    }
    return disparaSomErro;
}

// Returns 0 once the job is handed over, otherwise the code of the failed step, so callers can
// test the result against 0.
int TGeraEtiquetaTesteira::EnviarArquivoSpool(const QString& arquivo, const QString& impressora) {
    const ResultadoSpool r = enviarJobSpool(arquivo, impressora);
    // Appended to the messages of the three later steps; the message for a queue that cannot be
    // opened goes without the code.
    const QString codigo = QStringLiteral("\r\rCódigo Técnico do Erro => %1").arg(r.codigo);
    switch (r.falha) {
    case EtapaSpool::Nenhuma:
        return 0;
    case EtapaSpool::Abertura:
        mostrar(QStringLiteral(
                    "Impressora Padrão não localizada !\rCaso não exista impressora Padrão Instale uma ou "
                    "use impressão diretamente para porta da Impressora selecionando por exemplo a porta "
                    "\"LPT1\"!"),
                9);
        break;
    case EtapaSpool::Adicao:
        mostrar(QStringLiteral("Problemas ao adicionar a impressão na fila de Impressão!") + codigo, 9);
        break;
    case EtapaSpool::Transferencia:
        mostrar(QStringLiteral("Problemas ao transferir dados da impressão para fila de Impressão!") + codigo,
                9);
        break;
    case EtapaSpool::Escalonamento:
        mostrar(QStringLiteral("Problemas ao escalonar impressão na fila de Impressão!") + codigo, 9);
        break;
    }
    return r.codigo;
}

} // namespace kapro
