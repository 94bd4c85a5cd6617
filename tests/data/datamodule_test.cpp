// The data module's own parts: the localizer of Qt's texts and the language dispatcher.
#include "data/U_Datamodule_Library.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kapro;

TEST(DataModule, LoadsTheTranslationFileAndSelectsItsFirstLanguage) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("traducaodevexpress.ini"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The section headers become the language names and the entries under them the texts. The
    // cancel text appears in both sections with different translations, so the assertions can tell
    // which language is in force.
    file.write("; tradução dos textos do Qt\n"
               "[Português (Brasil)]\n"
               "&Cancel=&Cancelar\n"
               "Select All=Selecionar tudo\n"
               "[Español]\n"
               "&Cancel=&Cancelar (es)\n");
    file.close();

    TDataModule_Library module;
    EXPECT_FALSE(module.cxLocalizer.active()); // no file next to the test program
    module.loadTranslation(path);
    EXPECT_TRUE(module.cxLocalizer.active());
    EXPECT_EQ(module.cxLocalizer.languages(),
              QStringList({QStringLiteral("Português (Brasil)"), QStringLiteral("Español")}));
    // The file names no Qt context, so one entry must serve whichever context asks; two different
    // contexts are tried.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Cancel"), QStringLiteral("&Cancelar"));
    EXPECT_EQ(QCoreApplication::translate("QWidgetTextControl", "Select All"),
              QStringLiteral("Selecionar tudo"));
    // A text without an entry comes back as its source text.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Untranslated"), QStringLiteral("Untranslated"));
}

TEST(DataModule, MissingTranslationFileLeavesQtTextsAlone) {
    TDataModule_Library module;
    module.loadTranslation(QStringLiteral("/nao/existe/traducaodevexpress.ini"));
    EXPECT_FALSE(module.cxLocalizer.active());
    // In a run of the whole program this also needs the translator of the previous test's module
    // to be gone.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Cancel"), QStringLiteral("&Cancel"));
}

TEST(DataModule, LanguageDispatcherAcceptsOneToThree) {
    TDataModule_Library module;
    TsiLangDispatcher& idioma = module.siLangDispatcher_Main;
    EXPECT_EQ(idioma.activeLanguage(), 1);
    QSignalSpy changed(&idioma, &TsiLangDispatcher::activeLanguageChanged);
    idioma.setActiveLanguage(3);
    EXPECT_EQ(idioma.activeLanguage(), 3);
    // Setting the language it already has must not emit the signal again, so the count stays at 1.
    idioma.setActiveLanguage(3);
    EXPECT_EQ(changed.count(), 1);
    // The first invalid value, 0, arrives while 3 is active, so reading 1 proves a fall back to
    // the first language, not a refusal that keeps the old one.
    for (int invalid : {0, 4, -1}) {
        idioma.setActiveLanguage(invalid);
        EXPECT_EQ(idioma.activeLanguage(), 1) << invalid;
    }
}
