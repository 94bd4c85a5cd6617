#pragma once
// The accounting inconsistency screen: lists what the online accounting stored in
// kapro_fis.inconsistencia_contabilizacao and prints it. The error dialog creates it, closes and
// reopens Q_Inconsistencia, shows it modally when there are rows, and releases it. UI thread only.
#include "db/TQuery.h"
#include "dialogs/C_Form5.h"

#include <QString>
#include <memory>

class QStandardItemModel;
class QLabel;

namespace kapro {

namespace report {
struct Report;
}

class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget* parent = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    TQuery Q_Inconsistencia; // opened by the constructor; the grid shows its rows at each show
    QString sEmpresaContabil;
    QString sPeriodoContabil;

    QToolButton* B_Imprime;
    QTableView* cxGrid1;
    QLabel* footerTotal; // "Total:" and the row count, under the "Empresa" column

    void B_ImprimeClick();
    void RelatorioBeforePrint();

    // Re-reads Q_Inconsistencia into the grid and its footer.
    void refreshGrid();
    // The printed list with the rows of Q_Inconsistencia (runs RelatorioBeforePrint on generation).
    report::Report& Relatorio() { return *m_relatorio; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();

    QStandardItemModel* m_model;
    std::unique_ptr<report::Report> m_relatorio;
};

} // namespace kapro
