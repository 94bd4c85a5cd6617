#pragma once
// Database utility routines shared by every part of the module. Each creates its own query on the
// named connection ("Data_Base" unless stated), runs its statements and releases the query on every
// path. They hold no state and may be called from any thread: the connection serialises statements.
// Database errors propagate with the database layer's message unless stated otherwise.
#include "platform/Variant.h"

#include <QImage>
#include <QString>
#include <cstdint>
#include <optional>

namespace kapro {

class TQuery;

// Server date-time (SYSDATE), days since 30 Dec 1899. In two halves too, for a caller that opens
// the query with others (TQuery::openTogether): the statement, and the value of the open query.
double DataHoraServidor();
void PrepararDataHoraServidor(TQuery& q);
double DataHoraLida(const TQuery& q);

// Workstation name, upper case: the remote-desktop client name (environment variable ClientName)
// when it is usable, else the computer name.
QString NomeEstacao();
// The choice NomeEstacao makes, on given inputs (clientName: std::nullopt when the variable is unset).
QString escolherNomeEstacao(const std::optional<QString>& clientName, const QString& computerName);

// Database user of the session.
QString UsuarioBanco();

// Current company of the session (a variant holding a 32-bit integer); in two halves as above.
Variant EmpresaAtual();
void PrepararEmpresaAtual(TQuery& q);
Variant EmpresaLida(const TQuery& q);

// Company name in upper case; "<Todas>" for a code of 0 or less (no database access); "" when unknown.
QString NomeEmpresa(double codigo);

// Logo of the current company, or std::nullopt when there is none or anything fails (never throws).
std::optional<QImage> LogotipoEmpresa();

// "SELECT campo FROM tabela WHERE campoChave = :1 [AND (condicao)]" with valorChave bound as text.
// The identifiers and the condition are program constants, never data. Null when no row matches.
Variant BuscaValor(const QString& tabela, const QString& campo, const QString& campoChave,
                   const QString& condicao, const Variant& valorChave);
// BuscaValor in two halves, for a caller that opens the query with others (TQuery::openTogether):
// the statement with its value, and the value of the open query.
void PrepararBuscaValor(TQuery& q, const QString& tabela, const QString& campo, const QString& campoChave,
                        const QString& condicao, const Variant& valorChave);
Variant ValorBuscado(const TQuery& q);

// Column coluna (a program constant) of the system configuration row; Null when the table is empty.
Variant ConfiguracaoSistema(const QString& coluna);

// Next value of the sequence (a program constant, blanks trimmed). Any failure becomes
// "Sequence <name> não existe!".
double ProximoSequencial(const QString& sequencia);
// ProximoSequencial's statement, for a caller that opens it with others, and the value it drew.
void PrepararSequencial(TQuery& q, const QString& sequencia);
double ValorSequencial(const TQuery& q);

// Stores valor under chave in KAPRO.CLAUSULA_IN (column by kind: numbers, date-time, text).
// Any other kind throws "Tipo de dado inválido!" before touching the database. Inside a transaction
// on a server, this and ExcluiClausulaIn go with the next statement, which raises their failure.
void InsereClausulaIn(std::int32_t chave, const Variant& valor);
// Deletes every value stored under chave.
void ExcluiClausulaIn(std::int32_t chave);

// Records that a label export layout has just been used, on the connection named dataBaseName (in
// the caller's transaction when it holds one: a box's reading writes it with the box, and on a
// server it goes with the transaction's next statement or its commit).
void AtualizaUtilizacaoLayout(const QString& dataBaseName, double idLayoutExp);

// Text of a hexadecimal dump of UTF-16 little-endian bytes ("41004200" -> "AB"). Decoding stops at
// the first pair that is not two hexadecimal digits; a trailing odd byte is dropped.
QString HexParaUnicode(const QString& hex);

// The host's hand-over parameters ("NAME=VALUE" lines, each ended by CR LF, in n_value order),
// read from kapro.kapro_session and deleted so that they are read once.
QString ParametrosSessaoBDE();

// Trims leading and trailing characters with codes 0 to 32 (the rule the routines above use).
QString trimControls(const QString& text);
// Upper-cases the letters a to z only.
QString upperAscii(const QString& text);

} // namespace kapro
