/*
 * Copies a query's records into a RowSet of display texts, so a report can be laid out and painted
 * without touching the query again. Cells follow the order of the upper-cased field names.
 */
#include "db/TQuery.h"
#include "platform/DateTime.h"
#include "platform/Format.h"
#include "report/Report.h"

#include <cmath>

// Kept apart from Report.cpp so that reports over constant rows never pull in the database layer.
namespace kapro::report {

namespace {
QString displayText(const TField& field, bool isDate) {
    if (field.isNull())
        return {};
    if (isDate || field.dataType() == FieldKind::DateTime) {
        const double days = field.asDateTime();
        // Whole days show as a date only: 45000 has no time part, while 45000.5 does. A timestamp
        // at exactly midnight therefore appears without its time.
        return days == std::floor(days) ? formatDate(days) : formatDateTime(days);
    }
    switch (field.dataType()) {
    case FieldKind::Float:
        return formatNumber(field.asFloat());
    default:
        return field.asString();
    }
}
} // namespace

RowSet rowsOf(TQuery& query, const QStringList& dateFields) {
    RowSet set;
    for (int i = 0; i < query.fieldCount(); ++i)
        set.fields << query.field(i).fieldName().toUpper();
    const int current = query.recNo();
    for (query.first(); !query.eof(); query.next()) {
        QStringList row;
        for (int i = 0; i < query.fieldCount(); ++i)
            row << displayText(query.field(i), dateFields.contains(set.fields[i], Qt::CaseInsensitive));
        set.rows.push_back(row);
    }
    // The copy loop ends at eof, so the cursor is rewound and stepped forward by the saved number,
    // stopping early if the records run out.
    query.first();
    for (int i = 0; i < current && !query.eof(); ++i)
        query.next();
    return set;
}

} // namespace kapro::report
