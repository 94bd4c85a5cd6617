#pragma once
// A reading thread without peripherals on a fresh database: a recording panel gives it the
// screen's datasets, the thread copies them and creates its statement set, and each reading runs the
// steps of one pass (ProcessarLeitura) on the test's thread. Label requests are captured, not
// printed.
#include "PainelTeste.h"
#include "db/TQuery.h"
#include "fixtures/DbFixture.h"
#include "labels/TEtiqueta.h"
#include "labels/TGeraEtiquetaTesteira.h"
#include "platform/DateTime.h"
#include "reading/TThreadLeitura.h"

#include <QCoreApplication>
#include <cmath>
#include <memory>
#include <ostream>
#include <vector>

// Readable texts in failure messages.
inline void PrintTo(const QString& texto, std::ostream* os) {
    *os << '"' << texto.toStdString() << '"';
}

namespace kapro::test {

class LeituraTest : public DbFixtureTest {
protected:
    void TearDown() override {
        // The calls a reading queued to the UI thread run while the thread and the database exist.
        QCoreApplication::processEvents();
        thread.reset();
    }

    // Builds the thread once the rows of the test exist.
    TThreadLeitura& iniciar() {
        thread =
            std::make_unique<TThreadLeitura>(painel, dadosDoBanco(), TThreadLeitura::Perifericos::Nenhum);
        thread->CriarQuerys();
        thread->criarEtiqueta = [this](const TEtiqueta& etq) {
            etiquetas.push_back(etq);
            return std::shared_ptr<TConclusaoEtiqueta>();
        };
        return *thread;
    }

    // One pass of the loop for a reading string; returns vERRO.
    QString ler(const QString& leitura) {
        thread->ZeraVariaveisThread();
        thread->FRetorno = leitura;
        thread->ProcessarLeitura();
        return thread->vERRO;
    }

    QString ler(Id preEtiqueta, double quilos) { return ler(db.leitura(preEtiqueta, quilos)); }

    // The reading string of a pre-label with the piece count replaced.
    QString leituraComPecas(Id preEtiqueta, double quilos, int pecas) {
        QString s = db.leitura(preEtiqueta, quilos);
        s.replace(22, 2, QStringLiteral("%1").arg(pecas, 2, 10, QLatin1Char('0')));
        return s;
    }

    static QString codigo(const QString& erro) { return erro.left(10); }
    static double hoje() { return std::floor(nowDateTime()); }

    PainelGravador painel; // outlives the thread
    std::unique_ptr<TThreadLeitura> thread;
    std::vector<TEtiqueta> etiquetas;
};

} // namespace kapro::test
