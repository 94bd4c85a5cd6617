#pragma once
// Print-spooler output: a file's bytes, unchanged, as a raw job of a print queue.
#include <QString>

namespace kapro {

enum class EtapaSpool {
    Nenhuma,
    Abertura,      // the queue (named, or the default one) does not exist or the spooler is unreachable
    Adicao,        // the job could not be created
    Transferencia, // the file could not be read or handed to the job
    Escalonamento  // the job could not be released for printing
};

struct ResultadoSpool {
    EtapaSpool falha = EtapaSpool::Nenhuma;
    int codigo = 0; // the spooler's (or the system's) error code of the failed step; never 0 on failure
};

// impressora empty: the default queue. On Linux the job goes through libcups (the server of
// CUPS_SERVER / the client configuration); builds without a spooler library report Abertura.
ResultadoSpool enviarJobSpool(const QString& arquivo, const QString& impressora);

// The network printer behind a queue (empty: the default one) whose device is a raw socket
// ("socket://HOST:PORT"), as "tcp://HOST:PORT"; empty for any other device or an unknown queue.
QString enderecoRedeDaFila(const QString& impressora);

} // namespace kapro
