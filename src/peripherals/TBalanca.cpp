/*
 * Turns the raw text of a scale into a weight and a stable flag. geraStringLeitura gathers chunks
 * in m_stringSerial and returns at most one complete frame; processarString reads one frame and
 * stores its weight through aceitar. A frame that cannot be used makes restaurar bring back the
 * last accepted weight, and StringProcessada stays false. Frames have a fixed width, or are
 * bracketed and of any width under capture protocol 2.
 */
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
    // "012,50" becomes "01250" and gives 1250; ExtrairPeso puts the decimals back. A minus sign
    // fails the digit comparison below, so such a field is refused.
    removerPrimeiro(campo, u',');
    removerPrimeiro(campo, u'.');
    QString limpo = campo;
    removerPrimeiro(limpo, u'.');
    limpo.remove(u' ');
    if (SomenteDigitos(campo) != limpo)
        return false;
    return TextoParaRealEstrito(campo, valor);
}

// Bracketed frame: one "[" and one "]", at most one ".", and "U" only first after the "[".
bool formaProtocolo2Valida(QString copia) {
    removerPrimeiro(copia, TBalanca::kAbreProtocolo2);
    removerPrimeiro(copia, TBalanca::kFechaProtocolo2);
    // With the brackets gone, "U" may only be at index 0: "[U12.5]" passes, while "[12U]" has it
    // at 2 and fails.
    if (copia.contains(TBalanca::kAbreProtocolo2) || copia.contains(TBalanca::kFechaProtocolo2) ||
        copia.indexOf(u'U') > 0)
        return false;
    removerPrimeiro(copia, u'.');
    removerPrimeiro(copia, u'U');
    return !copia.contains(u'.') && !copia.contains(u'U');
}

} // namespace

void TBalanca::restaurar() {
    m_peso = m_pesoAnterior.value_or(0);
    m_pesoEstavel = m_pesoEstavelAnterior;
}

void TBalanca::contarRepeticao(double peso) {
    // Compares with the last accepted weight, so it must run before aceitar replaces it. The first
    // frame of a value counts 0: with QuantidadeVerificacoesPeso at 3, the repeat rule is met by
    // the fourth equal frame.
    if (m_pesoAnterior == peso)
        ++QuantidadeVezesPesoVerificado;
    else
        QuantidadeVezesPesoVerificado = 0;
}

// Answers from the settings alone, without looking at a frame.
bool TBalanca::IndicaEstabilidade() const {
    const bool repeticao = UtilizaEstabilizacaoBalanca == 0 && QuantidadeVerificacoesPeso > 0;
    if (protocolo2()) // the "U" of a frame in motion, unless the repeat rule is set and has no count
        return UtilizaEstabilizacaoBalanca != 0 || repeticao;
    return UtilizaEstabilizacaoBalanca == 1 || repeticao || UtilizaProtocoloPrt1 || FormaEnvioPeso == 1;
}

void TBalanca::iniciarPesagem() {
    m_pesoAnterior.reset();
    m_pesoAnteriorChecagem.reset();
    m_peso = 0;
    m_pesoEstavel = m_pesoEstavelAnterior = false;
    QuantidadeVezesPesoVerificado = 0;
    QuantidadeChecagemPeso = 0;
    StringProcessada = false;
    m_stringSerial.clear();
}

QString TBalanca::LerCaracterEstabilizacao(const QString& frame) const {
    return copiar(semQuebras(frame), PosicaoCaracterEstabilizacao, 1);
}

double TBalanca::FatorDecimal() const {
    return std::pow(10.0, CasasDecimaisPeso);
}

std::optional<double> TBalanca::ExtrairPeso(const QString& frame) const {
    double valor = 0;
    if (!converterCampo(copiar(semQuebras(frame), PosicaoInicioPeso, TamanhoPeso), valor))
        return std::nullopt;
    // With CasasDecimaisPeso at 2, the field "0012345" gives 12345 / 100 = 123.45.
    return valor / FatorDecimal();
}

double TBalanca::ExtrairSequenciaPesagem(const QString& frame) {
    const QString f = semQuebras(frame);
    const QString resto = copiar(f, PosicaoInicioIndicadorPesagem, f.size());
    // The length includes the blank: with the indicator at position 1 of "0012 03450", the blank
    // is at index 4, the length is 5 and the weight starts at position 6. Without a blank the
    // length is 0, the field is empty and the previous number is returned.
    TamanhoIndicadorPesagem = static_cast<std::int16_t>(resto.indexOf(u' ') + 1);
    PosicaoInicioPeso = static_cast<std::int16_t>(PosicaoInicioIndicadorPesagem + TamanhoIndicadorPesagem);
    double valor = 0;
    if (!converterCampo(copiar(f, PosicaoInicioIndicadorPesagem, TamanhoIndicadorPesagem), valor))
        return vSeqPesagemAnterior;
    return valor;
}

std::optional<double> TBalanca::ExtrairPesoProtocolo2(const QString& frame, bool& estavel) const {
    QString f = semQuebras(frame);
    removerPrimeiro(f, kAbreProtocolo2);
    removerPrimeiro(f, kFechaProtocolo2);
    // "[U12.50]" ends as "12,50" and gives 12.5; the frame carries its own separator, so
    // FatorDecimal is not applied.
    f.replace(u'.', u',');
    const QChar primeiro = f.isEmpty() ? QChar() : f.front();
    estavel = primeiro == u'-' || (primeiro >= u'0' && primeiro <= u'9');
    if (primeiro == u'U')
        f.remove(0, 1);
    double valor = 0;
    if (!TextoParaRealEstrito(f, valor))
        return std::nullopt;
    return valor;
}

