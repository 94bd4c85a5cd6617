#include "data/U_Datamodule_Library.h"

#include "data/RolePassword.h"
#include "db/DatabaseError.h"
#include "db/TQuery.h"
#include "platform/Format.h"
#include "server/Server.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace kapro {

QPointer<TDataModule_Library> DataModule_Library;

namespace {

const QString kSetEmpresa = QStringLiteral("BEGIN KAPRO.PKG_KAPRO.SET_EMPRESA(:empresa); END;");

void runSetEmpresa(TQuery& q, double empresa) {
    q.setSql(kSetEmpresa);
    q.paramByName(QStringLiteral("empresa")).setAsFloat(empresa);
    q.execSql();
}

// SET ROLE cannot bind its password, so the text is checked to be a plain word before it is spliced.
QString checkedRolePassword(const TDatabase& database) {
    QString databasePath = database.paramValue(QStringLiteral("DATABASE PATH"));
    if (databasePath.isEmpty())
        databasePath = qEnvironmentVariable("KAPRO_DB");
    const std::optional<QString> password = rolePassword(databasePath);
    if (!password)
        throw DatabaseError(
            QStringLiteral("Senha do papel KAPRO_USER não configurada (variável KAPRO_ROLE_PASSWORD "
                           "ou [Database] RolePassword em %1).")
                .arg(rolePasswordFile()));
    if (!server::isValidRolePassword(*password))
        throw DatabaseError(
            QStringLiteral("Senha do papel KAPRO_USER configurada com caracteres inválidos."));
    return *password;
}

} // namespace

TDataModule_Library::TDataModule_Library(QObject* owner) : QObject(owner) {
    setObjectName(QStringLiteral("DataModule_Library"));
    Database1.afterConnect = [this](TDatabase& sender) { Database1AfterConnect(sender); };
    DataModuleCreate();
}

TDataModule_Library::~TDataModule_Library() {
    Database1.afterConnect = nullptr;
}

void TDataModule_Library::DataModuleCreate() {
    loadTranslation(translationFilePath());
}

QString TDataModule_Library::translationFilePath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("traducaodevexpress.ini"));
}

void TDataModule_Library::loadTranslation(const QString& path) {
    if (!QFileInfo::exists(path) || !cxLocalizer.loadFromFile(path))
        return;
    cxLocalizer.setLanguageIndex(1);
    cxLocalizer.setActive(true);
}

void TDataModule_Library::SetEmpresa(double codigo_empresa) {
    TQuery q;
    runSetEmpresa(q, codigo_empresa);
}

void TDataModule_Library::Database1AfterConnect(TDatabase& sender) {
    // The statements run on the session sender has just opened (first or again, after a lost one),
    // reached through a name of its own: sender may be inside its open(), which holds its connect lock.
    TDatabase sessao(sender.databaseName() + QStringLiteral("$AfterConnect"));
    sessao.adoptHandle(sender.handle()); // adopted, so never closed by sessao
    TQuery q(sessao.databaseName());
    const QString password = checkedRolePassword(sender);
    q.setSql(QStringLiteral("SET ROLE KAPRO_USER IDENTIFIED BY ") + password);
    try {
        q.execSql();
    } catch (const DatabaseError& error) {
        // The database may echo the statement; the password never leaves this function.
        throw DatabaseError(QString(error.message()).replace(password, QStringLiteral("********")));
    }
    q.setSql(QStringLiteral("BEGIN KAPRO.SET_NLS_PARAMETERS; END;"));
    q.execSql();
    double empresa = 1;
    if (!parseNumber(sender.paramValue(QStringLiteral("DEFAULT COMPANY")), empresa))
        empresa = 1;
    runSetEmpresa(q, empresa);
}

} // namespace kapro
