/*
 * Provides the two painting sinks. DeviceSink opens its painter on the device at the first page,
 * throwing ReportError if that fails, and asks the device for a new page after that. PictureSink
 * records each page as a new picture appended to the caller's vector. Both hand out the painter
 * translated to the page body with a black pen.
 */
#include "PageSink.h"

#include "ReportLayout.h"

#include <QPagedPaintDevice>

namespace kit::report::detail {

DeviceSink::DeviceSink(QPagedPaintDevice &device, QPointF origin) : FDevice(device), FOrigin(origin)
{}

DeviceSink::~DeviceSink()
{
    if (FPainter.isActive())
        FPainter.end();
}

QPainter *DeviceSink::beginPage()
{
    if (!FStarted) {
        if (!FPainter.begin(&FDevice))
            throw ReportError(QStringLiteral("The report cannot be printed: the printer or "
                                             "file could not be opened."));
        FStarted = true;
    } else {
        FDevice.newPage();
    }
    // Without this reset the translation would add up page after page on the one painter.
    FPainter.resetTransform();
    FPainter.translate(FOrigin);
    FPainter.setPen(Qt::black);
    return &FPainter;
}

PictureSink::PictureSink(std::vector<QPicture> &pages, int maxPages, QPointF origin, QSize pageSize)
    : FPages(pages), FMaxPages(maxPages), FOrigin(origin), FPageSize(pageSize)
{}

PictureSink::~PictureSink()
{
    if (FPainter.isActive())
        FPainter.end();
}

QPainter *PictureSink::beginPage()
{
    if (FMaxPages > 0 && int(FPages.size()) >= FMaxPages)
        throw Enough();
    FPages.emplace_back();
    FPainter.begin(&FPages.back());
    FPainter.translate(FOrigin);
    FPainter.setPen(Qt::black);
    return &FPainter;
}

void PictureSink::endPage()
{
    FPainter.end();
    FPages.back().setBoundingRect(QRect(QPoint(0, 0), FPageSize));
}

} // namespace kit::report::detail
