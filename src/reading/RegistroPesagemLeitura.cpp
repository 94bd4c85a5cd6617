// The weighing record's entry of a reading (reading thread).
#include "peripherals/TParametrizacaoPeriferico.h"
#include "platform/DateTime.h"
#include "reading/TThreadLeitura.h"
#include "server/RegistroPesagem.h"

#include <cmath>

namespace kapro {

// Created on the first call and kept in registroPesagem, so the key file is read once and later
// calls get the same object. The returned reference holds only while that pointer does.
server::RegistroPesagem& TThreadLeitura::RegistroPesagemDaEstacao() {
    if (!registroPesagem) {
        const QString arquivo = server::caminhoChavePesagem(nomeDoBanco(), vNomeEstacao);
        registroPesagem = std::make_unique<server::RegistroPesagem>(QStringLiteral("Data_Base"), vNomeEstacao,
                                                                    server::lerChavePesagem(arquivo));
    }
    return *registroPesagem;
}

void TThreadLeitura::GravarRegistroPesagem(const QString& resultado, const Variant& idProducaoAutomatica) {
    server::EntradaPesagem e;
    e.dataServidor = RelogioLeitura();
    e.relogioEstacao = nowDateTime();
    e.linha = vLinhaProducao;
    if (!modoPlc() && parametroPeriferico)
        e.itemBalanca = parametroPeriferico->id_parametro_balanca_item.toInt64();
    e.leitura = FRetorno;
    e.quadros = vQuadrosBalanca;
    e.bruto = vPesoBruto;
    // Net weight is entered only together with an applied tare; without one, tara and liquido both
    // keep their initial values.
    if (vTaraAplicada) {
        e.tara = *vTaraAplicada;
        e.liquido = Peso_Gravar;
    }
    e.preEtiqueta = FNumeroCaixa;
    e.numeroCaixa = vNumeroCaixa;
    e.resultado = resultado;
    e.idProducaoAutomatica = idProducaoAutomatica.isEmptyOrNull() ? 0 : idProducaoAutomatica.toInt64();
    e.idLoteEntrada = std::llround(vIdLoteEntrada);
    RegistroPesagemDaEstacao().gravar(e);
    // Read after gravar, since nothing above sets the number; the copy kept on the next line is
    // taken then for the same reason and carries it too.
    vNumeroAlibi = Variant(e.numero);
    vEntradaPesagem = e;
}

} // namespace kapro
