#pragma once

#include "ReportData.h"
#include "ReportLayout.h"

#include <QString>

class QPrinter;
class QWidget;

namespace kit::report {

enum class ReportDevice { None, Preview, Printer, PdfFile };

// Told of every copy a run puts on paper or into a PDF file, around its rendering: begin
// once the printer or the file is chosen (where: the printer's name, or the file written),
// end with whether the copy was made. A report whose copies are counted records them
// through it, and may change what the copy prints (its copy stamp) in begin. A failure
// raised by begin stops the copy before anything is printed.
class OutputRecorder {
public:
    virtual void begin(ReportDevice device, const QString &where) = 0;
    virtual void end(bool made) = 0;

protected:
    ~OutputRecorder() = default;
};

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
// went to, None when the user cancelled a dialog. A run that fails (a file or printer
// that cannot be opened, a query error) raises its failure.
ReportDevice runReport(const ReportLayout &layout, ReportData &data, ReportDevice device,
                       QWidget *parent = nullptr, OutputRecorder *recorder = nullptr);

// Prints to the application printer; the print dialog comes first when askFirst is set or
// the printer is not usable without it. False when the dialog was cancelled.
bool printToApplicationPrinter(const ReportLayout &layout, ReportData &data, QWidget *parent,
                               bool askFirst, OutputRecorder *recorder = nullptr);
// Where the application printer prints, as the print history tells it: the printer's name,
// or the file it writes.
QString printerDestination(const QPrinter &printer);
// Asks for a file through the seam's save-file chooser ("Save as PDF", PDF files; ".pdf" is
// added to a name without a suffix) and writes the report there. Returns the file written,
// empty when the user cancelled.
QString saveReportAsPdf(const ReportLayout &layout, ReportData &data,
                        OutputRecorder *recorder = nullptr);
// Renders to a PDF file, told to the recorder (when given) as a copy. Returns the pages.
int writeReportPdf(const ReportLayout &layout, ReportData &data, const QString &fileName,
                   OutputRecorder *recorder = nullptr);

// The output prompt: asks through a small dialog (run with execDialog) whether to
// preview, print or write a PDF file, then runs the report there. None when cancelled.
ReportDevice promptAndRun(const ReportLayout &layout, ReportData &data, QWidget *parent = nullptr);

} // namespace kit::report
