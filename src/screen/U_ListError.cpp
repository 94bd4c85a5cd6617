/*
 * Prints the error catalogue: the constructor binds the query's rows and the before-print handler
 * to the report, and showing it rereads the rows and runs the preview.
 */
#include "screen/U_ListError.h"

#include "dialogs/U_Preview.h"
#include "screen/ErrorCatalogue.h"

namespace kapro {

TListError::TListError(std::function<QImage()> logotipoEmpresa)
    : Q_ListError(QStringLiteral("Data_Base")), ppRListError(listErrorLayout()),
      m_logotipoEmpresa(std::move(logotipoEmpresa)) {
    Q_ListError.setSql(listErrorSql());
    ppRListError.pipeline = [this] { return report::rowsOf(Q_ListError); };
    ppRListError.beforePrint = [this] { ppRListErrorBeforePrint(); };
}

void TListError::ppRListErrorBeforePrint() {
    report::Element* ppImage2 = ppRListError.find(QStringLiteral("ppImage2"));
    if (!ppImage2 || !ppImage2->visible || ppImage2->tag != 0)
        return;
    // The mark and the empty image are set before the loader runs, so a loader that throws is not
    // retried and leaves a blank logo.
    ppImage2->tag = 1;
    ppImage2->image = QImage();
    try {
        if (m_logotipoEmpresa)
            ppImage2->image = m_logotipoEmpresa();
    } catch (...) {
        // A report without the logo still prints.
    }
}

void TListError::exibirTabelaErros(QWidget* owner) {
    Q_ListError.close();
    Q_ListError.open();
    TF_Preview preview(owner);
    F_Preview = &preview;
    preview.Execute(ppRListError);
}

} // namespace kapro
