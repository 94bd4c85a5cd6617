#pragma once
// The printed error catalogue of the production screen: Q_ListError, the report ppRListError and
// the flow of the screen's button "Tabela de Erros PLC/ERP". The screen owns one TListError for
// its whole life, so that the company logo is loaded once per screen. UI thread only.
#include "db/TQuery.h"
#include "report/Report.h"

#include <QImage>
#include <functional>

class QWidget;

namespace kapro {

class TListError {
public:
    // logotipoEmpresa gives the company logo (a null image when the company has none); it is
    // called at the report's first generation only, and whatever it throws is ignored.
    explicit TListError(std::function<QImage()> logotipoEmpresa);

    TQuery Q_ListError;
    report::Report ppRListError;

    // Before-print handler of ppRListError: loads the logo into ppImage2 the first time.
    void ppRListErrorBeforePrint();

    // btnTabelaErrosClick: reopens Q_ListError and shows ppRListError in a modal preview window
    // owned by owner; the window is released also when showing fails. Failures propagate.
    void exibirTabelaErros(QWidget* owner);

private:
    std::function<QImage()> m_logotipoEmpresa;
};

} // namespace kapro
