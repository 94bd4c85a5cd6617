#pragma once
// The production error catalogue: the codes every failed production event carries, shared by the
// PLC, the reading thread, the production screen's row colours and the printed error list.
#include "report/Report.h"

#include <QString>
#include <array>

namespace kapro {

struct ErrorCatalogueEntry {
    const char* codigo;
    const char* descricao;
    const char* label1; // sample reading as the scale and PLC report it ("" for codes past 0010)
    const char* label2;
};

// ERROR_0001 to ERROR_0022, then ERROR_9992 to ERROR_9999, in this order.
const std::array<ErrorCatalogueEntry, 30>& errorCatalogue();

// The statement of Q_ListError: the catalogue as constant rows, one select from DUAL per code
// joined with UNION ALL; columns CODIGO, DESCRICAO, LABEL1, LABEL2.
QString listErrorSql();

// The layout of ppRListError (Letter, portrait): logo and title, the column captions, one
// three-cell grid row per entry, the footer with date, time and page. The logo image is the
// header element "ppImage2"; the pipeline and the before-print handler are left to the caller.
report::Report listErrorLayout();

} // namespace kapro
