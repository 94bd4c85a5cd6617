// The weighing record: numbered in the writer's transaction, insert-only on both back ends, and every
// way of tampering with it found by the verifier at the entry where it happened.
#include "fixtures/DbFixture.h"

#include "db/DatabaseError.h"
#include "db/SqliteConnection.h"
#include "db/TDatabase.h"
#include "server/RegistroPesagem.h"
#include "server/VerificacaoPesagem.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace kapro::test {
namespace {

const QString kEstacao = QStringLiteral("ESTACAO-A");

// Runs raw SQL past the record's guards, as someone with the database's files or its owner's rights
// could: on the file the triggers are dropped, on the server disabled and the grants given back.
// `%1` stands for the table's name.
void semProtecao(DbFixture& db, const QString& sql) {
    if (onServer()) {
        const QString t = QStringLiteral("kapro_pcp.registro_pesagem");
        onDatabase(db.name(), QStringLiteral("ALTER TABLE %1 DISABLE TRIGGER USER; "
                                             "GRANT UPDATE, DELETE ON %1 TO CURRENT_USER; ")
                                      .arg(t) +
                                  sql.arg(t));
        return;
    }
    const QString texto =
        QStringLiteral("DROP TRIGGER IF EXISTS \"kapro_pcp.tg_registro_pesagem_altera\"; "
                       "DROP TRIGGER IF EXISTS \"kapro_pcp.tg_registro_pesagem_exclui\"; ") +
        sql.arg(QStringLiteral("\"kapro_pcp.registro_pesagem\""));
    db::sqliteConnectionFor(db.handle())->exec(texto.toUtf8().constData());
}

class RegistroPesagemTest : public ::testing::Test {
protected:
    void SetUp() override {
        server::criarChavePesagem(m_pasta.filePath(QStringLiteral("a.key")));
        server::criarChavePesagem(m_pasta.filePath(QStringLiteral("outra.key")));
        m_chave = server::lerChavePesagem(m_pasta.filePath(QStringLiteral("a.key")));
        db.basicPlant();
    }

    // A box of `kg` net recorded with its entry, as the reading records it: lot entry, log row, entry.
    // `situacao`: the label outcome its row keeps.
    server::EntradaPesagem caixa(server::RegistroPesagem& registro, double kg, const char* situacao = "P") {
        const Id lote = db.loteEntrada({{"peso", kg},
                                        {"tara_total", 0.8},
                                        {"nome_terminal", kEstacao},
                                        {"numero_caixa", QStringLiteral("CX%1").arg(kg)}});
        const Id log = db.producaoAutomatica(
            {{"id_lote_entrada", lote}, {"string_plc", "leitura"}, {"situacao_etiqueta", situacao}});
        server::EntradaPesagem e;
        e.dataServidor = 46000.5;
        e.relogioEstacao = 46000.5;
        e.linha = 1;
        e.leitura = QStringLiteral("leitura");
        e.quadros = QByteArrayLiteral("\x02+020.500kg\r");
        e.bruto = kg + 0.8;
        e.tara = 0.8;
        e.liquido = kg;
        e.numeroCaixa = QStringLiteral("CX%1").arg(kg);
        e.resultado = QStringLiteral("Gerado Lote Entrada");
        e.idProducaoAutomatica = log;
        e.idLoteEntrada = lote;
        registro.gravar(e);
        return e;
    }

    void tresCaixas() {
        server::RegistroPesagem registro(QStringLiteral("Data_Base"), kEstacao, m_chave);
        for (const double kg : {10.0, 11.0, 12.0})
            caixa(registro, kg);
    }

    // Three boxes, each followed by its printed label's entry: entries 1 (box CX10), 2 (its label),
    // 3 (CX11), 4, 5 (CX12), 6.
    void tresCaixasComEtiquetas() {
        server::RegistroPesagem registro(QStringLiteral("Data_Base"), kEstacao, m_chave);
        for (const double kg : {10.0, 11.0, 12.0}) {
            const server::EntradaPesagem c = caixa(registro, kg, "I");
            server::EntradaPesagem etiqueta = server::entradaDaEtiqueta(
                c, QStringLiteral("I"), QString(),
                QStringLiteral("NUMERO_CAIXA=%1\nNUMERO_ALIBI=%2").arg(c.numeroCaixa).arg(c.numero));
            registro.gravarApos(etiqueta, c);
        }
    }

