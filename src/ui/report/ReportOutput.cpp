/*
 * Sends a report to one of three outputs (the preview dialog, the shared application printer or a
 * PDF file) and wraps each printed or written copy in the optional recorder's begin and end calls.
 * promptAndRun asks which output to use and hands the choice to runReport, which dispatches to the
 * preview, printToApplicationPrinter or saveReportAsPdf. The last two end in ReportRenderer calls
 * routed through recorded. Two function-local statics are shared across runs: the application
 * printer, which keeps whatever set-up a print dialog leaves on it, and the last PDF folder, which
 * saveReportAsPdf updates only after a successful write.
 */
#include "ReportOutput.h"

#include "ReportPreview.h"
#include "ReportRenderer.h"
#include "base/Seam.h"
#include "kit/DialogRunner.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace kit::report {

namespace {

// The folder the last PDF was written to, offered again next time.
QString &pdfFolder()
{
    // Lives for the whole program, so the folder carries over between runs; it is empty until the
    // first PDF is saved.
    static QString folder;
    return folder;
}

// A printer the report can go to without asking: a named printer, or a file.
bool printerUsable(const QPrinter &printer)
{
    if (!printer.isValid())
        return false;
    // Native output needs a printer name; any other output format needs a file name to write to.
    if (printer.outputFormat() == QPrinter::NativeFormat)
        return !printer.printerName().isEmpty();
    return !printer.outputFileName().isEmpty();
}

// Turns a layout name into a file name. Slashes, backslashes, colons and control characters become
// underscores, so " Sales/Q1 " gives "Sales_Q1"; a blank name gives "Report".
QString fileBaseName(const QString &name)
{
    QString base = name.trimmed();
    for (QChar &c : base)
        if (c == u'/' || c == u'\\' || c == u':' || c.category() == QChar::Other_Control)
            c = u'_';
    return base.isEmpty() ? QStringLiteral("Report") : base;
}

// Renders one copy, telling the recorder before and after.
template <typename Render>
auto recorded(OutputRecorder *recorder, ReportDevice device, const QString &where, Render render)
{
    // The renderer's own result is returned on both paths, so writeReportPdf still gets its page
    // count.
    if (!recorder)
        return render();
    // begin runs before rendering, so a failure raised by begin stops the copy before anything is
    // drawn, and end is never called for that copy.
    recorder->begin(device, where);
    try {
        auto result = render();
        recorder->end(true);
        return result;
    } catch (...) {
        // A failed render is reported as not made, and the failure is rethrown to the caller
        // unchanged.
        recorder->end(false);
        throw;
    }
}

} // namespace

QString printerDestination(const QPrinter &printer)
{
    // A file name takes precedence: a printer set to print to a file reports the file's absolute
    // native path rather than its printer name.
    if (!printer.outputFileName().isEmpty())
        return QDir::toNativeSeparators(QFileInfo(printer.outputFileName()).absoluteFilePath());
    return printer.printerName();
}

int writeReportPdf(const ReportLayout &layout, ReportData &data, const QString &fileName,
                   OutputRecorder *recorder)
{
    // The recorder is told the absolute native path, even when fileName is relative.
    return recorded(recorder, ReportDevice::PdfFile,
                    QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath()),
                    [&] { return ReportRenderer(layout, data).renderToPdf(fileName); });
}

