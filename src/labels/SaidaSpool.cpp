#include "labels/SaidaSpool.h"

#include "labels/SaidaPorta.h"

#include <QFile>
#include <QUrl>

#ifdef KAPRO_HAVE_CUPS
#include <cups/cups.h>
#endif

namespace kapro {

#ifdef KAPRO_HAVE_CUPS

namespace {

// Called after a step has failed; if CUPS holds no error (0), an internal error is returned so
// that the failure never carries 0.
int codigoCups() {
    const int codigo = static_cast<int>(cupsLastError());
    return codigo != 0 ? codigo : static_cast<int>(IPP_STATUS_ERROR_INTERNAL);
}

ResultadoSpool falhou(EtapaSpool etapa, int codigo) {
    return {etapa, codigo != 0 ? codigo : 1};
}

// Hands the bytes to a created job and releases it; cancels the job when a step fails.
ResultadoSpool transferirEEscalonar(const char* fila, int job, const QByteArray& dados) {
    // The code is taken before the clean-up calls, which overwrite CUPS's last error. The open
    // document is finished before the cancel request goes over the same connection.
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, fila, job, "etiqueta", CUPS_FORMAT_RAW, 1) !=
            HTTP_STATUS_CONTINUE ||
        cupsWriteRequestData(CUPS_HTTP_DEFAULT, dados.constData(), static_cast<size_t>(dados.size())) !=
            HTTP_STATUS_CONTINUE) {
        const int codigo = codigoCups();
        cupsFinishDocument(CUPS_HTTP_DEFAULT, fila);
        cupsCancelJob2(CUPS_HTTP_DEFAULT, fila, job, 0);
        return falhou(EtapaSpool::Transferencia, codigo);
    }
    // The IPP success codes end at IPP_STATUS_OK_EVENTS_COMPLETE, so a success with a remark still
    // counts as released; only higher values are errors.
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, fila) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        const int codigo = codigoCups();
        cupsCancelJob2(CUPS_HTTP_DEFAULT, fila, job, 0);
        return falhou(EtapaSpool::Escalonamento, codigo);
    }
    return {};
}

} // namespace

ResultadoSpool enviarJobSpool(const QString& arquivo, const QString& impressora) {
    const QByteArray nome = impressora.toUtf8();
    cups_dest_t* destino =
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, nome.isEmpty() ? nullptr : nome.constData(), nullptr);
    if (!destino)
        return falhou(EtapaSpool::Abertura, codigoCups());
    // The name is copied because cupsFreeDests releases the memory it lies in. The resolved name
    // is used from here on, as the caller may have passed an empty one for the default queue.
    const QByteArray fila = destino->name;
    cupsFreeDests(1, destino);

    avisarEnvio(); // before the job exists, so that a notice that throws leaves none behind
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, fila.constData(), "Etiqueta", 0, nullptr);
    if (job <= 0)
        return falhou(EtapaSpool::Adicao, codigoCups());

    QFile origem(arquivo);
    // The job already exists here, so an unreadable file has to cancel it. The code reported is
    // then QFile's error number, not a CUPS status.
    if (!origem.open(QIODevice::ReadOnly)) {
        cupsCancelJob2(CUPS_HTTP_DEFAULT, fila.constData(), job, 0);
        return falhou(EtapaSpool::Transferencia, static_cast<int>(origem.error()));
    }
    return transferirEEscalonar(fila.constData(), job, origem.readAll());
}

QString enderecoRedeDaFila(const QString& impressora) {
    const QByteArray nome = impressora.toUtf8();
    cups_dest_t* destino =
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, nome.isEmpty() ? nullptr : nome.constData(), nullptr);
    if (!destino)
        return {};
    const QByteArray fila = destino->name;
    cupsFreeDests(1, destino);
    // The device is the scheduler's to say (an attribute of the queue, not an option of it).
    char uri[HTTP_MAX_URI];
    // httpAssembleURIf percent-encodes the queue name where needed, so a name with special
    // characters still gives a valid URI.
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost", 0, "/printers/%s",
                     fila.constData());
    ipp_t* pedido = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(pedido, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(pedido, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "device-uri");
    ipp_t* resposta = cupsDoRequest(CUPS_HTTP_DEFAULT, pedido, "/");
    ipp_attribute_t* atributo = resposta ? ippFindAttribute(resposta, "device-uri", IPP_TAG_ZERO) : nullptr;
    // ippGetString points into the response, so the text is copied before ippDelete. cupsDoRequest
    // has already freed the request.
    const QString dispositivo = atributo ? QString::fromUtf8(ippGetString(atributo, 0, nullptr)) : QString();
    ippDelete(resposta);
    const QUrl url(dispositivo);
    if (url.scheme() != u"socket" || url.host().isEmpty())
        return {};
    return QStringLiteral("tcp://%1:%2").arg(url.host()).arg(url.port(9100));
}

#else

// Without a spooler library the result looks like a missing queue, with a code other than 0 as
// callers expect.
ResultadoSpool enviarJobSpool(const QString&, const QString&) {
    return {EtapaSpool::Abertura, 1};
}

QString enderecoRedeDaFila(const QString&) {
    return {};
}

#endif

} // namespace kapro
