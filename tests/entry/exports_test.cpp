// The module as a host sees it: the built library loaded at run time, its exported symbols, and the
// documented calling order through the three entry points.
#include "host_session.h"

#include "entry/ProducaoExports.h"
#include "fixtures/ModalBox.h"
#include "platform/DynamicLibrary.h"

#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

using namespace kapro;

namespace {

const QString kLibrary = QStringLiteral(KAPRO_BIN_DIR "/libproducao.so");

struct Module {
    DBSyncFn DBSync;
    ExFProducaoAutomatizadaFn Ex_F_ProducaoAutomatizada;
    LibExitFn LibExit;
};

// Loaded once and kept: a host unloads the module only when it ends.
const Module& module() {
    static const Module m = [] {
        QString error;
        void* library = loadSharedLibrary(kLibrary, &error);
        if (!library)
            throw std::runtime_error(error.toStdString());
        return Module{
            reinterpret_cast<DBSyncFn>(resolveSymbol(library, kDBSyncName)),
            reinterpret_cast<ExFProducaoAutomatizadaFn>(resolveSymbol(library, kExFProducaoAutomatizadaName)),
            reinterpret_cast<LibExitFn>(resolveSymbol(library, kLibExitName))};
    }();
    return m;
}

QWidget* topLevelOfClass(const char* className) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qstrcmp(w->metaObject()->className(), className) == 0)
            return w;
    return nullptr;
}

} // namespace

TEST(Exports, TheLibraryExportsExactlyTheThreeEntryPoints) {
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), kLibrary});
    ASSERT_TRUE(nm.waitForFinished());
    QStringList exported;
    for (const QString& line : QString::fromLocal8Bit(nm.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QStringList parts = line.simplified().split(QLatin1Char(' '));
        // The linker's own markers of the data segment are not symbols of the module.
        static const QStringList linkerMarkers{QStringLiteral("__bss_start"), QStringLiteral("_edata"),
                                               QStringLiteral("_end")};
        if (parts.size() == 3 && parts[1] != QLatin1String("A") && !linkerMarkers.contains(parts[2]))
            exported << parts[2];
    }
    exported.sort();
    EXPECT_EQ(exported, QStringList({QStringLiteral("DBSync"), QStringLiteral("Ex_F_ProducaoAutomatizada"),
                                     QStringLiteral("LibExit")}));
}

TEST(Exports, HostCallingOrderOpensTheScreenBothWays) {
    const Module& m = module();
    ASSERT_TRUE(m.DBSync && m.Ex_F_ProducaoAutomatizada && m.LibExit);
    test::HostSession host;
    host.handOver({{QStringLiteral("USER NAME"), QStringLiteral("ana")},
                   {QStringLiteral("LANGUAGE"), QStringLiteral("3")}});

    m.DBSync(nullptr, host.handle(), nullptr);
    EXPECT_EQ(host.handOverRows(), 0); // read once, by the module

    // Non-modal: returns at once with the screen open; closing destroys it.
    m.Ex_F_ProducaoAutomatizada(nullptr, 0);
    QWidget* screen = topLevelOfClass("kapro::TF_ProducaoAutomatizada");
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->isVisible());
    QPointer<QWidget> watch = screen;
    screen->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return watch.isNull(); }, 5000));

    // Modal: returns once the screen is closed, and the screen is gone.
    QString modalClass;
    test::whenModal([&](QWidget* w) {
        modalClass = QString::fromLatin1(w->metaObject()->className());
        w->close();
    });
    m.Ex_F_ProducaoAutomatizada(nullptr, 1);
    EXPECT_EQ(modalClass, QStringLiteral("kapro::TF_ProducaoAutomatizada"));
    EXPECT_EQ(topLevelOfClass("kapro::TF_ProducaoAutomatizada"), nullptr);
    EXPECT_NE(topLevelOfClass("kapro::TF_Erro"), nullptr);

    m.LibExit();
    for (const char* name : {"kapro::TF_Erro", "kapro::TF_PesquisaGlobal", "kapro::TF_PesquisaGlobal5Report"})
        EXPECT_EQ(topLevelOfClass(name), nullptr) << name;
}

TEST(Exports, AFailureInsideAnExportReachesTheHost) {
    const Module& m = module();
    EXPECT_THROW(m.DBSync(nullptr, DbHandle{987654}, nullptr), std::exception); // never issued
    m.LibExit();
}