void TBalanca::processarProtocolo2(const QString& frame) {
    bool estavel = false;
    const std::optional<double> lido =
        formaProtocolo2Valida(frame) ? ExtrairPesoProtocolo2(frame, estavel) : std::nullopt;
    if (!lido) {
        restaurar();
        return;
    }
    // Consecutive equal frames: three in a row confirm the weight; they are also the repeat count.
    if (m_pesoAnteriorChecagem == *lido)
        ++QuantidadeChecagemPeso;
    else
        QuantidadeChecagemPeso = 0;
    m_pesoAnteriorChecagem = *lido;
    QuantidadeVezesPesoVerificado = QuantidadeChecagemPeso;
    // Under the repeat rule a confirmed weight may still be unstable: with
    // QuantidadeVerificacoesPeso at 4, the third and fourth equal frames are accepted as unstable
    // and the fifth, if it has no "U", as stable.
    if (UtilizaEstabilizacaoBalanca == 0 &&
        (QuantidadeVezesPesoVerificado < QuantidadeVerificacoesPeso || QuantidadeVerificacoesPeso == 0))
        estavel = false;
    if (QuantidadeChecagemPeso < 2) { // not confirmed yet
        restaurar();
        return;
    }
    aceitar(*lido, estavel);
}

void TBalanca::aceitar(double peso, bool estavel) {
    m_peso = peso;
    m_pesoEstavel = estavel;
    m_pesoAnterior = peso;
    m_pesoEstavelAnterior = estavel;
    StringProcessada = true;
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
    if (protocolo2()) { // bracketed frames have any width
        processarProtocolo2(frame);
        return;
    }
    // The size is checked on the raw frame, line breaks included, whereas field positions count
    // after they are removed.
    if (TamanhoBuffer > 0 && frame.size() != TamanhoBuffer) {
        restaurar();
        return;
    }
    if (FormaEnvioPeso == 1) {
        // Runs before ExtrairPeso because it also sets PosicaoInicioPeso from the length of the
        // number in this frame.
        const double sequencia = ExtrairSequenciaPesagem(frame);
        if (sequencia != vSeqPesagemAnterior) {
            // A new weighing begins; this frame marks it and carries no weight of its own.
            m_pesoAnterior = m_peso;
            m_pesoEstavel = true;
            m_peso = 0;
            QuantidadeVezesPesoVerificado = 0;
            vSeqPesagemAnterior = sequencia;
            return;
        }
    }
    const std::optional<double> peso = ExtrairPeso(frame);
    if (!peso) {
        restaurar();
        return;
    }
    contarRepeticao(*peso);
    bool estavel;
    if (FormaEnvioPeso == 1)
        estavel = true;
    else if (UtilizaEstabilizacaoBalanca == 1 && LerCaracterEstabilizacao(frame) == CaracterPesoEstavel)
        estavel = true;
    else if (UtilizaEstabilizacaoBalanca != 0)
        estavel = false;
    else
        estavel = QuantidadeVezesPesoVerificado >= QuantidadeVerificacoesPeso;
    // With no rule set, 0 >= 0 above would call the very first frame stable.
    if (QuantidadeVerificacoesPeso == 0 && UtilizaEstabilizacaoBalanca == 0)
        estavel = false;
    // Applied last, so it overrides the rules above.
    if (UtilizaProtocoloPrt1)
        estavel = true;
    aceitar(*peso, estavel);
}

QString TBalanca::proximoQuadroFixo() {
    const int tamanho = TamanhoBuffer != 0 ? TamanhoBuffer : 25;
    if (m_stringSerial.size() < tamanho)
        return {};
    // With width 3 and "*" as the start character, "xx*12" is cut to "*12" and waits, while
    // "xx*123*" gives "123" and leaves "*".
    const qsizetype inicio = m_stringSerial.indexOf(QChar(CaracterInicioString));
    if (inicio < 0)
        return {};
    if (m_stringSerial.size() - (inicio + 1) < tamanho) {
        m_stringSerial.remove(0, inicio); // wait for the rest of this frame
        return {};
    }
    const QString frame = m_stringSerial.mid(inicio + 1, tamanho);
    m_stringSerial.remove(0, inicio + 1 + tamanho);
    return frame;
}

QString TBalanca::proximoQuadroProtocolo2() {
    for (;;) {
        const qsizetype fecha = m_stringSerial.indexOf(kFechaProtocolo2);
        if (fecha < 0)
            return {};
        // The last "[" before the "]": a frame cut short by a reconnection is skipped whole.
        const qsizetype abre = m_stringSerial.lastIndexOf(kAbreProtocolo2, fecha);
        const QString frame = abre < 0 ? QString() : m_stringSerial.mid(abre, fecha - abre + 1);
        // A "]" without a "[" is dropped as well and the search goes on; each pass removes one
        // "]", so the loop ends.
        m_stringSerial.remove(0, fecha + 1);
        if (!frame.isEmpty())
            return frame;
    }
}

QString TBalanca::geraStringLeitura(const QString& str) {
    try {
        // Further complete frames stay in m_stringSerial for later calls, and a call with empty
        // text can still return one.
        m_stringSerial += str;
        const QString frame = protocolo2() ? proximoQuadroProtocolo2() : proximoQuadroFixo();
        // The cap comes after the extraction, so a complete frame is taken before the oldest text
        // is cut.
        if (m_stringSerial.size() > kMaxAcumulador)
            m_stringSerial = m_stringSerial.right(kMaxAcumulador);
        return frame;
    } catch (...) {
        m_stringSerial.clear();
        return {};
    }
}

} // namespace kapro
