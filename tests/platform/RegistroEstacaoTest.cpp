// The station's lasting log: one line per entry with time, level, station and line, rotated by size,
// and never a password.
#include "platform/RegistroEstacao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace kapro {
namespace {

class RegistroEstacao : public ::testing::Test {
protected:
    void SetUp() override {
        m_anterior = qgetenv("KAPRO_LOG_DIR");
        qputenv("KAPRO_LOG_DIR", m_dir.path().toUtf8());
    }
    void TearDown() override { qputenv("KAPRO_LOG_DIR", m_anterior); }
    QString conteudo(const QString& nome = QStringLiteral("kapro-estacao.log")) {
        QFile f(m_dir.filePath(nome));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QTemporaryDir m_dir;
    QByteArray m_anterior;
};

TEST_F(RegistroEstacao, OneLinePerEntryWithTimeLevelStationAndLine) {
    registrarEstacao(NivelRegistro::Erro, QStringLiteral("LINHA1"), 2,
                     QStringLiteral("ERROR_0002 - sem peso\r\nfim"));
    registrarEstacao(NivelRegistro::Aviso, QStringLiteral("LINHA1"), 0, QStringLiteral("Porta indisponível"));
    const QStringList linhas = conteudo().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(linhas.size(), 2);
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral(
                R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} ERRO estacao=LINHA1 linha=2 ERROR_0002 - sem peso  fim$)"))
            .match(linhas[0])
            .hasMatch())
        << linhas[0].toStdString();
    EXPECT_TRUE(linhas[1].endsWith(QStringLiteral("AVISO estacao=LINHA1 linha=- Porta indisponível")));
}

// A reading pass's held-back lines go in one write, each a whole entry of its own, masked.
TEST_F(RegistroEstacao, SeveralEntriesAtOnceAreEachALine) {
    registrarEstacao(NivelRegistro::Info, QStringLiteral("LINHA2"), 3,
                     QStringList{QStringLiteral("Inicia While\nfim"), QStringLiteral("password=xyz987")});
    const QStringList linhas = conteudo().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(linhas.size(), 2);
    EXPECT_TRUE(linhas[0].endsWith(QStringLiteral(" INFO estacao=LINHA2 linha=3 Inicia While fim")));
    EXPECT_TRUE(linhas[1].endsWith(QStringLiteral(" INFO estacao=LINHA2 linha=3 password=***")));
}

// Without KAPRO_LOG_DIR the log is the station's own, in a folder named after the station and the
// database (never the rest of a server's address); KAPRO_LOG_DIR names the folder as it is.
TEST_F(RegistroEstacao, TheDefaultFolderBelongsToTheStationAndItsDatabase) {
    const QString base =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath("kapro/logs");
    const struct {
        const char* estacao;
        const char* banco;
        const char* pasta;
    } casos[] = {
        {"ESTACAO-L1", "/var/lib/kapro/planta.db", "ESTACAO-L1-planta.db"},
        {"Linha 2/B", "postgresql://kapro:segredo@10.0.0.5:5432/fabrica?sslmode=require",
         "Linha_2_B-fabrica"},
    };
    for (const auto& c : casos) {
        definirEstacaoDoRegistro(QString::fromUtf8(c.estacao), QString::fromUtf8(c.banco));
        EXPECT_EQ(pastaRegistro(), m_dir.path()) << c.pasta;
        qunsetenv("KAPRO_LOG_DIR");
        EXPECT_EQ(pastaRegistro(), QDir(base).filePath(QString::fromUtf8(c.pasta)));
        qputenv("KAPRO_LOG_DIR", m_dir.path().toUtf8());
    }
}

TEST_F(RegistroEstacao, PasswordsAreMasked) {
    const struct {
        const char* texto;
        const char* segredo;
    } casos[] = {
        {"SET ROLE KAPRO_USER IDENTIFIED BY Segredo123", "Segredo123"},
        {"identified  by \"outra senha\" falhou", "outra senha"},
        {"[Database] RolePassword=abcDEF9", "abcDEF9"},
        {"conexão postgresql://kapro:s3nh4@servidor/kapro recusada", "s3nh4"},
        {"password=xyz987", "xyz987"},
    };
    for (const auto& c : casos) {
        registrarEstacao(NivelRegistro::Erro, QStringLiteral("E"), 1, QString::fromUtf8(c.texto));
        EXPECT_FALSE(conteudo().contains(QString::fromUtf8(c.segredo))) << c.texto;
    }
    EXPECT_TRUE(conteudo().contains(QLatin1String("postgresql://kapro:***@servidor/kapro recusada")));
}

TEST_F(RegistroEstacao, FilesRotateBySizeKeepingFourOldOnes) {
    const QString linha(2000, u'x');
    for (int i = 0; i < 6 * 1024 * 1024 / 2000; ++i)
        registrarEstacao(NivelRegistro::Info, QStringLiteral("E"), 1, linha);
    const QStringList arquivos = QDir(m_dir.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(arquivos, (QStringList{"kapro-estacao.1.log", "kapro-estacao.2.log", "kapro-estacao.3.log",
                                     "kapro-estacao.4.log", "kapro-estacao.log"}));
    for (const QString& a : arquivos)
        EXPECT_LE(QFileInfo(m_dir.filePath(a)).size(), 1024 * 1024) << a.toStdString();
    EXPECT_TRUE(conteudo(QStringLiteral("kapro-estacao.1.log")).endsWith(linha + u'\n'));
}

// The file stays open between entries: an entry after another process rotated or removed it goes
// to a new current file, never to the moved or removed one.
TEST_F(RegistroEstacao, EntriesFollowTheFileNameAfterAnotherProcessMovedTheFile) {
    const QString atual = m_dir.filePath(QStringLiteral("kapro-estacao.log"));
    const QString antigo = m_dir.filePath(QStringLiteral("kapro-estacao.1.log"));
    const struct {
        const char* nome;
        std::function<void()> mover;
    } casos[] = {
        {"rotated", [&] { ASSERT_TRUE(QFile::rename(atual, antigo)); }},
        {"removed", [&] { ASSERT_TRUE(QFile::remove(atual)); }},
    };
    for (const auto& c : casos) {
        QFile::remove(antigo);
        registrarEstacao(NivelRegistro::Info, QStringLiteral("E"), 1, QStringLiteral("antes"));
        c.mover();
        registrarEstacao(NivelRegistro::Info, QStringLiteral("E"), 1, QStringLiteral("depois"));
        EXPECT_TRUE(conteudo().endsWith(QStringLiteral("linha=1 depois\n"))) << c.nome;
        EXPECT_FALSE(conteudo().contains(QStringLiteral("antes"))) << c.nome;
        EXPECT_FALSE(conteudo(QStringLiteral("kapro-estacao.1.log")).contains(QStringLiteral("depois")))
            << c.nome;
        QFile::remove(atual);
    }
}

} // namespace
} // namespace kapro
