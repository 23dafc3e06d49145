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
    static QString folder;
    return folder;
}

// A printer the report can go to without asking: a named printer, or a file.
bool printerUsable(const QPrinter &printer)
{
    if (!printer.isValid())
        return false;
    if (printer.outputFormat() == QPrinter::NativeFormat)
        return !printer.printerName().isEmpty();
    return !printer.outputFileName().isEmpty();
}

QString fileBaseName(const QString &name)
{
    QString base = name.trimmed();
    for (QChar &c : base)
        if (c == u'/' || c == u'\\' || c == u':' || c.category() == QChar::Other_Control)
            c = u'_';
    return base.isEmpty() ? QStringLiteral("Report") : base;
}

} // namespace

QPrinter &applicationPrinter()
{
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
                               bool askFirst)
{
    QPrinter &printer = applicationPrinter();
    if (askFirst || !printerUsable(printer)) {
        QPrintDialog dialog(&printer, parent);
        dialog.setWindowTitle(QObject::tr("Print"));
        dialog.setOptions(QAbstractPrintDialog::PrintToFile |
                          QAbstractPrintDialog::PrintShowPageSize);
        if (execDialog(dialog) != QDialog::Accepted)
            return false;
    }
    ReportRenderer(layout, data).render(printer);
    return true;
}

QString saveReportAsPdf(const ReportLayout &layout, ReportData &data)
{
    QString &folder = pdfFolder();
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString suggested =
        QDir(folder).filePath(fileBaseName(layout.name) + QStringLiteral(".pdf"));
    QString fileName = Seam::instance().saveFileName(QObject::tr("Save as PDF"), suggested,
                                                     QObject::tr("PDF Files (*.pdf)"));
    if (fileName.isEmpty())
        return QString();
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".pdf");
    ReportRenderer(layout, data).renderToPdf(fileName);
    folder = QFileInfo(fileName).absolutePath();
    return fileName;
}

ReportDevice runReport(const ReportLayout &layout, ReportData &data, ReportDevice device,
                       QWidget *parent)
{
    switch (device) {
    case ReportDevice::None:
        break;
    case ReportDevice::Preview: {
        ReportPreview preview(layout, data, parent);
        execDialog(preview);
        return ReportDevice::Preview;
    }
    case ReportDevice::Printer:
        return printToApplicationPrinter(layout, data, parent, false) ? ReportDevice::Printer
                                                                      : ReportDevice::None;
    case ReportDevice::PdfFile:
        return saveReportAsPdf(layout, data).isEmpty() ? ReportDevice::None : ReportDevice::PdfFile;
    }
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

    if (execDialog(dialog) != QDialog::Accepted)
        return ReportDevice::None;
    const ReportDevice device = pdf->isChecked()       ? ReportDevice::PdfFile
                                : printer->isChecked() ? ReportDevice::Printer
                                                       : ReportDevice::Preview;
    return runReport(layout, data, device, parent);
}

} // namespace kit::report
