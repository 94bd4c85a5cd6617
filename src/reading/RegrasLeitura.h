#pragma once
// The arithmetic and text rules of a reading, free of database and thread: cutting the reading
// string, the origin letter, the production day, the weight band of standard-weight products, the
// separation-lot sampling interval, the label tare and the box-number mask. The reading thread's
// steps (Decodificacao.cpp ... SolicitacaoEtiqueta.cpp) apply them to what the database returns.
#include <QString>
#include <QStringList>

namespace kapro::leitura {

// The fields of a reading string (positions from 1): 1-9 product code, 10-19 pre-label number,
// 23-24 pieces, 26.. weight in grams followed by "g". A string too short leaves fields empty.
struct CamposLeitura {
    QString codigoProduto; // leading zeros removed; "0" for nine zeros; empty when missing or no number
    QString numeroCaixa;   // the 10 characters as read
    QString pecas;         // the 2 characters as read
    QString peso;          // weight text with its first "g" removed
    // The product code, pre-label number and pieces, where present, are whole numbers. A misread
    // label with letters there is a bad reading of the pre-label, never a failure of the run.
    bool numerosLegiveis = true;
};
// Never throws.
CamposLeitura cortarLeitura(const QString& leitura);

// Appends the character of one of the PLC's data tags to the reading string: the tag holds the
// decimal code of one character, 0 to 255 (control codes too: the positions the reading does not use
// may carry anything); an empty tag adds nothing. False for any other value (no whole number, or a
// code outside 0 to 255): a failed read of the tag, which leaves the reading as it was.
bool acrescentarTag(QString& leitura, const QString& valor);

// Origin letter of the product line for a line process type; anything unknown keeps `anterior`.
QString origemDoProcesso(const QString& tipoProcesso, const QString& anterior);

// The production day: the date part of `agora`, minus one day when the day has a start time and the
// transaction time ("HH24:MI") sorts before it as text.
double diaProducao(double agora, const QString& horaInicioDia, const QString& horaTransacao);

// Strict whole-number conversion of a reading's text (blanks at the ends allowed); throws
// std::runtime_error "'<texto>' is not a valid integer value" otherwise.
qint64 inteiroDoTexto(const QString& texto);

// Rounding used by the rules: nearest integer with halves to the even one; and to 3 decimals with
// halves away from zero.
double arredondarPar(double v);
double arredondar3(double v);

// The produced weight at which the next interval sample of a separation lot is due.
// Throws std::runtime_error when the lot plans no interval (k = 0): the rule divides by it.
double intervaloAmostra(double pesoLimiteLote, int coletaPrimeira, int coletaUltima, int qtdeCaixaColeta,
                        double amostrasAutomaticas);

// The tare handed to the label: R(R(R(R(tara) - R(carretilha)) - R(gancheira)) - R(plastico)) + R(agregada).
double taraEtiqueta(double pTara, double pesoCarretilha, double pesoGancheira, double pesoEmbalagemAgregado,
                    double taraAgregada);

// A number formatted with a mask of '0' (digit always shown), '#' (digit when significant), ','
// (thousands grouping, shown as '.') and '.' (decimal point, shown as ','), as the module's box
// numbers and messages use it ("00000000" -> 00000123, "#,##0.00" -> 1.234,50).
QString formatarMascara(double valor, const QString& mascara);

} // namespace kapro::leitura