QPrinter &applicationPrinter()
{
    // There is one instance for the process, so settings chosen in printerSetup or any print
    // dialog carry over to every later print.
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

bool printerSetup(QWidget *parent)
{
    QPrintDialog dialog(&applicationPrinter(), parent);
    dialog.setWindowTitle(QObject::tr("Printer Setup"));
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    return execDialog(dialog) == QDialog::Accepted;
}

bool printToApplicationPrinter(const ReportLayout &layout, ReportData &data, QWidget *parent,
                               bool askFirst, OutputRecorder *recorder)
{
    QPrinter &printer = applicationPrinter();
    // The dialog edits the shared printer itself, so the choice made here also applies to later
    // runs that skip the dialog.
    if (askFirst || !printerUsable(printer)) {
        QPrintDialog dialog(&printer, parent);
        dialog.setWindowTitle(QObject::tr("Print"));
        dialog.setOptions(QAbstractPrintDialog::PrintToFile |
                          QAbstractPrintDialog::PrintShowPageSize);
        if (execDialog(dialog) != QDialog::Accepted)
            return false;
    }
    // The destination is read after the dialog, so it names the printer or file just chosen; the
    // renderer's result is discarded.
    recorded(recorder, ReportDevice::Printer, printerDestination(printer),
             [&] { return ReportRenderer(layout, data).render(printer); });
    return true;
}

QString saveReportAsPdf(const ReportLayout &layout, ReportData &data, OutputRecorder *recorder)
{
    QString &folder = pdfFolder();
    // On first use this falls back to the user's documents folder.
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString suggested =
        QDir(folder).filePath(fileBaseName(layout.name) + QStringLiteral(".pdf"));
    QString fileName = Seam::instance().saveFileName(QObject::tr("Save as PDF"), suggested,
                                                     QObject::tr("PDF Files (*.pdf)"));
    if (fileName.isEmpty())
        return QString();
    // Only a missing suffix gets ".pdf": "report" becomes "report.pdf", while "report.txt" is kept
    // as typed.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".pdf");
    writeReportPdf(layout, data, fileName, recorder);
    // The folder is remembered only after the write succeeded; if writeReportPdf throws, the
    // previous folder stays.
    folder = QFileInfo(fileName).absolutePath();
    return fileName;
}

ReportDevice runReport(const ReportLayout &layout, ReportData &data, ReportDevice device,
                       QWidget *parent, OutputRecorder *recorder)
{
    switch (device) {
    case ReportDevice::None:
        break;
    case ReportDevice::Preview: {
        // Preview always returns Preview, whatever the user did in the window; its own print and
        // save actions go through the same recorder.
        ReportPreview preview(layout, data, parent, recorder);
        execDialog(preview);
        return ReportDevice::Preview;
    }
    case ReportDevice::Printer:
        return printToApplicationPrinter(layout, data, parent, false, recorder)
                   ? ReportDevice::Printer
                   : ReportDevice::None;
    case ReportDevice::PdfFile:
        return saveReportAsPdf(layout, data, recorder).isEmpty() ? ReportDevice::None
                                                                 : ReportDevice::PdfFile;
    }
    // Reached for None and for any value outside the enumeration.
    return ReportDevice::None;
}

ReportDevice promptAndRun(const ReportLayout &layout, ReportData &data, QWidget *parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("ReportOutput"));
    dialog.setWindowTitle(QObject::tr("Report Output"));
    auto *group = new QGroupBox(QObject::tr("Send the report to"), &dialog);
    auto *preview = new QRadioButton(QObject::tr("Preview"), group);
    preview->setObjectName(QStringLiteral("rbPreview"));
    preview->setChecked(true);
    auto *printer = new QRadioButton(QObject::tr("Printer"), group);
    printer->setObjectName(QStringLiteral("rbPrinter"));
    auto *pdf = new QRadioButton(QObject::tr("PDF File"), group);
    pdf->setObjectName(QStringLiteral("rbPdf"));
    auto *choices = new QVBoxLayout(group);
    choices->addWidget(preview);
    choices->addWidget(printer);
    choices->addWidget(pdf);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->setObjectName(QStringLiteral("buttons"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *box = new QVBoxLayout(&dialog);
    box->addWidget(group);
    box->addWidget(buttons);

    // Cancelling or closing the prompt returns None without running the report.
    if (execDialog(dialog) != QDialog::Accepted)
        return ReportDevice::None;
    // Preview starts checked, so it is the fallback when neither of the other buttons is checked.
    const ReportDevice device = pdf->isChecked()       ? ReportDevice::PdfFile
                                : printer->isChecked() ? ReportDevice::Printer
                                                       : ReportDevice::Preview;
    // No recorder is passed, so runs started from this prompt are not recorded.
    return runReport(layout, data, device, parent);
}

} // namespace kit::report
