#include "peripherals/TBalanca.h"

#include "peripherals/Rotinas.h"

#include <cmath>

namespace kapro {

namespace {

void removerPrimeiro(QString& s, QChar c) {
    const int i = s.indexOf(c);
    if (i >= 0)
        s.remove(i, 1);
}

QString semQuebras(const QString& frame) {
    QString f = frame;
    f.remove(u'\r');
    f.remove(u'\n');
    return f;
}

// Characters from a 1-based position, clipped like the platform's substring routine.
QString copiar(const QString& s, int posicao, int quantidade) {
    if (quantidade <= 0)
        return {};
    if (posicao < 1)
        posicao = 1;
    return s.mid(posicao - 1, quantidade);
}

// A numeric field after its first comma and first full stop are removed: valid when, apart from
// one more full stop and blanks, it holds only digits. Returns false when invalid or not a number.
bool converterCampo(QString campo, double& valor) {
    removerPrimeiro(campo, u',');
    removerPrimeiro(campo, u'.');
    QString limpo = campo;
    removerPrimeiro(limpo, u'.');
    limpo.remove(u' ');
    if (SomenteDigitos(campo) != limpo)
        return false;
    return TextoParaRealEstrito(campo, valor);
}

} // namespace

void TBalanca::restaurar() {
    m_peso = m_pesoAnterior;
    m_pesoEstavel = m_pesoEstavelAnterior;
}

void TBalanca::contarRepeticao() {
    if (m_peso == m_pesoAnterior)
        ++QuantidadeVezesPesoVerificado;
    else
        QuantidadeVezesPesoVerificado = 0;
}

QString TBalanca::LerCaracterEstabilizacao(const QString& frame) const {
    return copiar(semQuebras(frame), PosicaoCaracterEstabilizacao, 1);
}

double TBalanca::FatorDecimal() const {
    return std::pow(10.0, CasasDecimaisPeso);
}

double TBalanca::ExtrairPeso(const QString& frame) const {
    double valor = 0;
    if (!converterCampo(copiar(semQuebras(frame), PosicaoInicioPeso, TamanhoPeso), valor))
        return m_pesoAnterior;
    return valor / FatorDecimal();
}

double TBalanca::ExtrairSequenciaPesagem(const QString& frame) {
    const QString f = semQuebras(frame);
    const QString resto = copiar(f, PosicaoInicioIndicadorPesagem, f.size());
    TamanhoIndicadorPesagem = static_cast<std::int16_t>(resto.indexOf(u' ') + 1);
    PosicaoInicioPeso = static_cast<std::int16_t>(PosicaoInicioIndicadorPesagem + TamanhoIndicadorPesagem);
    double valor = 0;
    if (!converterCampo(copiar(f, PosicaoInicioIndicadorPesagem, TamanhoIndicadorPesagem), valor))
        return vSeqPesagemAnterior;
    return valor;
}

double TBalanca::ExtrairPesoProtocolo2(const QString& frame) {
    QString f = semQuebras(frame);
    removerPrimeiro(f, u'[');
    removerPrimeiro(f, u']');
    f.replace(u'.', u',');
    const QChar primeiro = f.isEmpty() ? QChar() : f.front();
    m_pesoEstavel = primeiro == u'-' || (primeiro >= u'0' && primeiro <= u'9');
    if (primeiro == u'U')
        f.remove(0, 1);
    double valor = 0;
    if (!TextoParaRealEstrito(f, valor))
        return m_pesoAnterior;
    if (valor == m_pesoAnterior)
        ++QuantidadeVezesPesoVerificado;
    else
        QuantidadeVezesPesoVerificado = 0;
    if (UtilizaEstabilizacaoBalanca == 0 &&
        (QuantidadeVezesPesoVerificado < QuantidadeVerificacoesPeso || QuantidadeVerificacoesPeso == 0))
        m_pesoEstavel = false;
    m_pesoAnterior = m_peso;
    return valor;
}

void TBalanca::processarString(const Variant& stringBalanca) {
    StringProcessada = false;
    QString frame;
    try {
        frame = stringBalanca.toString();
    } catch (...) {
        restaurar();
        return;
    }
    if (TamanhoBuffer > 0 && frame.size() != TamanhoBuffer) {
        restaurar();
        return;
    }
    if (FormaEnvioPeso == 1) {
        const double sequencia = ExtrairSequenciaPesagem(frame);
        if (sequencia != vSeqPesagemAnterior) {
            m_pesoAnterior = m_peso;
            m_pesoEstavel = true;
            m_peso = 0;
            QuantidadeVezesPesoVerificado = 0;
            StringProcessada = true;
            vSeqPesagemAnterior = sequencia;
            return;
        }
    }
    const bool protocolo2 = ProtocoloCapturaPeso == 2;
    if (protocolo2) {
        QString copia = frame;
        removerPrimeiro(copia, u'[');
        removerPrimeiro(copia, u']');
        const int u = copia.indexOf(u'U');
        if (copia.contains(u'[') || copia.contains(u']') || u > 0) {
            restaurar();
            return;
        }
        removerPrimeiro(copia, u'.');
        removerPrimeiro(copia, u'U');
        if (copia.contains(u'.') || copia.contains(u'U')) {
            restaurar();
            return;
        }
        StringProcessada = true;
    }
    try {
        if (protocolo2) {
            m_peso = ExtrairPesoProtocolo2(frame);
            if (m_peso == m_pesoAnteriorChecagem)
                ++QuantidadeChecagemPeso;
            else
                QuantidadeChecagemPeso = 0;
            m_pesoAnteriorChecagem = m_peso;
            StringProcessada = QuantidadeChecagemPeso >= 2; // three equal readings in a row
            if (!StringProcessada) {
                m_peso = m_pesoAnterior;
                m_pesoEstavelAnterior = m_pesoEstavel;
            }
            return;
        }
        m_peso = ExtrairPeso(frame);
        contarRepeticao();
        bool estavel;
        if (FormaEnvioPeso == 1)
            estavel = true;
        else if (UtilizaEstabilizacaoBalanca == 1 && LerCaracterEstabilizacao(frame) == CaracterPesoEstavel)
            estavel = true;
        else if (UtilizaEstabilizacaoBalanca != 0)
            estavel = false;
        else
            estavel = QuantidadeVezesPesoVerificado >= QuantidadeVerificacoesPeso;
        if (QuantidadeVerificacoesPeso == 0 && UtilizaEstabilizacaoBalanca == 0)
            estavel = false;
        if (UtilizaProtocoloPrt1)
            estavel = true;
        m_pesoEstavel = estavel;
        m_pesoAnterior = m_peso;
        m_pesoEstavelAnterior = m_pesoEstavel;
        StringProcessada = true;
    } catch (...) {
        restaurar();
    }
}

QString TBalanca::geraStringLeitura(const QString& str) {
    try {
        const int tamanho = TamanhoBuffer != 0 ? TamanhoBuffer : 25;
        m_stringSerial += str;
        QString frame;
        if (m_stringSerial.size() >= tamanho) {
            const int inicio = m_stringSerial.indexOf(QChar(CaracterInicioString));
            if (inicio >= 0) {
                if (m_stringSerial.size() - (inicio + 1) < tamanho) {
                    m_stringSerial.remove(0, inicio); // wait for the rest of this frame
                } else {
                    frame = m_stringSerial.mid(inicio + 1, tamanho);
                    m_stringSerial.remove(0, inicio + 1 + tamanho);
                }
            }
        }
        if (m_stringSerial.size() > kMaxAcumulador)
            m_stringSerial = m_stringSerial.right(kMaxAcumulador);
        return frame;
    } catch (...) {
        m_stringSerial.clear();
        return {};
    }
}

} // namespace kapro
