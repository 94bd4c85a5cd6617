/*
 * Shows the figures of a line as labels, a clickable error list and two painted charts. mostrar
 * takes them from an IndicadoresLinha, writes the labels, rebuilds the list if its lines differ,
 * restores the selection and hands each chart a copy of its numbers. The charts store the copy and
 * ask for a repaint, so paintEvent does not need the source object. The chosen error code is kept
 * in m_filtro, apart from the list items, and so survives a rebuild. A click reports its code
 * through aoEscolherErro, and definirFiltro sets the line that stays selected.
 */
#include "screen/PainelIndicadores.h"

#include "screen/IndicadoresLinha.h"
#include "screen/MainTableModel.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <vector>

namespace kapro {

namespace {

constexpr int kMargemEixo = 44; // room for the values of the vertical axis
constexpr int kAlturaLegenda = 16;

QFont fontePequena(const QWidget& w) {
    QFont f = w.font();
    f.setPixelSize(11);
    return f;
}

// The legend: per series a short line in its pen, then its name, on as many lines as the width
// needs. Returns the height it took.
int desenharLegenda(QPainter& p, int largura, const std::vector<std::pair<QPen, QString>>& series) {
    int x = kMargemEixo;
    int y = kAlturaLegenda / 2 + 1;
    for (const auto& [caneta, nome] : series) {
        // The 20 pixels are the 16 of the sample line and a gap of 4 before the name.
        const int item = 20 + p.fontMetrics().horizontalAdvance(nome) + 2;
        // The first entry of a line does not wrap, so a name wider than the chart leaves no blank
        // line above it.
        if (x > kMargemEixo && x + item > largura) {
            x = kMargemEixo;
            y += kAlturaLegenda;
        }
        p.setPen(caneta);
        p.drawLine(x, y, x + 16, y);
        p.setPen(Qt::black);
        p.drawText(QRect(x + 20, y - 8, item - 20, 16), Qt::AlignLeft | Qt::AlignVCenter, nome);
        x += item + 12;
    }
    // One line of entries ends with y at 9 and gives 17; each further line adds 16.
    return y + kAlturaLegenda / 2;
}

} // namespace

// Boxes of each hour of the day, as bars, with the hours below and the box counts at the left.
class GraficoHoras : public QWidget {
public:
    using QWidget::QWidget;
    // update only schedules a repaint; the drawing happens later in paintEvent, from the stored
    // copy.
    void definir(const std::array<int, 24>& porHora) {
        m_porHora = porHora;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setFont(fontePequena(*this));
        // At least 1, so that a day without boxes does not divide by zero; the axis then reads 0
        // and 1.
        const int maximo = std::max(1, *std::max_element(m_porHora.begin(), m_porHora.end()));
        const QColor cor(60, 120, 200);
        const int legenda = desenharLegenda(
            p, width(),
            {{QPen(cor, 6), QCoreApplication::translate("kapro::PainelIndicadores", "caixas por hora")}});
        // The plot gets what is left beside the axis values, below the legend and above the 16
        // pixels of the hour labels.
        const QRect area(kMargemEixo, legenda + 4, width() - kMargemEixo - 4, height() - legenda - 4 - 16);
        if (area.width() <= 0 || area.height() <= 0)
            return;
        p.setPen(Qt::gray);
        p.drawLine(area.bottomLeft(), area.bottomRight());
        p.drawLine(area.bottomLeft(), area.topLeft());
        p.setPen(Qt::black);
        for (const int valor : {0, maximo})
            p.drawText(QRect(0, area.bottom() - static_cast<int>(area.height() * valor / double(maximo)) - 8,
                             kMargemEixo - 4, 16),
                       Qt::AlignRight | Qt::AlignVCenter, QString::number(valor));
        // Each hour has an equal slot: a chart 288 pixels wide leaves 240 for the plot, so 10 per
        // hour, of which the bar fills 8.
        const double largura = area.width() / 24.0;
        for (int h = 0; h < 24; ++h) {
            // Scaled to the busiest hour: in a plot 120 pixels high with a maximum of 40, an hour
            // of 10 boxes gets 30 pixels.
            const int altura = static_cast<int>(area.height() * m_porHora[h] / static_cast<double>(maximo));
            p.fillRect(QRectF(area.left() + h * largura + 1, area.bottom() - altura, largura - 2, altura),
                       cor);
            // Labelling every third hour gives a label the width of three slots.
            if (h % 3 == 0)
                p.drawText(QRectF(area.left() + h * largura, area.bottom() + 2, largura * 3, 14),
                           Qt::AlignLeft, QStringLiteral("%1h").arg(h));
        }
    }

private:
    std::array<int, 24> m_porHora{};
};

// The last weights as a run chart, with the limits as red lines and the standard as a grey one, the
// weights of the vertical axis in kg and a legend.
class GraficoPesos : public QWidget {
public:
    using QWidget::QWidget;
    // A limit or standard of 0 means there is none: it gets no line and does not affect the scale.
    void definir(std::vector<double> pesos, double minimo, double maximo, double padrao) {
        m_pesos = std::move(pesos);
        m_minimo = minimo;
        m_maximo = maximo;
        m_padrao = padrao;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setFont(fontePequena(*this));
        const QPen penPeso(QColor(30, 90, 30), 1.5);
        const QPen penLimite(Qt::red, 1, Qt::DashLine);
        const QPen penPadrao(Qt::darkGray, 1, Qt::DashLine);
        const int legenda = desenharLegenda(
            p, width(),
            {{penPeso, QCoreApplication::translate("kapro::PainelIndicadores", "peso líquido (kg)")},
             {penLimite, QCoreApplication::translate("kapro::PainelIndicadores", "limites")},
             {penPadrao, QCoreApplication::translate("kapro::PainelIndicadores", "padrão")}});
        const QRect area(kMargemEixo, legenda + 4, width() - kMargemEixo - 4, height() - legenda - 8);
        // Without weights just the legend is shown, and no scale is computed.
        if (m_pesos.empty() || area.width() <= 0 || area.height() <= 0)
            return;
        // The limits and the standard take part in the scale so that their lines fall inside the
        // plot. A 0 is left out, as it would stretch the axis down to zero and flatten the curve.
        std::vector<double> escala = m_pesos;
        for (double v : {m_minimo, m_maximo, m_padrao})
            if (v > 0)
                escala.push_back(v);
        const auto [menor, maior] = std::minmax_element(escala.begin(), escala.end());
        // A tenth of the span stays free above and below. Equal values have a span of 0; the
        // minimum of 0.001 then keeps faixa, which y divides by, above zero.
        const double margem = std::max(0.001, (*maior - *menor) * 0.1);
        const double base = *menor - margem;
        const double faixa = *maior + margem - base;
        // Screen coordinates grow downwards, hence the subtraction from the bottom. Values from
        // 9.9 to 10.9 give a margin of 0.1, base 9.8 and faixa 1.2, so in a plot 120 pixels high
        // 9.9 lies 10 above the bottom.
        const auto y = [&](double v) { return area.bottom() - (v - base) / faixa * area.height(); };
        p.setPen(Qt::gray);
        p.drawLine(area.bottomLeft(), area.topLeft());
        p.setPen(Qt::black);
        for (const double v : {*menor, *maior})
            p.drawText(QRectF(0, y(v) - 8, kMargemEixo - 4, 16), Qt::AlignRight | Qt::AlignVCenter,
                       formatarPeso(v));
        const auto linha = [&](double v, const QPen& caneta) {
            if (v <= 0)
                return;
            p.setPen(caneta);
            p.drawLine(QPointF(area.left(), y(v)), QPointF(area.right(), y(v)));
        };
        linha(m_minimo, penLimite);
        linha(m_maximo, penLimite);
        linha(m_padrao, penPadrao);
        // The step is that of a full set of weights, however many there are: 40 of 100 fill the
        // left 40% of the plot, and the curve grows to the right instead of being stretched.
        const double passo = area.width() / static_cast<double>(IndicadoresLinha::kUltimosPesos);
        // Switched on after the axis and the horizontal lines, so only the curve is smoothed.
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(penPeso);
        QPolygonF pontos;
        for (std::size_t i = 0; i < m_pesos.size(); ++i)
            pontos << QPointF(area.left() + i * passo + passo / 2, y(m_pesos[i]));
        p.drawPolyline(pontos);
    }

private:
    std::vector<double> m_pesos;
    double m_minimo = 0, m_maximo = 0, m_padrao = 0;
};

PainelIndicadores::PainelIndicadores(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::StyledPanel);
    setMinimumHeight(150);
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(4, 2, 4, 2);
    auto* textos = new QVBoxLayout;
    lblProducao = new QLabel(this);
    lblPeso = new QLabel(this);
    lblErros = new QLabel(this);
    lstErros = new QListWidget(this);
    lstErros->setSelectionMode(QAbstractItemView::SingleSelection);
    lstErros->setUniformItemSizes(true);
    // The code comes from the item's user data, so the displayed line need not be parsed.
    connect(lstErros, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (aoEscolherErro)
            aoEscolherErro(item->data(Qt::UserRole).toString());
    });
    for (QLabel* rotulo : {lblProducao, lblPeso, lblErros})
        rotulo->setWordWrap(true);
    textos->addWidget(lblProducao);
    textos->addWidget(lblPeso);
    textos->addWidget(lblErros);
    textos->addWidget(lstErros, 1);
    linha->addLayout(textos, 3);
    m_horas = new GraficoHoras(this);
    linha->addWidget(m_horas, 2);
    m_pesos = new GraficoPesos(this);
    linha->addWidget(m_pesos, 2);
    // Comes last because it uses the list and both charts, which must exist by then.
    traduzir();
}