    server::ResultadoVerificacao verificar(const QByteArray& chave) {
        return server::verificarRegistroPesagem(QStringLiteral("Data_Base"), {},
                                                [chave](const QString&) { return chave; });
    }

    DbFixture db;
    QTemporaryDir m_pasta;
    QByteArray m_chave;
};

TEST_F(RegistroPesagemTest, EntriesAreNumberedWithoutGapsAndARolledBackOneLeavesNone) {
    server::RegistroPesagem registro(QStringLiteral("Data_Base"), kEstacao, m_chave);
    EXPECT_EQ(caixa(registro, 10).numero, 1);
    {
        Transaction desfeita;
        EXPECT_EQ(caixa(registro, 11).numero, 2);
    } // rolled back
    EXPECT_EQ(caixa(registro, 12).numero, 2);
    const server::ResultadoVerificacao r = verificar(m_chave);
    EXPECT_TRUE(r.integro()) << r.falha.toStdString();
    EXPECT_EQ(r.entradas, 2);
    EXPECT_EQ(r.estacoes, QStringList{kEstacao});
}

TEST_F(RegistroPesagemTest, TheTableRefusesChangesAndRemovals) {
    tresCaixas();
    for (const char* sql : {"update kapro_pcp.registro_pesagem set peso_liquido = 1 where numero_alibi = 2",
                            "delete from kapro_pcp.registro_pesagem where numero_alibi = 3"}) {
        SCOPED_TRACE(sql);
        EXPECT_THROW(db.exec(QString::fromLatin1(sql)), DatabaseError);
    }
    EXPECT_EQ(db.count(QStringLiteral("kapro_pcp.registro_pesagem")), 3);
    if (onServer()) { // nor has any role, the stations' own included, a grant for them
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from pg_class c, aclexplode(c.relacl) a "
                                           "where c.relname = 'registro_pesagem' "
                                           "and a.privilege_type in ('UPDATE', 'DELETE', 'TRUNCATE')"))
                      .toInt(),
                  0);
        EXPECT_EQ(
            db.scalar(QStringLiteral("select count(*) from pg_class c, aclexplode(c.relacl) a "
                                     "where c.relname = 'registro_pesagem' and a.privilege_type = 'INSERT'"))
                .toInt(),
            1);
    }
}

// A label's entry follows its box's in the chain; one written after an entry that is no longer the
// station's last (a lost race, a stale view) is refused by the unique rule of the numbers.
TEST_F(RegistroPesagemTest, LabelEntriesFollowTheirBoxesAndAStaleLastEntryIsRefused) {
    tresCaixasComEtiquetas();
    const server::ResultadoVerificacao r = verificar(m_chave);
    EXPECT_TRUE(r.integro()) << r.falha.toStdString();
    EXPECT_EQ(r.entradas, 6);

    server::RegistroPesagem registro(QStringLiteral("Data_Base"), kEstacao, m_chave);
    const server::EntradaPesagem caixa5 = *server::entradaPesagem(QStringLiteral("Data_Base"), kEstacao, 5);
    server::EntradaPesagem tardia =
        server::entradaDaEtiqueta(caixa5, QStringLiteral("V"), QString(), QString());
    EXPECT_THROW(
        {
            Transaction transacao;
            registro.gravarApos(tardia, caixa5); // number 6 is taken
            transacao.commit();
        },
        DatabaseError);
    EXPECT_EQ(db.count(QStringLiteral("kapro_pcp.registro_pesagem")), 6);
}

struct Violacao {
    const char* nome;
    const char* sql;             // raw, past the guards; %1 the table
    bool outraChave;             // verified with another station's key
    int entrada;                 // the entry reported first
    const char* falha;           // the start of the reported fault
    bool comEtiquetas = false;   // on tresCaixasComEtiquetas
    std::int64_t etiquetaDe = 0; // a label entry of box CX12 added, signed, saying it is this entry's
};

