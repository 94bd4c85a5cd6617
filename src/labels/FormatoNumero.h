#pragma once
#include <QString>

namespace kapro {

// A number written with a numeric picture (the box-number format of the numbering parameters):
// '0' a digit or a zero, '#' a digit only when significant, '.' the decimal separator (written as
// the decimal comma), ',' anywhere in the integer part asks for digit grouping (written as a dot),
// text in single or double quotes and any other character copied as it stands. Only the first
// ';'-separated section is used; a negative number gets a leading '-'.
QString formatarNumero(double valor, const QString& formato);

} // namespace kapro
