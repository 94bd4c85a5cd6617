#pragma once
// PainelIndicadores: the line figures below the production grid (shown or hidden by the operator):
// boxes per hour (the last hour, the day, and a bar per hour), boxes and kg of the day against the
// current order item's planned quantity, the day's errors by code (a click on a code's line asks
// the screen to show only those rows), and weight control: the mean weighed net weight against the
// standard, the giveaway of fixed-weight boxes and a run chart of the last 100 weights with the
// limits drawn. The charts carry their axis values, units and a legend. Drawn with QPainter; the
// panel grows with the window. UI thread only.
#include <QFrame>
#include <QString>
#include <functional>

class QLabel;
class QListWidget;

namespace kapro {

class IndicadoresLinha;
class GraficoHoras;
class GraficoPesos;

class PainelIndicadores : public QFrame {
    Q_OBJECT
public:
    explicit PainelIndicadores(QWidget* parent = nullptr);

    // Shows the figures; `agora` (a date-time) is the end of "the last hour".
    void mostrar(const IndicadoresLinha& indicadores, double agora);
    // The error code whose rows the grid shows ("" for every row): its line stays selected.
    void definirFiltro(const QString& codigo);
    // The panel's own texts in the active language (the figures follow at the next mostrar).
    void traduzir();

    // Called with an error code when the operator clicks its line.
    std::function<void(const QString& codigo)> aoEscolherErro;

    QLabel* lblProducao = nullptr;
    QLabel* lblErros = nullptr;
    QListWidget* lstErros = nullptr; // one line per code of the day: "ERROR_0005 description: count"
    QLabel* lblPeso = nullptr;

private:
    GraficoHoras* m_horas = nullptr;
    GraficoPesos* m_pesos = nullptr;
    QString m_filtro;
};

} // namespace kapro
