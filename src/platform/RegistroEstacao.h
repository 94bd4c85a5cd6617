#pragma once
// The station's lasting log: monitor lines, the messages of error rows and the warnings shown to the
// operator, whether or not the screen's monitor is on. Each line carries a timestamp, the station
// and the production line:
//     2026-12-15 10:31:02.114 ERRO estacao=LINHA1 linha=2 ERROR_0002: Não leitura de peso na balança
// The monitor lines of a reading pass that read nothing are left out by the reading thread.
// Lines go to a rotating file (kapro-estacao.log, then .1 ... .4, each up to 1 MiB) in the folder
// of KAPRO_LOG_DIR, else the station's own folder under the user's data folder (kapro/logs/STATION-
// DATABASE once the station is known, so no other program of the account rotates its files) or
// kapro/logs before that; under systemd (JOURNAL_STREAM set) they also go
// to standard error, which the service manager keeps in the journal. Passwords in a text (SET ROLE
// ... IDENTIFIED BY, RolePassword=, password=, the password of a postgresql:// address) are masked
// before anything is written. Any thread; a line is written whole or not at all, and a log that
// cannot be written never stops the station.
#include <QString>
#include <QStringList>

namespace kapro {

enum class NivelRegistro { Info, Aviso, Erro };

// linha 0: no production line (a warning of the station itself).
void registrarEstacao(NivelRegistro nivel, const QString& estacao, int linha, const QString& texto);
// Several entries at once, in order, in one write (none is split by a rotation).
void registrarEstacao(NivelRegistro nivel, const QString& estacao, int linha, const QStringList& textos);

QString pastaRegistro();
// The station and database (a file's path or a server's address) whose folder the default log
// folder is from now on: the host's call, once it holds the station.
void definirEstacaoDoRegistro(const QString& estacao, const QString& banco);
// A text as a file name's part: runs of anything but letters, digits, '_', '.', '-' become '_'.
QString nomeDeArquivo(const QString& texto);
// A database (a file's path or a server's address) as a file name's part: its name alone.
QString nomeDoBancoEmArquivo(const QString& banco);
QString mascararSegredos(const QString& texto);

} // namespace kapro
