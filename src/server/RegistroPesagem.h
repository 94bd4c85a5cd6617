#pragma once
// The weighing record (kapro_pcp.registro_pesagem): one entry per weighing that gave a weight to a
// box or to an error row, so that a weight on a label can be checked later against what the station
// weighed. Each station numbers its entries 1, 2, 3... (the alibi number its labels print), in the
// transaction of the reading: a reading rolled back leaves no entry and no gap.
//
// Tamper evidence: an entry's hash is the SHA-256 of the previous entry's hash (of the same station;
// empty for the first), a line break and the entry's canonical content; its MAC is the HMAC-SHA-256
// of the same bytes with the station's key. The key lives in a file of the station, never in the
// database: without it an entry cannot be changed, added or removed unseen, even by whoever can
// write the table. The table takes inserts only (its triggers refuse UPDATE and DELETE).
//
// Any thread; the writer runs inside its caller's transaction on the given database component.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

namespace kapro {
class TQuery;
}

namespace kapro::server {

struct EntradaPesagem {
    QString estacao;
    std::int64_t numero = 0;       // the alibi number; given by the writer
    double dataServidor = 0;       // the database server's clock (module date-time), whole seconds
    double relogioEstacao = 0;     // the station's own clock, whole seconds
    std::int64_t linha = 0;        // production line; 0: none
    std::int64_t itemBalanca = 0;  // scale item (kapro_pcp.parametro_balanca_item); 0: none (PLC)
    QString leitura;               // the reading string (the PLC's, or the scan and the weight)
    QByteArray quadros;            // the scale's frame(s) the weight came from, as received
    std::optional<double> bruto;   // kg
    std::optional<double> tara;    // kg; none when the reading failed before the tare was applied
    std::optional<double> liquido; // kg, as recorded and labelled
    QString unidade = QStringLiteral("kg");
    QString preEtiqueta;
    QString numeroCaixa;
    QString resultado;                     // "Gerado Lote Entrada", or the error code ("ERROR_0008")
    std::int64_t idProducaoAutomatica = 0; // the production-log row; 0: none
    std::int64_t idLoteEntrada = 0;        // the box's lot entry; 0: none
    QString hash;                          // hex
    QString mac;                           // hex
    // An entry of a box's label outcome (entradaDaEtiqueta): the box's entry it follows, the outcome
    // ('I', 'F', 'V' as the production-log row keeps it), its reason and the layout parameters the
    // label got ("NAME=value" lines). numeroAlibiCaixa 0: an entry of a weighing.
    std::int64_t numeroAlibiCaixa = 0;
    QString situacaoEtiqueta;
    QString motivoEtiqueta;
    QString valoresEtiqueta;
    bool daEtiqueta() const { return numeroAlibiCaixa != 0; }
};

inline const QString kResultadoEtiqueta = QStringLiteral("Etiqueta da caixa");

// The entry of a box's label outcome, to follow the box's entry `caixa` (of a recorded box): the box's
// station, line, pre-label, box number, production-log row and lot entry, its server time (the label
// is the weighing's: the server's clock is not read again for it), the station's clock now.
EntradaPesagem entradaDaEtiqueta(const EntradaPesagem& caixa, const QString& situacao, const QString& motivo,
                                 const QString& valores);

// The bytes the hash and the MAC cover (besides the previous hash): every field but hash and mac,
// weights to the gram and times to the second, so that both back ends give them back the same. The
// label outcome's fields only on such an entry, so that the entries written before they existed
// keep their hashes.
QByteArray conteudoCanonico(const EntradaPesagem& e);
QString hashEntrada(const QString& hashAnterior, const EntradaPesagem& e);
QString macEntrada(const QByteArray& chave, const QString& hashAnterior, const EntradaPesagem& e);
// A text as an entry keeps it: control characters and the backslash as "\xHH", anything UTF-8
// cannot carry as U+FFFD, so that both back ends give back exactly what was hashed.
QString textoGuardado(const QString& texto);
// A date-time of the module rounded to the whole second (as entries keep it).
double segundoInteiro(double dias);

// The station's key file: KAPRO_ALIBI_KEY_FILE when set; else beside a database file
// ("<file>.<STATION>.alibi.key"); else, for a server's database, in the account's configuration folder
// beside station.env ("~/.config/kapro/<database>.<STATION>.alibi.key"). Empty for an in-memory
// database without the variable.
QString caminhoChavePesagem(const QString& database, const QString& estacao);
// The key (32 random bytes kept as hex); throws std::runtime_error naming the file when it is missing
// or unreadable.
QByteArray lerChavePesagem(const QString& arquivo);
// Creates the station's key file, readable and writable by its owner only, unless it exists (a key
// is never replaced: the entries it signed would no longer verify). Returns true when it was created;
// throws std::runtime_error when it cannot be written.
bool criarChavePesagem(const QString& arquivo);

// The writer of one station's entries, on the database component `banco`. The statements are
// prepared once and reused for every entry.
class RegistroPesagem {
public:
    RegistroPesagem(const QString& banco, const QString& estacao, const QByteArray& chave);
    ~RegistroPesagem();
    RegistroPesagem(const RegistroPesagem&) = delete;
    RegistroPesagem& operator=(const RegistroPesagem&) = delete;

    // The read of the station's last entry (its number and hash), ready to be opened with the
    // caller's other reads of the same transaction (TQuery::openTogether): gravar then takes it
    // instead of a round trip of its own. What it read holds only in that transaction: a caller whose
    // transaction ends before gravar calls this again, which drops it.
    TQuery& ultimaEntrada();

    // Numbers, chains, signs and inserts the entry (estacao, numero, hash and mac are filled in), in
    // the caller's transaction, after the station's last entry as read in it (by ultimaEntrada's
    // query when it was opened, else now). Throws DatabaseError; on a server a failing insert is
    // raised by the transaction's next statement or its commit.
    void gravar(EntradaPesagem& e);
    // The same after `anterior`, an entry of this station the caller knows to be its last committed
    // one (the box it just recorded), without reading it again. Should another entry have followed it
    // meanwhile, the unique rule of the numbers refuses this one (with the transaction).
    void gravarApos(EntradaPesagem& e, const EntradaPesagem& anterior);

private:
    void inserir(EntradaPesagem& e, std::int64_t numeroAnterior, const QString& hashAnterior);

    QString m_estacao;
    QByteArray m_chave;
    std::unique_ptr<TQuery> m_ultima;
    std::unique_ptr<TQuery> m_insere;
};

} // namespace kapro::server
