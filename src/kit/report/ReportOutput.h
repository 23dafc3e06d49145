#pragma once

#include "ReportData.h"
#include "ReportLayout.h"

#include <QString>

class QPrinter;
class QWidget;

namespace kit::report {

enum class ReportDevice { None, Preview, Printer, PdfFile };

// The application's printer: chosen and set up once ("Printer Setup"), used by every
// run to the printer. Tests point it at a PDF file.
QPrinter &applicationPrinter();
// The system's printer set-up dialog for the application printer (through execDialog).
// False when the user cancelled.
bool printerSetup(QWidget *parent = nullptr);

// Runs a report to the given device: the preview window (maximised, with print and
// save-as-PDF; modal, through execDialog), the application printer (when it has no usable
// printer, the system print dialog is shown first, where printing to a file works), or a
// PDF file chosen through the seam's save-file chooser. Returns the device the report
// went to, None when the user cancelled a dialog.
ReportDevice runReport(const ReportLayout &layout, ReportData &data, ReportDevice device,
                       QWidget *parent = nullptr);

// The output prompt: asks through a small dialog (run with execDialog) whether to
// preview, print or write a PDF file, then runs the report there. None when cancelled.
ReportDevice promptAndRun(const ReportLayout &layout, ReportData &data, QWidget *parent = nullptr);

} // namespace kit::report