void PainelIndicadores::traduzir() {
    m_horas->setToolTip(tr("Caixas por hora"));
    m_pesos->setToolTip(tr("Peso líquido das últimas 100 caixas e limites"));
    // The heading depends on whether the list has lines, so this has to run again after the list
    // changes, as mostrar does.
    lblErros->setText(lstErros->count() ? tr("Erros hoje (um clique mostra só as linhas do erro):")
                                        : tr("Erros hoje: nenhum"));
}

void PainelIndicadores::mostrar(const IndicadoresLinha& ind, double agora) {
    QString producao = tr("Caixas: %1 na última hora, %2 hoje, %3 kg")
                           .arg(ind.caixasUltimaHora(agora))
                           .arg(ind.caixasDia())
                           .arg(formatarPeso(ind.kgDia()));
    // Without a planned quantity the order part is left out. Boxes are shown as plain numbers, kg
    // with three decimals.
    if (ind.planejadoItem() > 0)
        producao += ind.itemPorUnidade()
                        ? tr(" | OP: %1 de %2 cx").arg(ind.produzidoItemDia()).arg(ind.planejadoItem())
                        : tr(" | OP: %1 de %2 kg")
                              .arg(formatarPeso(ind.produzidoItemDia()), formatarPeso(ind.planejadoItem()));
    lblProducao->setText(producao);

    QString peso = tr("Peso médio: %1 kg (padrão %2 kg)")
                       .arg(formatarPeso(ind.pesoMedio()), formatarPeso(ind.padraoMedio()));
    if (ind.temPesoFixo())
        peso +=
            tr(" | Sobrepeso: %1 kg (%2%)")
                .arg(formatarPeso(ind.giveawayKg()))
                .arg(
                    QLocale(QLocale::Portuguese, QLocale::Brazil).toString(ind.giveawayPercentual(), 'f', 2));
    lblPeso->setText(peso);

    // The list is rebuilt only when a count changed (a box without error leaves it as it is).
    const std::vector<IndicadoresLinha::ErroDia> erros = ind.errosDia();
    QStringList textos;
    for (const IndicadoresLinha::ErroDia& e : erros)
        textos << QStringLiteral("%1 %2: %3").arg(e.codigo, e.descricao).arg(e.quantidade);
    // The counts are compared first, so item(i) exists for each index of the loop. A different
    // count, code or description leads to a rebuild.
    bool iguais = lstErros->count() == textos.size();
    for (int i = 0; iguais && i < textos.size(); ++i)
        iguais = lstErros->item(i)->text() == textos[i];
    if (!iguais) {
        lstErros->clear();
        for (std::size_t i = 0; i < erros.size(); ++i) {
            auto* item = new QListWidgetItem(textos[static_cast<int>(i)], lstErros);
            item->setData(Qt::UserRole, erros[i].codigo);
            item->setToolTip(item->text()); // whole, where the line is too narrow
            // At least 24 pixels high, more with a large font: a font height of 20 gives 28. The
            // width of 0 asks for no room of its own.
            item->setSizeHint(QSize(0, std::max(24, lstErros->fontMetrics().height() + 8)));
        }
    }
    // clear drops the selection together with the items, so the stored code is applied again. If
    // it has no line now, nothing is selected, but m_filtro keeps it for the next update.
    definirFiltro(m_filtro);
    // Runs after the rebuild, since the heading of the list is chosen by its count.
    traduzir();

    m_horas->definir(ind.caixasPorHora());
    const auto& ultimos = ind.ultimosPesos();
    m_pesos->definir({ultimos.begin(), ultimos.end()}, ind.limiteMinimo(), ind.limiteMaximo(),
                     ind.padraoMedio());
}

void PainelIndicadores::definirFiltro(const QString& codigo) {
    m_filtro = codigo;
    // Keeps the list from emitting its selection signals for a change made by code, not by the
    // operator.
    const QSignalBlocker bloqueio(lstErros);
    lstErros->clearSelection();
    // An empty code matches no line, so the selection stays cleared.
    for (int i = 0; i < lstErros->count(); ++i)
        if (!codigo.isEmpty() && lstErros->item(i)->data(Qt::UserRole).toString() == codigo)
            lstErros->item(i)->setSelected(true);
}

} // namespace kapro
