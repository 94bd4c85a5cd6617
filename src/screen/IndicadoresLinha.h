#pragma once
// The figures of one line and production day for the panel below the grid, kept as running totals:
// the first update of a line and day reads that day's rows once; every later one reads only the
// rows not counted yet (a late commit too: see EventosRecentes), so a box costs one small query
// whatever the day holds. Only the day's rows are read (the log's (line, creation) index), never earlier
// days. Reprints (origem_automatica 0) are not the line's production and are left out. UI thread.
#include "platform/Variant.h"
#include "screen/EventosRecentes.h"

#include <QString>
#include <array>
#include <deque>
#include <map>
#include <vector>

namespace kapro {

class IndicadoresLinha {
public:
    static constexpr std::size_t kUltimosPesos = 100;

    struct ErroDia {
        QString codigo;    // "ERROR_0005"
        QString descricao; // the catalogue's
        int quantidade = 0;
    };

    // Brings the figures up to date for the line (0: every line) and day (whole days since
    // 30 Dec 1899): from scratch when either changed, else with the rows added since last time.
    void atualizar(double linha, double dia);

    int caixasDia() const { return static_cast<int>(m_horasCaixas.size()); }
    double kgDia() const { return m_kgDia; }
    // Boxes recorded in the hour before `agora` (a date-time).
    int caixasUltimaHora(double agora) const;
    const std::array<int, 24>& caixasPorHora() const { return m_porHora; }
    std::vector<ErroDia> errosDia() const;

    // Mean weighed net weight of the day's boxes and mean standard (nominal) weight of those that
    // have one; 0 without boxes.
    double pesoMedio() const;
    double padraoMedio() const;
    // Giveaway of fixed-weight boxes: weighed minus nominal, in kg and as % of the nominal.
    bool temPesoFixo() const { return m_nominalFixo > 0; }
    double giveawayKg() const { return m_giveaway; }
    double giveawayPercentual() const { return m_nominalFixo > 0 ? 100 * m_giveaway / m_nominalFixo : 0; }

    // The last boxes' weighed net weights, oldest first, and the limits of the last box's item
    // (0 when it has none).
    const std::deque<double>& ultimosPesos() const { return m_ultimosPesos; }
    double limiteMinimo() const { return m_limiteMinimo; }
    double limiteMaximo() const { return m_limiteMaximo; }

    // The order item of the last box: its planned quantity (0: none), and what the day produced of it
    // in its unit (boxes for 'U', else kg).
    double planejadoItem() const { return m_planejado; }
    double produzidoItemDia() const;
    bool itemPorUnidade() const { return m_unidade == u"U"; }

private:
    void reiniciar(double linha, double dia);

    double m_linha = -1;
    double m_dia = -1;
    IdsRecentes m_vistos;              // the newest ids counted
    std::vector<double> m_horasCaixas; // creation date-time of each box
    std::array<int, 24> m_porHora{};
    double m_kgDia = 0;
    std::map<QString, int> m_erros;
    double m_somaPeso = 0;
    double m_somaPadrao = 0;
    int m_caixasComPadrao = 0;
    double m_giveaway = 0;
    double m_nominalFixo = 0;
    std::deque<double> m_ultimosPesos;
    double m_limiteMinimo = 0;
    double m_limiteMaximo = 0;
    Variant m_item;
    double m_planejado = 0;
    QString m_unidade;
    struct Produzido {
        int caixas = 0;
        double kg = 0;
    };
    std::map<qint64, Produzido> m_porItem;
};

} // namespace kapro
