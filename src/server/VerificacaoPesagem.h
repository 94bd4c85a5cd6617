#pragma once
// Reading and verifying the weighing record (server/RegistroPesagem.h), for the administrator's
// tool and the tests. Each station's entries are checked in their order: the numbering has no gap,
// each hash is the one its content and the previous entry give, each MAC the one the station's key
// gives, the weights and the box agree with the entry's production-log row and lot entry, and every
// box the station recorded since its first entry has an entry. The first entry that fails stops the
// check. Statements on the database component `banco`; any thread.
#include "server/RegistroPesagem.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace kapro {
class TQuery;
}

namespace kapro::server {

struct FiltroPesagem {
    QString estacao;           // empty: every station of the record
    std::optional<double> de;  // first day (module date), inclusive
    std::optional<double> ate; // last day, inclusive
};

// The key of a station; throws std::runtime_error when there is none to be had.
using ChaveDaEstacao = std::function<QByteArray(const QString& estacao)>;

struct ResultadoVerificacao {
    int entradas = 0;                      // entries checked
    QStringList estacoes;                  // stations checked
    QString falha;                         // why the record is broken; empty when sound
    std::optional<EntradaPesagem> entrada; // the first broken entry, when the fault is an entry's
    bool integro() const { return falha.isEmpty(); }
};

ResultadoVerificacao verificarRegistroPesagem(const QString& banco, const FiltroPesagem& filtro,
                                              const ChaveDaEstacao& chave);

// The stations of the record, in order.
QStringList estacoesDoRegistro(const QString& banco);
// One entry of a station; nullopt when there is none of that number.
std::optional<EntradaPesagem> entradaPesagem(const QString& banco, const QString& estacao,
                                             std::int64_t numero);
// The entries of a station up to a day (exclusive), in their order.
std::vector<EntradaPesagem> entradasAte(const QString& banco, const QString& estacao, double antesDe);
// The entry of the current row of a statement that selects the record's columns.
EntradaPesagem lerEntrada(const TQuery& q);

} // namespace kapro::server
