// The port outputs with real targets: a file, a loopback TCP printer, a refused connection.
#include "labels/SaidaPorta.h"
#include "ReceptorTcp.h"
#include "labels/U_EtiquetaZPL.h"

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kapro {
namespace {

QByteArray ler(const QString& caminho) {
    QFile f(caminho);
    // The marker keeps a file that cannot be opened distinct from an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

// A loopback port nobody listens on.
QString portaRecusada() {
    QTcpServer s;
    // Port 0 lets the system pick a free port; its number has to be read before close(), after
    // which serverPort() returns 0.
    s.listen(QHostAddress::LocalHost, 0);
    const QString porta = QStringLiteral("tcp://127.0.0.1:%1").arg(s.serverPort());
    s.close();
    return porta;
}

TEST(EnviarTextoImpressora, WritesUtf8LineToFileReplacingOldContent) {
    QTemporaryDir dir;
    const QString porta = dir.filePath("LPT1");
    // Longer than the second text on purpose: without truncation its tail would remain in the file
    // and fail the comparison.
    EnviarTextoImpressora("antigo conteúdo bem mais longo", porta);
    EnviarTextoImpressora("^XA^FDAçúcar^FS^XZ", porta);
    EXPECT_EQ(ler(porta), QString("^XA^FDAçúcar^FS^XZ\r\n").toUtf8());

    // Text made only of blanks and line breaks is not sent, so the file is not even created.
    EnviarTextoImpressora(" \r\n ", dir.filePath("vazio"));
    EXPECT_FALSE(QFile::exists(dir.filePath("vazio")));
}

TEST(EnviarTextoImpressora, SendsToLoopbackNetworkPrinter) {
    test::ReceptorTcp impressora;
    EnviarTextoImpressora("^XA^FDÉ^FS^XZ", QStringLiteral("tcp://127.0.0.1:%1").arg(impressora.porta()));
    // Waits for the label to arrive, as the printer runs on its own thread; a timeout gives an
    // empty array and fails here.
    EXPECT_EQ(impressora.conexao(0), QString("^XA^FDÉ^FS^XZ\r\n").toUtf8());
}

TEST(EnviarTextoImpressora, UnreachablePortsRaiseThePortMessage) {
    QTemporaryDir dir;
    // A refused connection, a folder that does not exist and an address without a port must all
    // raise the same message, with the port as it was given.
    for (const QString& porta :
         {portaRecusada(), dir.filePath("sem/pasta/LPT1"), QStringLiteral("tcp://127.0.0.1")}) {
        try {
            EnviarTextoImpressora("^XA^XZ", porta);
            // Without this, a call that throws nothing would pass unnoticed.
            ADD_FAILURE() << "no failure for " << porta.toStdString();
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(QString::fromStdString(e.what()),
                      QStringLiteral("Problemas ao abrir conexão com a porta %1 da impressora !").arg(porta));
        }
    }
}

TEST(EscreverNaPorta, ReportsTheStepThatFailed) {
    QTemporaryDir dir;
    // Abertura is expected for a well-formed target that cannot be opened, Conexao for a port text
    // that names no usable target, such as a non-numeric port or an empty string.
    EXPECT_EQ(escreverNaPorta(portaRecusada(), "x"), FalhaPorta::Abertura);
    EXPECT_EQ(escreverNaPorta(QStringLiteral("tcp://127.0.0.1:notaport"), "x"), FalhaPorta::Conexao);
    EXPECT_EQ(escreverNaPorta(QString(), "x"), FalhaPorta::Conexao);
    EXPECT_EQ(escreverNaPorta(dir.filePath("nao/existe"), "x"), FalhaPorta::Abertura);
}

// The comparison is case-sensitive.
TEST(PortaImpressoraPadrao, OnlyExactNames) {
    EXPECT_TRUE(portaImpressoraPadrao("TSPRN"));
    EXPECT_TRUE(portaImpressoraPadrao("PRN"));
    EXPECT_FALSE(portaImpressoraPadrao("prn"));
    EXPECT_FALSE(portaImpressoraPadrao("Tsprn"));
}

} // namespace
} // namespace kapro
