#include "screen/PainelIndicadores.h"

#include "screen/IndicadoresLinha.h"
#include "screen/MainTableModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <vector>

namespace kapro {

// Boxes of each hour of the day, as bars.
class GraficoHoras : public QWidget {
public:
    using QWidget::QWidget;
    void definir(const std::array<int, 24>& porHora) {
        m_porHora = porHora;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        const int maximo = std::max(1, *std::max_element(m_porHora.begin(), m_porHora.end()));
        const double largura = width() / 24.0;
        const int base = height() - 12;
        p.setFont(QFont(font().family(), 7));
        for (int h = 0; h < 24; ++h) {
            const int altura = static_cast<int>(base * m_porHora[h] / static_cast<double>(maximo));
            p.fillRect(QRectF(h * largura + 1, base - altura, largura - 2, altura), QColor(60, 120, 200));
            if (h % 3 == 0)
                p.drawText(QRectF(h * largura, base, largura * 2, 12), Qt::AlignLeft, QString::number(h));
        }
    }

private:
    std::array<int, 24> m_porHora{};
};

// The last weights as a run chart, with the limits as red lines and the standard as a grey one.
class GraficoPesos : public QWidget {
public:
    using QWidget::QWidget;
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
        if (m_pesos.empty())
            return;
        std::vector<double> escala = m_pesos;
        for (double v : {m_minimo, m_maximo, m_padrao})
            if (v > 0)
                escala.push_back(v);
        const auto [menor, maior] = std::minmax_element(escala.begin(), escala.end());
        const double margem = std::max(0.001, (*maior - *menor) * 0.1);
        const double base = *menor - margem;
        const double faixa = *maior + margem - base;
        const auto y = [&](double v) { return height() - (v - base) / faixa * height(); };
        const auto linha = [&](double v, const QColor& cor) {
            if (v <= 0)
                return;
            p.setPen(QPen(cor, 1, Qt::DashLine));
            p.drawLine(QPointF(0, y(v)), QPointF(width(), y(v)));
        };
        linha(m_minimo, Qt::red);
        linha(m_maximo, Qt::red);
        linha(m_padrao, Qt::darkGray);
        const double passo = width() / static_cast<double>(IndicadoresLinha::kUltimosPesos);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(30, 90, 30), 1.5));
        QPolygonF pontos;
        for (std::size_t i = 0; i < m_pesos.size(); ++i)
            pontos << QPointF(i * passo + passo / 2, y(m_pesos[i]));
        p.drawPolyline(pontos);
    }

private:
    std::vector<double> m_pesos;
    double m_minimo = 0, m_maximo = 0, m_padrao = 0;
};

PainelIndicadores::PainelIndicadores(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::StyledPanel);
    setFixedHeight(120);
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(4, 2, 4, 2);
    auto* textos = new QVBoxLayout;
    lblProducao = new QLabel(this);
    lblPeso = new QLabel(this);
    lblErros = new QLabel(this);
    lblErros->setTextFormat(Qt::RichText);
    lblErros->setWordWrap(true);
    connect(lblErros, &QLabel::linkActivated, this, [this](const QString& codigo) {
        if (aoEscolherErro)
            aoEscolherErro(codigo == u"todos" ? QString() : codigo);
    });
    textos->addWidget(lblProducao);
    textos->addWidget(lblPeso);
    textos->addWidget(lblErros, 1);
    linha->addLayout(textos, 3);
    m_horas = new GraficoHoras(this);
    m_horas->setToolTip(QStringLiteral("Caixas por hora"));
    linha->addWidget(m_horas, 2);
    m_pesos = new GraficoPesos(this);
    m_pesos->setToolTip(QStringLiteral("Peso líquido das últimas 100 caixas e limites"));
    linha->addWidget(m_pesos, 2);
}

void PainelIndicadores::mostrar(const IndicadoresLinha& ind, double agora) {
    QString producao = QStringLiteral("Caixas: %1 na última hora, %2 hoje, %3 kg")
                           .arg(ind.caixasUltimaHora(agora))
                           .arg(ind.caixasDia())
                           .arg(formatarPeso(ind.kgDia()));
    if (ind.planejadoItem() > 0)
        producao +=
            ind.itemPorUnidade()
                ? QStringLiteral(" | OP: %1 de %2 cx").arg(ind.produzidoItemDia()).arg(ind.planejadoItem())
                : QStringLiteral(" | OP: %1 de %2 kg")
                      .arg(formatarPeso(ind.produzidoItemDia()), formatarPeso(ind.planejadoItem()));
    lblProducao->setText(producao);

    QString peso = QStringLiteral("Peso médio: %1 kg (padrão %2 kg)")
                       .arg(formatarPeso(ind.pesoMedio()), formatarPeso(ind.padraoMedio()));
    if (ind.temPesoFixo())
        peso +=
            QStringLiteral(" | Sobrepeso: %1 kg (%2%)")
                .arg(formatarPeso(ind.giveawayKg()))
                .arg(
                    QLocale(QLocale::Portuguese, QLocale::Brazil).toString(ind.giveawayPercentual(), 'f', 2));
    lblPeso->setText(peso);

    m_errosHtml.clear();
    for (const IndicadoresLinha::ErroDia& e : ind.errosDia())
        m_errosHtml += QStringLiteral("%1 %2: <a href=\"%1\">%3</a>&nbsp;&nbsp; ")
                           .arg(e.codigo, e.descricao.toHtmlEscaped())
                           .arg(e.quantidade);
    definirFiltro(m_filtro);

    m_horas->definir(ind.caixasPorHora());
    const auto& ultimos = ind.ultimosPesos();
    m_pesos->definir({ultimos.begin(), ultimos.end()}, ind.limiteMinimo(), ind.limiteMaximo(),
                     ind.padraoMedio());
}

void PainelIndicadores::definirFiltro(const QString& codigo) {
    m_filtro = codigo;
    QString html =
        QStringLiteral("Erros hoje: ") + (m_errosHtml.isEmpty() ? QStringLiteral("nenhum") : m_errosHtml);
    if (!codigo.isEmpty())
        html += QStringLiteral(" (grade: só %1, <a href=\"todos\">mostrar todos</a>)").arg(codigo);
    lblErros->setText(html);
}

} // namespace kapro
