#pragma once
// Reading the current row of a statement the way the reading steps need it: a closed statement or
// one without rows reads as Null (0 as a number, "" as a text), like a field of an empty dataset.
#include "db/TQuery.h"
#include "platform/Variant.h"

#include <QString>

namespace kapro::leitura {

inline bool temLinha(const TQuery& q) {
    return q.active() && !q.isEmpty() && !q.eof();
}

inline Variant valorCampo(const TQuery& q, const QString& campo) {
    return temLinha(q) ? q.fieldByName(campo).value() : Variant::null();
}

inline double numeroCampo(const TQuery& q, const QString& campo) {
    return temLinha(q) ? q.fieldByName(campo).asFloat() : 0.0;
}

inline QString textoCampo(const TQuery& q, const QString& campo) {
    return temLinha(q) ? q.fieldByName(campo).asString() : QString();
}

inline bool campoNulo(const TQuery& q, const QString& campo) {
    return valorCampo(q, campo).isEmptyOrNull();
}

// Text of a number as an id is written ("123", not "123,0"); "" for Null.
inline QString textoId(const Variant& v) {
    if (v.isEmptyOrNull())
        return QString();
    if (v.isText())
        return v.toString();
    return QString::number(static_cast<qint64>(v.toDouble()));
}

} // namespace kapro::leitura