const Violacao kViolacoes[] = {
    {"TamperedWeight", "UPDATE %1 SET peso_liquido = 10.5 WHERE numero_alibi = 2", false, 2,
     "o hash não confere"},
    {"TamperedWeightWithItsHashRedone", nullptr, false, 2, "o MAC não confere"},
    {"DeletedEntry", "DELETE FROM %1 WHERE numero_alibi = 2", false, 3, "falta a entrada 2"},
    {"ReorderedEntries",
     "UPDATE %1 SET numero_alibi = 0 WHERE numero_alibi = 2; UPDATE %1 SET numero_alibi = 2 WHERE "
     "numero_alibi = 3; "
     "UPDATE %1 SET numero_alibi = 3 WHERE numero_alibi = 0",
     false, 2, "o hash não confere"},
    {"DeletedNewestEntry", "DELETE FROM %1 WHERE numero_alibi = 3", false, 0, "a caixa CX12"},
    {"WrongKey", nullptr, true, 1, "o MAC não confere"},
    {"TamperedLabelOutcome", "UPDATE %1 SET situacao_etiqueta = 'F' WHERE numero_alibi = 4", false, 4,
     "o hash não confere", true},
    {"TamperedLabelValues", "UPDATE %1 SET valores_etiqueta = 'NUMERO_ALIBI=9' WHERE numero_alibi = 2", false,
     2, "o hash não confere", true},
    {"DeletedLabelEntry", "DELETE FROM %1 WHERE numero_alibi = 4", false, 5, "falta a entrada 4", true},
    {"DeletedNewestLabelEntry", "DELETE FROM %1 WHERE numero_alibi = 6", false, 0,
     "a etiqueta da caixa CX12 (entrada 5)", true},
    {"LabelEntryOfAnotherBox", nullptr, false, 7, "a etiqueta da entrada 7 é da caixa \"CX12\", a entrada 1",
     true, 1},
    {"LabelEntryOfALabelEntry", nullptr, false, 7, "a etiqueta da entrada 7 diz ser da entrada 6", true, 6},
    {"LabelEntryOfALaterEntry", nullptr, false, 7, "a etiqueta da entrada 7 diz ser da entrada 8", true, 8},
};

class ViolacaoTest : public RegistroPesagemTest, public ::testing::WithParamInterface<Violacao> {};

TEST_P(ViolacaoTest, TheVerifierFindsItAtTheEntryWhereItHappened) {
    const Violacao& v = GetParam();
    if (v.comEtiquetas)
        tresCaixasComEtiquetas();
    else
        tresCaixas();
    if (v.etiquetaDe != 0) {
        // Written with the key, as a faulty writer would: only what it links to gives it away.
        server::RegistroPesagem registro(QStringLiteral("Data_Base"), kEstacao, m_chave);
        server::EntradaPesagem e = server::entradaDaEtiqueta(
            *server::entradaPesagem(QStringLiteral("Data_Base"), kEstacao, 5), QStringLiteral("I"), {}, {});
        e.numeroAlibiCaixa = v.etiquetaDe;
        registro.gravar(e);
    } else if (v.sql) {
        semProtecao(db, QString::fromLatin1(v.sql));
    } else if (!v.outraChave) {
        // The weight changed and the chain rebuilt from there, as one who can read the code but not
        // the key would: entry 2 and those after it get hashes that fit.
        server::EntradaPesagem e2 = *server::entradaPesagem(QStringLiteral("Data_Base"), kEstacao, 2);
        server::EntradaPesagem e3 = *server::entradaPesagem(QStringLiteral("Data_Base"), kEstacao, 3);
        const QString h1 = server::entradaPesagem(QStringLiteral("Data_Base"), kEstacao, 1)->hash;
        e2.liquido = 10.5;
        const QString h2 = server::hashEntrada(h1, e2);
        semProtecao(db, QStringLiteral("UPDATE %1 SET peso_liquido = 10.5, hash = '") + h2 +
                            QStringLiteral("' WHERE numero_alibi = 2; UPDATE %1 SET hash = '") +
                            server::hashEntrada(h2, e3) + QStringLiteral("' WHERE numero_alibi = 3"));
    }
    const QByteArray chave =
        v.outraChave ? server::lerChavePesagem(m_pasta.filePath(QStringLiteral("outra.key"))) : m_chave;
    const server::ResultadoVerificacao r = verificar(chave);
    ASSERT_FALSE(r.integro());
    EXPECT_TRUE(r.falha.startsWith(QString::fromUtf8(v.falha))) << r.falha.toStdString();
    if (v.entrada == 0)
        EXPECT_FALSE(r.entrada);
    else
        EXPECT_EQ(r.entrada ? r.entrada->numero : 0, v.entrada);
}

