#include "screen/ErrorCatalogue.h"

namespace kapro {

namespace {
constexpr const char* kRead = "CB1_Balanza = CCCCCCCCCSSSSSSSSSSTPP Peso = 12345g";
constexpr const char* kReadCode = "CCCCCCCCCSSSSSSSSSSTPP%12345g";

const std::array<ErrorCatalogueEntry, 30> kCatalogue{{
    {"ERROR_0001", "Não leitura de pré-etiqueta na balança",
     "CB1_Balanza = 0000000000000000000000 Peso = 12345g", "0000000000000000000000%12345g"},
    {"ERROR_0002", "Não leitura de peso na balança", "CB1_Balanza = CCCCCCCCCSSSSSSSSSSTPP Peso = 00000g",
     "CCCCCCCCCSSSSSSSSSSTPP%00000g"},
    {"ERROR_0003", "Peso fora do range ou diferente com o primário", kRead, kReadCode},
    {"ERROR_0004", "Código não gerado no encaixotamento (Caixa não existe)", kRead, kReadCode},
    {"ERROR_0005", "Código com etiqueta de caixa gerada (Caixa já utilizada)", kRead, kReadCode},
    {"ERROR_0006", "Código sem ordem de produção", kRead, "CCCCCCCCCSSSSSSSSSSTPP"},
    {"ERROR_0007", "Peso médio não coincide com pesagem", kRead, kReadCode},
    {"ERROR_0008", "Peso abaixo do permitido", kRead, kReadCode},
    {"ERROR_0009", "Peso acima do permitido", kRead, kReadCode},
    {"ERROR_0010", "ERROR_0010: Não leitura de quantidade de peças", kRead, "CCCCCCCCCSSSSSSSSSST00%12345g"},
    {"ERROR_0011", "Quantidade de peças abaixo do permitido", "", ""},
    {"ERROR_0012", "Quantidade de peças acima do permitido", "", ""},
    {"ERROR_0013", "Quantidade de OP acima do permitido", "", ""},
    {"ERROR_0014", "Linha de produção não está ativa ou não pertence a linha automática", "", ""},
    {"ERROR_0015", "Utilização de peso padrão fora do limite mínimo e máximo permitidos", "", ""},
    {"ERROR_0016", "Item já concluído!", "", ""},
    {"ERROR_0017",
     "Quantidade de peça informada ultrapassou a quantidade restante possível em relação a matéria prima que "
     "entrou na produção!",
     "", ""},
    {"ERROR_0018", "Coleta de amostra não realizada!", "", ""},
    {"ERROR_0019", "Layout de etiqueta com diferença no tamanho de caracteres permitidos.", "", ""},
    {"ERROR_0020", "Caixa selecionada para Coleta de Amostra.", "", ""},
    {"ERROR_0021", "O.P já atingiu a quantidade de peso programada para este produto.", "", ""},
    {"ERROR_0022", "Falta pesar o restante da O.P", "", ""},
    {"ERROR_9992", "Erro na impressão da etiqueta testeira", "", ""},
    {"ERROR_9993", "Erro ao montar estrutura de leitura: Quantidade de tag's divergente", "", ""},
    {"ERROR_9994", "Erro ao buscar nomes da tag's na tabela de parâmetros", "", ""},
    {"ERROR_9995", "Tag referente ao servidor divergente ou não parametrizada", "", ""},
    {"ERROR_9996", "Tag referente ao identificador de leitura divergente ou não parametrizada", "", ""},
    {"ERROR_9997", "Tag referente aos dados da balança divergente ou não parametrizada", "", ""},
    {"ERROR_9998", "Tag referente a confirmação de leitura divergente ou não parametrizada", "", ""},
    {"ERROR_9999", "Erro geral", "", ""},
}};

// A constant as an Oracle string literal (quotes doubled).
QString literal(const char* text) {
    return u'\'' + QString::fromUtf8(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}
} // namespace

const std::array<ErrorCatalogueEntry, 30>& errorCatalogue() {
    return kCatalogue;
}

QString listErrorSql() {
    QStringList selects;
    for (const ErrorCatalogueEntry& e : kCatalogue) {
        // The first select names the columns of the whole union.
        if (selects.isEmpty())
            selects << QStringLiteral("SELECT %1 CODIGO, %2 DESCRICAO, %3 LABEL1, %4 LABEL2 FROM DUAL")
                           .arg(literal(e.codigo), literal(e.descricao), literal(e.label1),
                                literal(e.label2));
        else
            selects << QStringLiteral("SELECT %1, %2, %3, %4 FROM DUAL")
                           .arg(literal(e.codigo), literal(e.descricao), literal(e.label1),
                                literal(e.label2));
    }
    return selects.join(QStringLiteral("\nUNION ALL\n"));
}

report::Report listErrorLayout() {
    using namespace report;
    const Font caption{QStringLiteral("Arial"), 8, true};
    const Font small{QStringLiteral("Arial"), 8};

    Report r;
    r.name = QStringLiteral("ppRListError");
    r.paper = QSizeF(215.9, 279.4);
    r.margins = QMarginsF(6.35, 6.35, 6.35, 6.35);

    r.header.height = 25.4;
    r.header.elements = {
        image(QStringLiteral("ppImage2"), QRectF(2.383, 0.529, 47.889, 16.139)),
        named(label(QStringLiteral("Tabela de Erros do PLC / ERP"), QRectF(100.542, 2.106, 94.192, 7.673),
                    Font{QStringLiteral("Arial"), 18, true}, Qt::AlignRight | Qt::AlignVCenter),
              QStringLiteral("ppLabelTitulo")),
        hline(2.378, 18.238, 197.644),
        named(label(QStringLiteral("Código DataMatrix"), QRectF(2.381, 19.308, 0, 0), caption),
              QStringLiteral("ppLabelCodDataMatrix")),
        named(label(QStringLiteral("Descrição do Erro"), QRectF(31.744, 19.308, 0, 0), caption),
              QStringLiteral("ppLabelDescErro")),
        hline(2.381, 23.542, 197.644),
    };

    // One grid row of three cells: code, description, the two sample readings stacked.
    constexpr double kRow = 10.848;
    constexpr double kLeft = 2.381;
    constexpr double kCode = 25.781;
    constexpr double kDescription = 83.785;
    constexpr double kReadings = 87.884;
    constexpr double kReadingsWidth = 85.768;
    constexpr double kPad = 1.0;
    const double readingsLeft = kLeft + kCode + kDescription + (kReadings - kReadingsWidth) / 2;
    // Word-wrapped; a description longer than the row grows the row instead of crossing the grid.
    Element description =
        memo(QStringLiteral("DESCRICAO"), QRectF(kLeft + kCode + kPad, 0, kDescription - 2 * kPad, kRow),
             Font{QStringLiteral("Arial"), 9});
    description.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    r.detail.height = kRow;
    r.detail.elements = {
        grid(kLeft, 0, {kCode, kDescription, kReadings}),
        dataText(QStringLiteral("CODIGO"), QRectF(kLeft, 0, kCode, kRow), Font{QStringLiteral("Arial"), 10},
                 Qt::AlignCenter),
        description,
        dataText(QStringLiteral("LABEL1"), QRectF(readingsLeft, 1.058, kReadingsWidth, 3.5),
                 Font{QStringLiteral("Arial"), 7}, Qt::AlignHCenter | Qt::AlignTop),
        dataText(QStringLiteral("LABEL2"), QRectF(readingsLeft, 5.556, kReadingsWidth, 3.5),
                 Font{QStringLiteral("Arial"), 7, true, false, Qt::red}, Qt::AlignHCenter | Qt::AlignTop),
    };

    r.footer.height = 4.763;
    r.footer.elements = {
        label(QStringLiteral("Velantra - Sistemas Coperativos"), QRectF(2.383, 1.058, 0, 0), small),
        variable(SystemVariable::PrintDateTime, QPointF(155.323, 0.794), small),
        variable(SystemVariable::PageSetDesc, QPointF(189.19, 0.794), small),
    };
    return r;
}

} // namespace kapro
