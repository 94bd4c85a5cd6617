#pragma once
// The look for a day's new production-log events, for the views that keep the day's events (the
// grid, the line figures). Event ids come from a sequence, but a transaction may commit after others
// that drew later ids (two stations on one line on the server, a commit that took longer): an event
// can turn up below the newest id a view holds. A look therefore takes the events above the
// kEventosRecentes-th newest id the view holds, less the ones it holds there; so a late event is
// found while fewer than kEventosRecentes events of the view came after it. The statement's cost
// stays that of a few rows whatever the day holds. UI thread.
#include <QString>
#include <vector>

namespace kapro {

class TQuery;

inline constexpr int kEventosRecentes = 16;

// A statement's text with every WHERE of its selects (each reading kapro_pcp.producao_automatica
// as pa, under conditions joined by AND) kept to the events not yet held.
QString comEventosNaoVistos(QString sql);
// Binds the ids held, newest first (the first kEventosRecentes are used).
void definirEventosVistos(TQuery& consulta, const std::vector<double>& recentes);

// The newest ids held, newest first, at most kEventosRecentes.
class IdsRecentes {
public:
    void limpar() { m_ids.clear(); }
    void acrescentar(double id);
    const std::vector<double>& ids() const { return m_ids; }
    bool contem(double id) const;

private:
    std::vector<double> m_ids;
};

} // namespace kapro