INSTANTIATE_TEST_SUITE_P(RegistroPesagem, ViolacaoTest, ::testing::ValuesIn(kViolacoes),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST_F(RegistroPesagemTest, ABoxWhoseWeightDisagreesWithItsEntryIsFound) {
    tresCaixas();
    db.exec(QStringLiteral("update kapro_pcp.lote_entrada set peso = 11.2 where peso = 11"));
    const server::ResultadoVerificacao r = verificar(m_chave);
    EXPECT_TRUE(r.falha.startsWith(QStringLiteral("peso líquido da caixa 11.200 kg")))
        << r.falha.toStdString();
    EXPECT_EQ(r.entrada ? r.entrada->numero : 0, 2);
}

// The bytes an entry's hash covers are QJsonDocument's compact text of its fields, whatever the texts
// hold (entries written before must keep verifying), and its times are the calendar's.
TEST(ConteudoCanonicoTest, IsTheCompactJsonOfTheFieldsForEveryText) {
    QString ascii;
    for (char16_t u = 0; u < 0x80; ++u)
        ascii += QChar(u);
    const QString textos[] = {QString(),
                              QStringLiteral("Gerado Lote Entrada"),
                              ascii,
                              QStringLiteral("a\"b\\c\nd"),
                              QStringLiteral("Salmão 5ºC €"),
                              QStringLiteral("\u00e7\t\u00e3"),
                              QString::fromUtf16(u"\U0001F41F"),
                              QString(QChar(0xD800)) + u'x'};
    for (const QString& texto : textos) {
        SCOPED_TRACE(texto.toStdString());
        for (const bool daEtiqueta : {false, true}) {
            server::EntradaPesagem e;
            e.estacao = kEstacao;
            e.dataServidor = 46000.5;
            e.relogioEstacao = 2 + 59.0 / 86400;
            e.leitura = texto;
            e.bruto = 20.4;
            e.numeroAlibiCaixa = daEtiqueta ? 7 : 0;
            e.valoresEtiqueta = texto;
            const QByteArray conteudo = server::conteudoCanonico(e);
            const QJsonArray campos = QJsonDocument::fromJson(conteudo).array();
            EXPECT_EQ(QJsonDocument(campos).toJson(QJsonDocument::Compact), conteudo);
            ASSERT_EQ(campos.size(), daEtiqueta ? 21 : 17);
            EXPECT_EQ(campos[2].toString(), QStringLiteral("2025-12-09T12:00:00"));
            EXPECT_EQ(campos[3].toString(), QStringLiteral("1900-01-01T00:00:59"));
            EXPECT_EQ(campos[8].toString(), QStringLiteral("20.400"));
            if (!texto.contains(QChar(0xD800))) {
                EXPECT_EQ(campos[6].toString(), texto);
            }
        }
    }
}

TEST(TextoGuardadoTest, EscapesControlsAndTheBackslashAndKeepsTheRest) {
    const std::pair<QString, QString> casos[] = {
        {QStringLiteral("CX 0001-A/7 \"ok\""), QStringLiteral("CX 0001-A/7 \"ok\"")},
        {QStringLiteral("a\\b"), QStringLiteral("a\\x5cb")},
        {QStringLiteral("\x02+020.500kg\r\x7f"), QStringLiteral("\\x02+020.500kg\\x0d\\x7f")},
        {QStringLiteral("Salmão"), QStringLiteral("Salmão")}};
    for (const auto& [texto, guardado] : casos)
        EXPECT_EQ(server::textoGuardado(texto), guardado) << texto.toStdString();
}

TEST_F(RegistroPesagemTest, AKeyFileIsCreatedOnceReadableByItsOwnerOnly) {
    const QString arquivo = m_pasta.filePath(QStringLiteral("pasta/nova.key"));
    EXPECT_TRUE(server::criarChavePesagem(arquivo));
    const QByteArray chave = server::lerChavePesagem(arquivo);
    EXPECT_FALSE(server::criarChavePesagem(arquivo)); // never replaced
    EXPECT_EQ(server::lerChavePesagem(arquivo), chave);
    EXPECT_EQ(QFile::permissions(arquivo) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_THROW(server::lerChavePesagem(m_pasta.filePath(QStringLiteral("ausente.key"))),
                 std::runtime_error);
}

} // namespace
} // namespace kapro::test
