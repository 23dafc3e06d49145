#pragma once

#include <QPainter>
#include <QPicture>
#include <QPointF>
#include <QSize>
#include <vector>

class QPagedPaintDevice;

// Where the renderer's pages go. Internal to the report engine.
namespace kit::report::detail {

class PageSink {
public:
    virtual ~PageSink() = default;
    // Starts a page; the painter has its origin at the top left of the page body, or is
    // null when pages are only counted.
    virtual QPainter *beginPage() = 0;
    virtual void endPage() = 0;
};

// Counts pages without painting.
class CountingSink : public PageSink {
public:
    QPainter *beginPage() override { return nullptr; }
    void endPage() override {}
};

// Paints onto a printer or PDF writer, one device page after another. Nothing of a page
// is kept once the next one starts.
class DeviceSink : public PageSink {
public:
    DeviceSink(QPagedPaintDevice &device, QPointF origin);
    ~DeviceSink() override;
    QPainter *beginPage() override;
    void endPage() override {}

private:
    QPagedPaintDevice &FDevice;
    QPointF FOrigin;
    QPainter FPainter;
    bool FStarted = false;
};

// Records each page as a picture (for the preview and the designer), stopping after
// maxPages of them (0: no limit) by throwing PictureSink::Enough.
class PictureSink : public PageSink {
public:
    struct Enough {};

    PictureSink(std::vector<QPicture> &pages, int maxPages, QPointF origin, QSize pageSize);
    ~PictureSink() override;
    QPainter *beginPage() override;
    void endPage() override;

private:
    std::vector<QPicture> &FPages;
    int FMaxPages;
    QPointF FOrigin;
    QSize FPageSize;
    QPainter FPainter;
};

} // namespace kit::report::detail
