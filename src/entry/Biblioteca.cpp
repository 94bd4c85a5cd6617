#include "entry/Biblioteca.h"

#include "data/U_Datamodule_Library.h"
#include "dialogs/ErrorHandling.h"
#include "dialogs/U_Erro.h"
#include "entry/U_PesquisaGlobal.h"
#include "peripherals/Avisos.h"
#include "platform/DateTime.h"
#include "screen/U_ProducaoAutomatizada.h"

#include <QApplication>
#include <QEventLoop>
#include <QScopeGuard>
#include <memory>
#include <stdexcept>

namespace kapro::entry {

namespace {

bool g_iniciada = false;
// The application object the module had to create because the host had none (owned here).
std::unique_ptr<QApplication> g_aplicacaoPropria;

void garantirAplicacao() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    if (QCoreApplication::instance())
        throw std::runtime_error("O programa hospedeiro tem um objeto de aplicação sem suporte a janelas.");
    static int argc = 1;
    static char nome[] = "producao";
    static char* argv[] = {nome, nullptr};
    g_aplicacaoPropria = std::make_unique<QApplication>(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
}

// Clears the global reference first, so code running during the destruction finds it empty.
template <class T> void liberar(QPointer<T>& referencia) {
    T* objeto = referencia.data();
    referencia.clear();
    delete objeto;
}

} // namespace

void iniciarBiblioteca() {
    if (g_iniciada)
        return;
    garantirAplicacao();
    F_PesquisaGlobal = new TF_PesquisaGlobal();
    F_PesquisaGlobal2 = new TF_PesquisaGlobal2();
    F_PesquisaGlobal5 = new TF_PesquisaGlobal5();
    F_PesquisaGlobal5Report = new TF_PesquisaGlobal5Report();
    F_Erro = new TF_Erro();
    DataModule_Library = new TDataModule_Library();
    g_iniciada = true;
}

bool bibliotecaIniciada() {
    return g_iniciada;
}

int idiomaDosParametros(const QStringList& parametros) {
    for (const QString& linha : parametros) {
        if (linha.section(QLatin1Char('='), 0, 0).compare(QLatin1String("LANGUAGE"), Qt::CaseInsensitive) !=
            0)
            continue;
        bool ok = false;
        const int idioma = linha.section(QLatin1Char('='), 1).toInt(&ok);
        return ok ? idioma : 1;
    }
    return 1;
}

void sincronizarBanco(DbHandle handle) {
    iniciarBiblioteca();
    setExceptionHandler([](std::exception_ptr e) {
        if (F_Erro)
            F_Erro->Translate(nullptr, exceptionMessage(e));
        else
            qCritical("%s", qUtf8Printable(exceptionMessage(e)));
    });
    TDatabase& database = DataModule_Library->Database1;
    database.close();
    database.adoptHandle(handle);
    const QString parametros = ParametrosSessaoBDE();
    database.releaseHandle();
    database.params() = parametros.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    database.adoptHandle(handle);
    DataModule_Library->siLangDispatcher_Main.setActiveLanguage(idiomaDosParametros(database.params()));
}

Relogios& relogios() {
    static Relogios r{[] { return DataHoraServidor(); }, [] { return nowDateTime(); }};
    return r;
}

bool relogiosDivergentes(double servidor, double local) {
    constexpr double kTresHoras = 0.125;
    return servidor - kTresHoras > local || servidor + kTresHoras < local;
}

QString avisoRelogio() {
    return QStringLiteral("Data/hora do servidor é muito diferente do computador local.");
}

TF_ProducaoAutomatizada* criarTelaProducao() {
    auto* tela = new TF_ProducaoAutomatizada();
    F_ProducaoAutomatizada = tela;
    return tela;
}

void exibirProducaoAutomatizada(bool modal) {
    QPointer<TF_ProducaoAutomatizada> tela = criarTelaProducao();
    if (!modal) {
        tela->setAttribute(Qt::WA_DeleteOnClose);
        tela->show();
        return;
    }
    const auto destruir = qScopeGuard([&tela] { delete tela.data(); });
    if (relogiosDivergentes(relogios().servidor(), relogios().local())) {
        exibirAviso({QStringLiteral("Advertência"), avisoRelogio(), QMessageBox::Warning});
        return;
    }
    // Modal through a loop of its own, not QDialog::exec(): starting a run changes the title-bar
    // icons, which hides and re-shows the window, and a hidden dialog ends its exec() loop (and with
    // it the screen and the run). This loop ends only when the screen is closed and gone.
    tela->setWindowModality(Qt::ApplicationModal);
    QEventLoop laco;
    QObject::connect(tela, &QObject::destroyed, &laco, &QEventLoop::quit);
    QObject::connect(tela, &QDialog::finished, &laco, &QEventLoop::quit);
    tela->show();
    laco.exec();
}

void finalizarBiblioteca() {
    // The screen's reading threads use the shared connection: the screen goes before the data module.
    liberar(F_ProducaoAutomatizada);
    liberar(F_PesquisaGlobal);
    liberar(F_PesquisaGlobal2);
    liberar(F_PesquisaGlobal5);
    liberar(F_PesquisaGlobal5Report);
    liberar(F_Erro);
    liberar(DataModule_Library);
    setExceptionHandler(nullptr);
    g_iniciada = false;
    g_aplicacaoPropria.reset();
}

} // namespace kapro::entry
