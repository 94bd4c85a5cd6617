/*
 * Narrows a select to the events a view lacks and keeps the short list of ids that decides which
 * those are. definirEventosVistos binds the parameters comEventosNaoVistos wrote into the text,
 * before the query opens; ids read then go through acrescentar, so the next look excludes them.
 */
#include "screen/EventosRecentes.h"

#include "db/TQuery.h"

#include <QRegularExpression>
#include <algorithm>

namespace kapro {

QString comEventosNaoVistos(QString sql) {
    static const QRegularExpression onde(QStringLiteral(R"(\bwhere\b)"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString condicao = QStringLiteral("where pa.id_producao_automatica > :piso_eventos"
                                      " and pa.id_producao_automatica not in (");
    for (int i = 0; i < kEventosRecentes; ++i)
        condicao += QStringLiteral("%1:visto_%2").arg(i ? QStringLiteral(", ") : QString()).arg(i);
    condicao += QStringLiteral(") and");
    return sql.replace(onde, condicao);
}

void definirEventosVistos(TQuery& consulta, const std::vector<double>& recentes) {
    const int n = std::min(static_cast<int>(recentes.size()), kEventosRecentes);
    // Below the kEventosRecentes-th newest id nothing is looked for; with fewer held, the whole day.
    consulta.paramByName(QStringLiteral("piso_eventos"))
        .setAsFloat(n == kEventosRecentes ? recentes[n - 1] : 0);
    // The text has a fixed number of slots, so each needs a value: with three ids held, visto_3 to
    // visto_15 get 0, which the floor of 0 already rules out.
    for (int i = 0; i < kEventosRecentes; ++i)
        consulta.paramByName(QStringLiteral("visto_%1").arg(i)).setAsFloat(i < n ? recentes[i] : 0);
}

void IdsRecentes::acrescentar(double id) {
    if (contem(id))
        return;
    const auto lugar = std::find_if(m_ids.begin(), m_ids.end(), [id](double outro) { return outro < id; });
    // With the list full, an id below all of them is not kept; the floor already excludes it.
    if (lugar - m_ids.begin() >= kEventosRecentes)
        return;
    m_ids.insert(lugar, id);
    if (static_cast<int>(m_ids.size()) > kEventosRecentes)
        m_ids.pop_back();
}

bool IdsRecentes::contem(double id) const {
    return std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end();
}

} // namespace kapro
