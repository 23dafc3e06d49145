#pragma once

#include "ReportData.h"
#include "ReportLayout.h"

#include <QPicture>
#include <QString>
#include <vector>

class QPagedPaintDevice;
class QPainter;

namespace kit::report {

// Lays a layout out over its data and paints the pages. When the layout shows the page
// count, a first pass counts the pages without painting and the data is read again for
// the second. Elements partly or wholly off the page, empty bands and fields the data
// does not have (they print empty) never stop a run; a band taller than the page body
// continues on the next page, breaking between text lines.
class ReportRenderer {
public:
    ReportRenderer(const ReportLayout &layout, ReportData &data);

    // Paints every page onto the device (a QPrinter or a QPdfWriter), starting a new page
    // on it for each page after the first. Returns the number of pages. A printer that
    // writes a file it cannot write raises FileWriteFailure.
    int render(QPagedPaintDevice &device);
    // Writes the report to a PDF file; raises FileWriteFailure when the file cannot be
    // written.
    int renderToPdf(const QString &fileName);
    // Paints the pages into pictures for the preview and the designer, at most maxPages of
    // them (0: all), each at the page's full size in points (1/72 inch).
    std::vector<QPicture> renderPictures(int maxPages = 0);
    // Pages of the last run.
    int pageCount() const { return FPageCount; }

private:
    const ReportLayout &FLayout;
    ReportData &FData;
    int FPageCount = 0;
};

} // namespace kit::report
