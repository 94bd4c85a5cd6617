#include "labels/ZplTexto.h"

#include "data/DatabaseRoutines.h"

#include <QSet>
#include <QStringView>

namespace kapro {

namespace {

// Values are first put in as markers (private-use characters around the value's index), so a
// value is never searched for placeholders and the field structure can be read from the layout's
// own text before the values are written out.
constexpr QChar kInicioValor{0xE000};
constexpr QChar kFimValor{0xE001};

QString marcador(int indice) {
    return kInicioValor + QString::number(indice) + kFimValor;
}

// The text as a sequence of atoms: a literal character of the layout, or a substituted value.
struct Atomo {
    bool valor = false;
    QChar caractere;
    int indice = 0; // into the value list, when valor
};

std::vector<Atomo> separarAtomos(const QString& texto, int quantidadeValores) {
    std::vector<Atomo> atomos;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (texto[i] == kInicioValor) {
            const qsizetype fim = texto.indexOf(kFimValor, i + 1);
            bool ok = false;
            const int indice = fim > i ? texto.mid(i + 1, fim - i - 1).toInt(&ok) : -1;
            if (ok && indice >= 0 && indice < quantidadeValores) {
                atomos.push_back({true, QChar(), indice});
                i = fim;
                continue;
            }
        }
        atomos.push_back({false, texto[i], 0});
    }
    return atomos;
}

bool temPrefixo(const QString& v) {
    return v.contains(u'^') || v.contains(u'~');
}

QString emHexa(QChar c, QChar indicador) {
    QString out;
    for (const char byte : QString(c).toUtf8())
        out += indicador +
               QStringLiteral("%1").arg(static_cast<unsigned char>(byte), 2, 16, QLatin1Char('0')).toUpper();
    return out;
}

QString codificar(const QString& texto, QChar indicador, bool prefixos) {
    QString out;
    for (const QChar c : texto) {
        if (c == indicador || (prefixos && (c == u'^' || c == u'~')))
            out += emHexa(c, indicador);
        else
            out += c;
    }
    return out;
}

// Writes the atoms out, reading the ZPL fields from the layout's literal text: "^FD"/"^FV" opens
// field data up to the next literal "^"; "^FH" (with its optional indicator) applies until "^FS".
QString escrever(const std::vector<Atomo>& a, const QStringList& valores) {
    QString saida;
    QChar indicador; // of the current field's ^FH; null when the field has none
    const auto literal = [&](std::size_t k) { return k < a.size() && !a[k].valor; };
    std::size_t i = 0;
    while (i < a.size()) {
        if (a[i].valor) {
            saida += QString(valores[a[i].indice]).remove(u'^').remove(u'~');
            ++i;
            continue;
        }
        const QChar c = a[i++].caractere;
        saida += c;
        if (c != u'^' || !literal(i) || !literal(i + 1))
            continue;
        const QString comando = (QString(a[i].caractere) + a[i + 1].caractere).toUpper();
        if (comando == u"FS") {
            indicador = QChar();
        } else if (comando == u"FH") {
            const QChar proximo = literal(i + 2) ? a[i + 2].caractere : QChar(u'^');
            indicador = (proximo == u'^' || proximo == u'~') ? QChar(u'_') : proximo;
        } else if (comando == u"FD" || comando == u"FV") {
            const qsizetype posicaoComando = saida.size() - 1;
            saida += a[i].caractere;
            saida += a[i + 1].caractere;
            i += 2;
            std::size_t fim = i;
            bool precisaHexa = false;
            for (; fim < a.size() && (a[fim].valor || a[fim].caractere != u'^'); ++fim)
                precisaHexa = precisaHexa || (a[fim].valor && temPrefixo(valores[a[fim].indice]));
            const bool proprio = !indicador.isNull();
            const bool hexa = proprio || precisaHexa;
            const QChar ind = proprio ? indicador : QChar(u'_');
            if (hexa && !proprio)
                saida.insert(posicaoComando, QStringLiteral("^FH"));
            for (; i < fim; ++i) {
                if (a[i].valor) {
                    // In a field with its own ^FH a clean value goes as it is: the layout's SQL may
                    // supply hex codes on purpose ("_C3_A9").
                    const QString& valor = valores[a[i].indice];
                    saida += (proprio ? temPrefixo(valor) : hexa) ? codificar(valor, ind, true) : valor;
                } else
                    saida += (hexa && !proprio) ? codificar(QString(a[i].caractere), ind, false)
                                                : QString(a[i].caractere);
            }
        }
    }
    return saida;
}

// What stands between each "<<" of the layout and the first ">>" after it. A placeholder whose name
// has no '>' is in the text only if its name is among them; filling never adds a placeholder (a
// marker is never empty, so it never joins two pieces of text), so the layout's own list holds for
// the whole fill.
QSet<QStringView> nomesEntreMarcas(QStringView zpl) {
    QSet<QStringView> nomes;
    for (qsizetype inicio = zpl.indexOf(u"<<"); inicio >= 0; inicio = zpl.indexOf(u"<<", inicio + 1)) {
        const qsizetype fim = zpl.indexOf(u">>", inicio + 2);
        if (fim < 0)
            break;
        nomes.insert(zpl.sliced(inicio + 2, fim - inicio - 2));
    }
    return nomes;
}

} // namespace

QString preencherZpl(const QString& zpl, const std::vector<ColunaZpl>& colunas) {
    const QSet<QStringView> nomesDoLayout = nomesEntreMarcas(zpl);
    QString texto = zpl;
    QStringList valores;
    // Puts the next value's marker in place of "<<nome>>" (every spelling) when the text holds the
    // name exactly as written.
    const auto substituir = [&](const QString& nome) {
        if (!nome.contains(u'>') && !nomesDoLayout.contains(nome))
            return false;
        const QString marca = QStringLiteral("<<") + nome + QStringLiteral(">>");
        if (!texto.contains(marca, Qt::CaseSensitive))
            return false;
        texto.replace(marca, marcador(valores.size()), Qt::CaseInsensitive);
        return true;
    };
    for (const ColunaZpl& coluna : colunas) {
        if (substituir(coluna.nome))
            valores << coluna.valor;
        if (substituir(QStringLiteral("UNICODE ") + coluna.nome))
            valores << HexParaUnicode(coluna.valor);
    }
    return escrever(separarAtomos(texto, static_cast<int>(valores.size())), valores);
}

} // namespace kapro
