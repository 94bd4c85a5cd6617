// kapro-db station: a station's peripherals configured, shown and tried without raw SQL.
// Every value reaches the database as a bound parameter; column names come only from the key table.
#include "Commands.h"
#include "Output.h"
#include "Sessao.h"
#include "StationKeys.h"
#include "StationTest.h"

#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/TDatabase.h"
#include "db/TQuery.h"
#include "peripherals/Rotinas.h"
#include "peripherals/TParametrizacaoPeriferico.h"
#include "server/RegistroPesagem.h"

#include <QFileInfo>

#include <cstdio>
#include <stdexcept>

namespace kapro::tool {

namespace {

// Counted as QString counts, in UTF-16 units; runStationSet checks it only when a station is being
// created.
constexpr qsizetype kTamanhoNomeEstacao = 50;

// A statement on "Data_Base".
struct Consulta : TQuery {
    // The connection is found by component name, so a Sessao must be alive while a Consulta is
    // used; comSessao keeps one open around each command body.
    explicit Consulta(const QString& sql) : TQuery(kBase) { setSql(sql); }
};

// The given company, or the database's only or first one (as kapro-host chooses it).
int empresa(const std::optional<int>& pedida) {
    // MIN over no rows still returns one row, holding Null, which NVL turns into 0, so 0 means "no
    // such company". With companies 3 and 7, a Null parameter matches both and gives 3, asking for
    // 7 gives 7, and asking for 5 gives 0 and is refused below.
    Consulta q(QStringLiteral("SELECT NVL(MIN(CODIGO_EMPRESA), 0) EMPRESA FROM KAPRO_FIS.EMPRESA "
                              "WHERE CODIGO_EMPRESA = NVL(:EMPRESA, CODIGO_EMPRESA)"));
    if (pedida)
        q.paramByName(QStringLiteral("EMPRESA")).setAsInteger(*pedida);
    else
        q.paramByName(QStringLiteral("EMPRESA")).setNull();
    q.open();
    const int codigo = q.fieldByName(QStringLiteral("EMPRESA")).asInteger();
    if (codigo == 0)
        throw std::runtime_error(
            pedida ? QStringLiteral("empresa %1 não existe no banco de dados").arg(*pedida).toStdString()
                   : std::string("o banco de dados não tem empresa"));
    return codigo;
}

// Returns 0 when the company has no station of that name; aplicar and carregar rely on this to
// tell a missing station from an existing one. Ids made by proximoId start at 1, so they do not
// collide with it.
int idEstacao(int codigoEmpresa, const QString& estacao) {
    Consulta q(QStringLiteral("SELECT ID_PARAMETRO_BALANCA FROM KAPRO_PCP.PARAMETRO_BALANCA "
                              "WHERE CODIGO_EMPRESA = :EMPRESA AND ESTACAO = :ESTACAO"));
    q.paramByName(QStringLiteral("EMPRESA")).setAsInteger(codigoEmpresa);
    q.paramByName(QStringLiteral("ESTACAO")).setAsString(estacao);
    q.open();
    return q.isEmpty() ? 0 : q.fieldByName(QStringLiteral("ID_PARAMETRO_BALANCA")).asInteger();
}

// "estação X não existe na empresa N", with the stations that do: a typo is seen at once.
std::runtime_error estacaoDesconhecida(int codigoEmpresa, const QString& estacao) {
    Consulta q(QStringLiteral("SELECT ESTACAO FROM KAPRO_PCP.PARAMETRO_BALANCA WHERE CODIGO_EMPRESA = "
                              ":EMPRESA ORDER BY ESTACAO"));
    q.paramByName(QStringLiteral("EMPRESA")).setAsInteger(codigoEmpresa);
    q.open();
    QStringList nomes;
    for (q.first(); !q.eof(); q.next())
        nomes << q.fieldByName(QStringLiteral("ESTACAO")).asString();
    return std::runtime_error(QStringLiteral("estação %1 não existe na empresa %2 (%3)")
                                  .arg(estacao)
                                  .arg(codigoEmpresa)
                                  .arg(nomes.isEmpty() ? QStringLiteral("a empresa não tem estações")
                                                       : QStringLiteral("estações: ") + nomes.join(u", "))
                                  .toStdString());
}

// The highest id plus one, or 1 for an empty table. Table and column names cannot be bound as
// parameters, so they are placed in the text; pass only fixed names here, never user input.
int proximoId(const QString& tabela, const QString& coluna) {
    Consulta q(QStringLiteral("SELECT NVL(MAX(%1), 0) + 1 ID FROM %2").arg(coluna, tabela));
    q.open();
    return q.fieldByName(QStringLiteral("ID")).asInteger();
}

int criarEstacao(int codigoEmpresa, const QString& estacao) {
    const int id =
        proximoId(QStringLiteral("KAPRO_PCP.PARAMETRO_BALANCA"), QStringLiteral("ID_PARAMETRO_BALANCA"));
    // A new station's labels are printed at 203 dpi until printer.resolution says otherwise.
    Consulta q(QStringLiteral("INSERT INTO KAPRO_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, "
                              "CODIGO_EMPRESA, ESTACAO, RESOLUCAO_IMPRESSORA_ZEBRA) "
                              "VALUES (:ID, :EMPRESA, :ESTACAO, '1')"));
    q.paramByName(QStringLiteral("ID")).setAsInteger(id);
    q.paramByName(QStringLiteral("EMPRESA")).setAsInteger(codigoEmpresa);
    q.paramByName(QStringLiteral("ESTACAO")).setAsString(estacao);
    q.execSql();
    return id;
}

// The statement passed in must take its id as :ID and name its count N.
int contar(const QString& sql, int id) {
    Consulta q(sql);
    q.paramByName(QStringLiteral("ID")).setAsInteger(id);
    q.open();
    return q.fieldByName(QStringLiteral("N")).asInteger();
}

int criarItem(int estacao) {
    const int id = proximoId(QStringLiteral("KAPRO_PCP.PARAMETRO_BALANCA_ITEM"),
                             QStringLiteral("ID_PARAMETRO_BALANCA_ITEM"));
    // Counted before the insert, or the new row would count itself. The station's first item
    // becomes its default (PADRAO 1) and later ones get 0, so adding a scale leaves the existing
    // default alone.
    const bool primeiro = contar(QStringLiteral("SELECT COUNT(*) N FROM KAPRO_PCP.PARAMETRO_BALANCA_ITEM "
                                                "WHERE ID_PARAMETRO_BALANCA = :ID"),
                                 estacao) == 0;
    Consulta q(QStringLiteral("INSERT INTO KAPRO_PCP.PARAMETRO_BALANCA_ITEM (ID_PARAMETRO_BALANCA_ITEM, "
                              "ID_PARAMETRO_BALANCA, PADRAO) VALUES (:ID, :ESTACAO, :PADRAO)"));
    q.paramByName(QStringLiteral("ID")).setAsInteger(id);
    q.paramByName(QStringLiteral("ESTACAO")).setAsInteger(estacao);
    q.paramByName(QStringLiteral("PADRAO")).setAsInteger(primeiro ? 1 : 0);
    q.execSql();
    return id;
}

// The model named by id or by name. A database without any model gets a generic one of that name,
// so a new plant is commissioned without SQL; otherwise an unknown model is refused.
int idModelo(const QString& valor, QStringList& notas) {
    // Text that is not a number searches with id -1, leaving the name to decide. A number is tried
    // both ways: "12" finds the model with id 12 or one named "12", and the lowest id wins if both
    // exist.
    bool numero = false;
    const int id = valor.toInt(&numero);
    Consulta q(QStringLiteral("SELECT ID_BALANCA FROM KAPRO_PCP.BALANCA WHERE ID_BALANCA = :ID "
                              "OR UPPER(NOME_MODELO_BALANCA) = UPPER(:NOME) ORDER BY ID_BALANCA"));
    q.paramByName(QStringLiteral("ID")).setAsInteger(numero ? id : -1);
    q.paramByName(QStringLiteral("NOME")).setAsString(valor);
    q.open();
    if (!q.isEmpty())
        return q.fieldByName(QStringLiteral("ID_BALANCA")).asInteger();
    Consulta modelos(QStringLiteral(
        "SELECT ID_BALANCA || ' ' || NOME_MODELO_BALANCA M FROM KAPRO_PCP.BALANCA ORDER BY ID_BALANCA"));
    modelos.open();
    // A number is refused even when the table is empty, because it was meant as an id and would
    // make a poor model name: scale.model=7 then fails with "nenhum" as the list of models.
    if (!modelos.isEmpty() || numero) {
        QStringList nomes;
        for (modelos.first(); !modelos.eof(); modelos.next())
            nomes << modelos.fieldByName(QStringLiteral("M")).asString();
        throw std::runtime_error(
            QStringLiteral("scale.model: modelo \"%1\" desconhecido (modelos: %2)")
                .arg(valor, nomes.isEmpty() ? QStringLiteral("nenhum") : nomes.join(u", "))
                .toStdString());
    }
    // Reached only with a non-numeric name and no model in the table. The insert belongs to the
    // caller's transaction, so a later conflict in aplicar undoes the model along with the rest.
    const int novo = proximoId(QStringLiteral("KAPRO_PCP.BALANCA"), QStringLiteral("ID_BALANCA"));
    Consulta insere(QStringLiteral("INSERT INTO KAPRO_PCP.BALANCA (ID_BALANCA, NOME_MODELO_BALANCA, "
                                   "ROTINA, FORMA_ENVIO_PESO, POSICAO_INICIO_SEQ_PESAGEM, "
                                   "TAMANHO_SEQ_PESAGEM) VALUES (:ID, :NOME, 'G', 0, 0, 0)"));
    insere.paramByName(QStringLiteral("ID")).setAsInteger(novo);
    insere.paramByName(QStringLiteral("NOME")).setAsString(valor);
    insere.execSql();
    notas << QStringLiteral("modelo de balança %1 \"%2\" criado (rotina genérica G)").arg(novo).arg(valor);
    return novo;
}

// Must agree with nomeDaTabela: gravar and armazenado combine the two, and a mismatched pair would
// filter on the other table's key.
QString chaveDaTabela(Tabela tabela) {
    return tabela == Tabela::Item ? QStringLiteral("ID_PARAMETRO_BALANCA_ITEM")
                                  : QStringLiteral("ID_PARAMETRO_BALANCA");
}

QString nomeDaTabela(Tabela tabela) {
    return tabela == Tabela::Item ? QStringLiteral("KAPRO_PCP.PARAMETRO_BALANCA_ITEM")
                                  : QStringLiteral("KAPRO_PCP.PARAMETRO_BALANCA");
}

// An UPDATE by key, which changes nothing if the row is absent; aplicar therefore creates the
// station and the item before calling it.
void gravar(const ChaveEstacao& chave, const QString& valor, int id) {
    Consulta q(QStringLiteral("UPDATE %1 SET %2 = :VALOR WHERE %3 = :ID")
                   .arg(nomeDaTabela(chave.tabela), chave.coluna.toUpper(), chaveDaTabela(chave.tabela)));
    TParam& p = q.paramByName(QStringLiteral("VALOR"));
    if (valor.isEmpty())
        p.setNull();
    else if (chave.tipo == TipoColuna::Inteiro)
        p.setAsInteger(valor.toLongLong());
    else if (chave.tipo == TipoColuna::Real)
        p.setAsFloat(valor.toDouble());
    else
        p.setAsString(valor);
    q.paramByName(QStringLiteral("ID")).setAsInteger(id);
    q.execSql();
}

// Reads the column itself, without the fallback from item to station to model that the loaded
// record applies. That is what aplicar needs to see whether the item has a model of its own.
QString armazenado(const ChaveEstacao& chave, int id) {
    Consulta q(QStringLiteral("SELECT %1 V FROM %2 WHERE %3 = :ID")
                   .arg(chave.coluna.toUpper(), nomeDaTabela(chave.tabela), chaveDaTabela(chave.tabela)));
    q.paramByName(QStringLiteral("ID")).setAsInteger(id);
    q.open();
    return q.isEmpty() ? QString() : q.fieldByName(QStringLiteral("V")).asString();
}

int idItem(const TParametrizacaoPeriferico& p) {
    return static_cast<int>(p.id_parametro_balanca_item.toDouble());
}

// The record the station loads: the chosen item, or (0) the station's default one.
TParametrizacaoPeriferico carregar(int codigoEmpresa, const StationOptions& o, int item) {
    TParametrizacaoPeriferico p = CarregarParametrizacaoPeriferico(codigoEmpresa, o.station, item);
    if (p.Parametrizado)
        return p;
    // Tells the two causes apart: without a specific item, or when the station is missing, the
    // station name is to blame. Only an existing station with a specific item leaves the item as
    // the culprit.
    if (item == 0 || idEstacao(codigoEmpresa, o.station) == 0)
        throw estacaoDesconhecida(codigoEmpresa, o.station);
    throw std::runtime_error(
        QStringLiteral("a balança --item %1 não é da estação %2").arg(item).arg(o.station).toStdString());
}

int itemPedido(const StationOptions& o) {
    // Both an absent --item and "new" give 0, so a caller that must tell them apart looks at
    // o.item again, as aplicar does. "12" gives 12, while "0", "-3" and "abc" are refused.
    if (o.item.isEmpty() || o.item == u"new")
        return 0;
    bool ok = false;
    const int item = o.item.toInt(&ok);
    if (!ok || item <= 0)
        throw std::invalid_argument("--item: um número de item ou new");
    return item;
}

// One checked CHAVE=VALOR. The key is a borrowed pointer to the entry chaveEstacao returned, not a
// copy.
struct Atribuicao {
    const ChaveEstacao* chave;
    QString valor; // as stored; empty clears the column
};

// Every assignment checked before the database is touched; all problems reported at once.
std::vector<Atribuicao> validar(const StationOptions& o, QStringList& erros) {
    const QStringList& textos = o.assignments;
    std::vector<Atribuicao> r;
    for (const QString& texto : textos) {
        // Only the first "=" separates, so a value may contain more of them: "k=a=b" is key "k"
        // with value "a=b". An argument with no "=", or starting with one, has no key and is
        // reported as unknown.
        const qsizetype igual = texto.indexOf(u'=');
        const ChaveEstacao* chave = igual > 0 ? chaveEstacao(texto.left(igual)) : nullptr;
        if (!chave) {
            erros << QStringLiteral("%1: chave desconhecida (kapro-db station keys lista as chaves)")
                         .arg(igual > 0 ? texto.left(igual) : texto);
            continue;
        }
        QString valor = texto.mid(igual + 1);
        try {
            // An empty value means "clear the column" and skips the key's own check. Otherwise the
            // result replaces the typed text, so what is stored and later printed is the form
            // validar returned.
            if (!valor.isEmpty())
                valor = chave->validar(valor);
            const QString ausente = o.onStation ? ausenteNestaMaquina(*chave, valor) : QString();
            if (!ausente.isEmpty())
                throw std::invalid_argument(ausente.toStdString());
        } catch (const std::invalid_argument& e) {
            // Long values are cut to 40 characters to keep the message readable; the text shown is
            // the typed one if the key's check failed, or the checked one if the device is absent
            // from this machine.
            const QString mostrado = valor.size() > 40 ? valor.left(40) + QStringLiteral("...") : valor;
            erros << QStringLiteral("%1=%2: %3").arg(chave->nome, mostrado, QString::fromUtf8(e.what()));
            continue;
        }
        // Order is kept and repeated keys are not merged, so when a key is given twice aplicar
        // writes both and the last one stays.
        r.push_back({chave, valor});
    }
    return r;
}

// Writes the values in the caller's transaction; notes what it created besides them.
void aplicar(const std::vector<Atribuicao>& atribuicoes, int codigoEmpresa, const StationOptions& o,
             QStringList& notas) {
    // The station must exist without --new and must not exist with it, so a mistyped name neither
    // creates a station nor changes another one by accident.
    int estacao = idEstacao(codigoEmpresa, o.station);
    if (estacao == 0 && !o.create)
        throw estacaoDesconhecida(codigoEmpresa, o.station);
    if (estacao != 0 && o.create)
        throw std::runtime_error(QStringLiteral("--new: a estação %1 já existe na empresa %2")
                                     .arg(o.station)
                                     .arg(codigoEmpresa)
                                     .toStdString());
    if (estacao == 0) {
        estacao = criarEstacao(codigoEmpresa, o.station);
        notas << QStringLiteral("estação %1 criada na empresa %2").arg(o.station).arg(codigoEmpresa);
    }
    const bool temItem = std::any_of(atribuicoes.begin(), atribuicoes.end(),
                                     [](const Atribuicao& a) { return a.chave->tabela == Tabela::Item; });
    // Chooses the item row to write. An explicit number must belong to the station; "new" leaves 0
    // so that one is created; otherwise the default item is used. With station-level keys only,
    // the item stays 0 and none is created, even for --item new.
    int item = itemPedido(o);
    if (item)
        carregar(codigoEmpresa, o, item); // the item must be this station's
    else if (temItem)
        item = o.item == u"new" ? 0 : idItem(carregar(codigoEmpresa, o, 0));
    // Also covers a station that has no default item yet: its first scale key creates one.
    if (temItem && item == 0)
        item = criarItem(estacao);
    for (const Atribuicao& a : atribuicoes) {
        // The user may name the model, but the column holds its id, so it is resolved here, inside
        // the transaction, because idModelo may insert a row. An empty value skips this and clears
        // the column.
        const QString valor = a.chave->nome == kChaveModelo && !a.valor.isEmpty()
                                  ? QString::number(idModelo(a.valor, notas))
                                  : a.valor;
        gravar(*a.chave, valor, a.chave->tabela == Tabela::Item ? item : estacao);
    }
    // Checked after writing, on the record reloaded from the database, because a conflict may lie
    // between a new value and one already stored or inherited. Throwing here keeps the caller from
    // reaching its commit.
    QStringList problemas = conflitos(carregar(codigoEmpresa, o, item));
    if (item && armazenado(*chaveEstacao(kChaveModelo), item).isEmpty())
        problemas << QStringLiteral("a balança da estação %1 ficaria sem scale.model, e a estação não a "
                                    "listaria: informe scale.model=MODELO")
                         .arg(o.station);
    if (!problemas.isEmpty())
        throw std::runtime_error(problemas.join(QStringLiteral("; ")).toStdString());
}

// Pads the key to 24 and the value to 28 characters so the columns line up; longer text is not
// cut, it only pushes the rest to the right.
QString linhaChave(const QString& chave, const QString& valor, const QString& coluna) {
    return chave.leftJustified(24) + u' ' + valor.leftJustified(28) + u' ' + coluna;
}

// Runs a command body with the database open and turns exceptions into the exit status: 0 when
// done, 3 for OpenError, 1 for other failures. The session is closed before the message is
// printed, since unwinding destroys it before the handler runs.
template <class F> int comSessao(const QString& path, F&& f) {
    try {
        Sessao sessao(path);
        f();
    } catch (const std::exception& e) {
        const int status = fail(QString::fromUtf8(e.what()));
        return dynamic_cast<const OpenError*>(&e) ? 3 : status; // as every command of the tool
    }
    std::fflush(stdout);
    return 0;
}

} // namespace

int runStationKeys() {
    // Needs no database. simplified() reduces the padding and the empty value column to single
    // spaces, leaving the key and its column.
    for (const ChaveEstacao& c : chavesEstacao())
        printLine(linhaChave(c.nome, QString(), c.tabelaColuna()).simplified());
    return 0;
}

int runStationList(const StationOptions& o) {
    return comSessao(o.path, [&] {
        // The outer join (+) keeps stations that have no scale. Counting the item's id rather than
        // rows gives them 0, because COUNT skips Null. A Null company lists the stations of all
        // companies.
        Consulta q(
            QStringLiteral("SELECT P.CODIGO_EMPRESA, P.ESTACAO, COUNT(PBI.ID_PARAMETRO_BALANCA_ITEM) ITENS "
                           "FROM KAPRO_PCP.PARAMETRO_BALANCA P, KAPRO_PCP.PARAMETRO_BALANCA_ITEM PBI "
                           "WHERE P.ID_PARAMETRO_BALANCA = PBI.ID_PARAMETRO_BALANCA(+) "
                           "AND P.CODIGO_EMPRESA = NVL(:EMPRESA, P.CODIGO_EMPRESA) "
                           "GROUP BY P.CODIGO_EMPRESA, P.ESTACAO ORDER BY P.CODIGO_EMPRESA, P.ESTACAO"));
        if (o.company)
            q.paramByName(QStringLiteral("EMPRESA")).setAsInteger(*o.company);
        else
            q.paramByName(QStringLiteral("EMPRESA")).setNull();
        q.open();
        printLine(QStringLiteral("EMPRESA\tESTACAO\tBALANCAS"));
        for (q.first(); !q.eof(); q.next())
            printLine(QStringLiteral("%1\t%2\t%3")
                          .arg(q.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asInteger())
                          .arg(q.fieldByName(QStringLiteral("ESTACAO")).asString())
                          .arg(q.fieldByName(QStringLiteral("ITENS")).asInteger()));
    });
}

int runStationShow(const StationOptions& o) {
    return comSessao(o.path, [&] {
        const int codigoEmpresa = empresa(o.company);
        const TParametrizacaoPeriferico p = carregar(codigoEmpresa, o, itemPedido(o));
        const int estacao = static_cast<int>(p.id_parametro_balanca.toDouble());
        const int item = idItem(p);
        printLine(QStringLiteral("estação %1, empresa %2, %3")
                      .arg(o.station)
                      .arg(codigoEmpresa)
                      .arg(item ? QStringLiteral("item de balança %1").arg(item)
                                : QStringLiteral("sem item de balança")));
        printLine(QStringLiteral(
            "(valores que a estação usa: os do item, senão os da estação, senão os do modelo)"));
        for (const ChaveEstacao& c : chavesEstacao()) {
            // Without an item the id is 0, and a key of the item table that has no efetivo
            // function then shows as empty instead of being looked up.
            const int id = c.tabela == Tabela::Item ? item : estacao;
            const QString valor = c.efetivo ? c.efetivo(p) : id ? armazenado(c, id) : QString();
            printLine(linhaChave(c.nome, escapar(valor), c.tabelaColuna()));
        }
        // Conflicts are only warnings here, so a station with a bad configuration can still be
        // inspected; runStationSet refuses to store them.
        for (const QString& problema : conflitos(p))
            printLine(QStringLiteral("atenção: ") + problema);
    });
}

int runStationSet(const StationOptions& o) {
    QStringList erros;
    const std::vector<Atribuicao> atribuicoes = validar(o, erros);
    // Applies to --new as well: a station cannot be created without at least one assignment. It is
    // skipped when other errors exist, since those already explain the empty list.
    if (atribuicoes.empty() && erros.isEmpty())
        erros << QStringLiteral("nenhuma CHAVE=VALOR");
    if (o.create && o.station.size() > kTamanhoNomeEstacao)
        erros << QStringLiteral("o nome da estação tem %1 caracteres; o máximo é %2")
                     .arg(o.station.size())
                     .arg(kTamanhoNomeEstacao);
    // Stops before the database is opened, so one bad assignment keeps the good ones from being
    // written too.
    if (!erros.isEmpty()) {
        for (const QString& erro : erros)
            printLine(QStringLiteral("kapro-db: ") + erro, stderr);
        printLine(QStringLiteral("kapro-db: nada foi gravado"), stderr);
        return 1;
    }
    const int status = comSessao(o.path, [&] {
        const int codigoEmpresa = empresa(o.company);
        // Declared inside the session's body so that it ends before the connection is closed.
        // Everything aplicar writes, including a new station, item or model, is committed together
        // or not at all.
        Transaction transacao(kBase);
        QStringList notas;
        try {
            aplicar(atribuicoes, codigoEmpresa, o, notas);
        } catch (const std::exception& e) {
            // The new exception keeps only the text, so the exit status is 1 whatever the original
            // type. The commit stays outside this block, because the added "nada foi gravado" is
            // meant for failures before it.
            throw std::runtime_error(std::string(e.what()) + "; nada foi gravado");
        }
        transacao.commit();
        // Printed only after the commit, so nothing is announced as created that was then undone.
        // A failure from here on still gives a non-zero status, though the values are already
        // stored.
        for (const QString& nota : notas)
            printLine(nota);
        // Shows the checked value rather than what gravar received: for scale.model that is the
        // name or number given, not the id it was resolved to.
        for (const Atribuicao& a : atribuicoes)
            printLine(linhaChave(a.chave->nome, escapar(a.valor), a.chave->tabelaColuna()));
        // A station set up without one (created by hand or renamed) gets its weighing-record key too.
        if (o.create || !QFileInfo::exists(server::caminhoChavePesagem(o.path, o.station)))
            createStationKey(o.path, o.station);
    });
    return status;
}

int runStationTest(const StationOptions& o) {
    // Kept outside the body because comSessao returns only a status; the failures are printed once
    // the session is closed.
    QStringList falhas;
    const int status = comSessao(o.path, [&] {
        const TParametrizacaoPeriferico p = carregar(empresa(o.company), o, itemPedido(o));
        printLine(QStringLiteral("lendo por %1 s...").arg(o.seconds));
        falhas = testarDispositivos(p, o);
    });
    // A database or configuration error has already been reported by comSessao and keeps its own
    // status, 3 or 1. Device failures found by the test give 1.
    if (status != 0)
        return status;
    for (const QString& falha : falhas)
        printLine(QStringLiteral("kapro-db: ") + falha, stderr);
    return falhas.isEmpty() ? 0 : 1;
}

} // namespace kapro::tool
