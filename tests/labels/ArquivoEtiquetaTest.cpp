// Temporary label files: created exclusively inside the folder, whatever the box number holds.
#include "labels/ArquivoEtiqueta.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kapro {
namespace {

TEST(ArquivoEtiqueta, BoxNumberNeverLeavesTheFolder) {
    QTemporaryDir dir;
    const QString pasta = dir.path() + "/";
    // Each dot, slash and space becomes an underscore: the six characters of "../../" and the one
    // after "etiqueta" make the seven in the expected name.
    auto arquivo = criarArquivoEtiqueta(pasta, "../../etc/x y");
    ASSERT_TRUE(arquivo);
    EXPECT_EQ(QFileInfo(arquivo->fileName()).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    EXPECT_EQ(QFileInfo(arquivo->fileName()).fileName(), "etiqueta_______etc_x_y");
}

TEST(ArquivoEtiqueta, TakenNameOrLinkGetsTimeStampAndIsLeftAlone) {
    QTemporaryDir dir;
    const QString pasta = dir.path() + "/";
    {
        QFile antigo(pasta + "etiqueta_1");
        ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
        antigo.write("antigo");
    }
    const QString alvo = dir.filePath("alvo");
    // The target is never created, so the link dangles. QFile::exists() reports such a name as
    // free, and a plain open for writing would create the target through it.
    ASSERT_TRUE(QFile::link(alvo, pasta + "etiqueta_2"));

    for (const char* numero : {"1", "2"}) {
        auto arquivo = criarArquivoEtiqueta(pasta, numero);
        ASSERT_TRUE(arquivo);
        const QString nome = QFileInfo(arquivo->fileName()).fileName();
        EXPECT_TRUE(nome.startsWith(QString("etiqueta_") + numero)) << nome.toStdString();
        // The time varies, so only the length is compared: 10 characters for "etiqueta_1" and 15
        // for the stamp.
        EXPECT_EQ(nome.size(), QString("etiqueta_1DDMMYY_HH_NN_SS").size()) << nome.toStdString();
        // If the taken name had been opened after all, this text would replace "antigo" and the
        // check below would see it.
        arquivo->write("novo");
    }
    QFile antigo(pasta + "etiqueta_1");
    ASSERT_TRUE(antigo.open(QIODevice::ReadOnly));
    EXPECT_EQ(antigo.readAll(), "antigo");
    EXPECT_FALSE(QFile::exists(alvo)); // the link was not followed
}

TEST(ArquivoEtiqueta, RemovedOnEveryPath) {
    QTemporaryDir dir;
    QString nome;
    {
        std::unique_ptr<QFile> arquivo = criarArquivoEtiqueta(dir.path() + "/", "9");
        // Declared after the file pointer, so it is destroyed first, while the QFile still exists.
        const RemoverArquivoEtiqueta remover(arquivo);
        nome = arquivo->fileName();
    }
    EXPECT_FALSE(QFile::exists(nome));
    EXPECT_FALSE(pastaEtiquetas().isEmpty());
    // Other users of the machine may not list, enter or change the folder.
    EXPECT_EQ(QFileInfo(pastaEtiquetas()).permissions() &
                  (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
              0);
}

} // namespace
} // namespace kapro
