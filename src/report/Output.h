#pragma once
// Output devices of a generated report: a PDF file, a printer (through the print dialog), an image.
#include "report/Document.h"

#include <QImage>
#include <QString>
#include <functional>

class QPrinter;
class QWidget;

namespace kapro::report {

// Writes every page to a PDF file of the report's paper size. Throws std::runtime_error when the
// file cannot be written.
void exportPdf(const Document& doc, const QString& path);

// Prints the pages the printer's range selects (all when none), on the report's paper size.
void printDocument(const Document& doc, QPrinter& printer);

// Lets the operator pick the printer and page range; false when cancelled. The default shows the
// platform's print dialog; tests replace it so that nothing modal opens.
using PrinterChooser = std::function<bool(QPrinter& printer, QWidget* parent)>;
void setPrinterChooser(PrinterChooser chooser); // an empty chooser restores the dialog

// Asks for the printer with the chooser and prints; false when the operator cancelled.
bool printWithDialog(const Document& doc, QWidget* parent);

// One page as an image at the given resolution (white paper).
QImage pageImage(const Document& doc, int index, double dotsPerInch);

} // namespace kapro::report
