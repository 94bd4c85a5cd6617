#pragma once
// The printed production error list (Q_ListError and ppRListError) over the error catalogue.
#include "data/CatalogoErros.h"
#include "report/Report.h"

#include <QString>
#include <array>

namespace kapro {

// The statement of Q_ListError: the catalogue as constant rows, one select from DUAL per code
// joined with UNION ALL; columns CODIGO, DESCRICAO, LABEL1, LABEL2.
QString listErrorSql();

// The layout of ppRListError (Letter, portrait): logo and title, the column captions, one
// three-cell grid row per entry, the footer with date, time and page. The logo image is the
// header element "ppImage2"; the pipeline and the before-print handler are left to the caller.
report::Report listErrorLayout();

} // namespace kapro
