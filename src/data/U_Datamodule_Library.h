#pragma once
// The shared data module: the one connection every statement of the module runs on (Database1,
// database name "Data_Base"), the language dispatcher and the localizer of Qt's own texts.
// Created at library start-up and destroyed by LibExit; lives on the UI thread.
#include "data/DatabaseRoutines.h"
#include "data/TcxLocalizer.h"
#include "data/TsiLangDispatcher.h"
#include "db/TDatabase.h"

#include <QObject>
#include <QPointer>

namespace kapro {

class TDataModule_Library : public QObject {
    Q_OBJECT
public:
    explicit TDataModule_Library(QObject* owner = nullptr); // runs DataModuleCreate
    ~TDataModule_Library() override;

    TDatabase Database1{QStringLiteral("Data_Base")};
    TsiLangDispatcher siLangDispatcher_Main;
    TcxLocalizer cxLocalizer;

    // Sets the session's current company.
    void SetEmpresa(double codigo_empresa);
    // After-connect handler of Database1: prepares a session the module opened by itself (role,
    // national-language settings, current company from the parameter DEFAULT COMPANY, default 1).
    void Database1AfterConnect(TDatabase& sender);
    // Loads the localizer from the file when it exists (language index 1) and activates it.
    void loadTranslation(const QString& path);
    // "traducaodevexpress.ini" in the folder of the host executable.
    static QString translationFilePath();

private:
    void DataModuleCreate();
};

// The single instance; cleared when it is destroyed.
extern QPointer<TDataModule_Library> DataModule_Library;

} // namespace kapro
