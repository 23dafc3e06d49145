#pragma once

#include "ReportData.h"
#include "ReportLayout.h"
#include "ReportOutput.h"

#include <QDialog>
#include <QImage>
#include <memory>

namespace kit::report {

// The report on screen, page by page: shown maximised, with page navigation (also Page Up,
// Page Down, Ctrl+Home, Ctrl+End), zoom (fit width, whole page, 100%), printing to the
// application printer through the print dialog, saving as a PDF file and Close (Esc).
// The caption is the layout's name. The pages are made when the window is created; a
// print or PDF made from the window is told to the recorder, when given.
class ReportPreview : public QDialog {
    Q_OBJECT

public:
    enum class Zoom { FitWidth, WholePage, Actual };

    ReportPreview(const ReportLayout &layout, ReportData &data, QWidget *parent = nullptr,
                  OutputRecorder *recorder = nullptr);
    ~ReportPreview() override;

    int pageCount() const;
    int currentPage() const; // from 1; 0 when the report has no pages
    void showPage(int page); // kept within the pages there are
    void setZoom(Zoom zoom);
    Zoom zoom() const;
    // The current page as shown.
    QImage pageImage() const;

    // The toolbar's commands. Failures are shown as error messages; false when the user
    // cancelled or the run failed.
    bool printReport();
    bool saveAsPdf();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kit::report
