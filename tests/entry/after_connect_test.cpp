// A data module that connects by itself (no host handle) prepares its session: the role with the
// configured password, the national-language settings and the company of DEFAULT COMPANY.
#include "data/U_Datamodule_Library.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kapro;

namespace {

// Gives each test a fresh database file, built by running kapro-db init in a temporary directory,
// and a module that points at it but has not connected yet. The tests set the role password in
// their own environment and may add parameters; the first EmpresaAtual() then opens the session.
// Both must therefore be in place before that first query.
class AfterConnect : public ::testing::Test {
protected:
    void SetUp() override {
        m_path = m_dir.filePath(QStringLiteral("estacao.db"));
        QProcess init;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Set for the child process alone, so each test can give its own process the same
        // password, another one or none.
        env.insert(QStringLiteral("KAPRO_ROLE_PASSWORD"), QStringLiteral("SENHAKAPRO2026"));
        init.setProcessEnvironment(env);
        init.start(QStringLiteral(KAPRO_BIN_DIR "/kapro-db"), {QStringLiteral("init"), m_path});
        ASSERT_TRUE(init.waitForFinished(60000));
        ASSERT_EQ(init.exitCode(), 0) << init.readAllStandardError().constData();
        m_module.Database1.params() = {QStringLiteral("DATABASE PATH=") + m_path};
    }
    void TearDown() override {
        m_module.Database1.close();
        qunsetenv("KAPRO_ROLE_PASSWORD");
    }

    // Declared before m_module and so destroyed after it: the directory goes once nothing has the
    // database open.
    QTemporaryDir m_dir;
    QString m_path;
    TDataModule_Library m_module;
};

} // namespace

TEST_F(AfterConnect, StatesTheRoleAndTheDefaultCompany) {
    qputenv("KAPRO_ROLE_PASSWORD", "SENHAKAPRO2026");
    m_module.Database1.params().append(QStringLiteral("DEFAULT COMPANY=2"));
    EXPECT_EQ(EmpresaAtual(), Variant(2)); // the first query connects
    m_module.SetEmpresa(3);
    EXPECT_EQ(EmpresaAtual(), Variant(3));
}

TEST_F(AfterConnect, CompanyOneWhenTheParameterIsNotANumber) {
    qputenv("KAPRO_ROLE_PASSWORD", "SENHAKAPRO2026");
    m_module.Database1.params().append(QStringLiteral("DEFAULT COMPANY=matriz"));
    EXPECT_EQ(EmpresaAtual(), Variant(1));
}

TEST_F(AfterConnect, AWrongPasswordFailsTheConnectionWithoutShowingIt) {
    qputenv("KAPRO_ROLE_PASSWORD", "OUTRASENHA99");
    try {
        EmpresaAtual();
        FAIL() << "connected with a wrong role password";
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        EXPECT_TRUE(message.contains(QStringLiteral("ORA-01979"))) << qPrintable(message);
        EXPECT_FALSE(message.contains(QStringLiteral("OUTRASENHA99")));
    }
    // A session whose role was refused must not stay open without it.
    EXPECT_FALSE(m_module.Database1.connected());
}

TEST_F(AfterConnect, AMissingPasswordSettingIsNamed) {
    // The variable may be inherited from the shell that runs the tests, so it is removed
    // explicitly.
    qunsetenv("KAPRO_ROLE_PASSWORD");
    try {
        EmpresaAtual();
        FAIL() << "connected without a role password";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("KAPRO_ROLE_PASSWORD")));
    }
}
