/*
 * Shows the first pages of the report, rendered from the model's layout and the sample data, in a
 * scroll area. Each changed signal from the model marks the preview stale and, while it is
 * visible, restarts a single-shot timer, so rendering waits until edits pause. The timer or flush
 * calls render, which stores the pictures or a failure text and resizes the inner Pages widget.
 * Pages paints each picture scaled to the viewport width, or the failure text in place of any
 * pages.
 */
#include "ReportDesignerPreview.h"

#include "ReportRenderer.h"
#include "kit/Colours.h"

#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

namespace kit::report {

// The rendered pages one under the other, scaled to the width of the view.
class ReportDesignerPreview::Pages : public QWidget {
public:
    explicit Pages(ReportDesignerPreview &owner) : FOwner(owner) {}

    // Scale is (width − 20) / page width, never below 0.05. Height is 10 + count × (scaled page
    // height + 10). A 600×800 pt page in a 620 px view gives scale 1, and two pages give 1630 px.
    // The count is at least 1, so a failure text still has room.
    void fitTo(int width)
    {
        const QSizeF page = pageSize();
        const double scale = std::max(0.05, (width - 2 * Gap) / page.width());
        const int count = std::max<int>(1, int(FOwner.pages().size()));
        const int height = int(std::ceil(Gap + count * (page.height() * scale + Gap)));
        setFixedSize(width, height);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Backdrop);
        const QSizeF page = pageSize();
        // Uses the same scale as fitTo, so the sheets fill exactly the height set there.
        const double scale = std::max(0.05, (width() - 2 * Gap) / page.width());
        if (!FOwner.failure().isEmpty()) {
            p.setPen(kit::textOn(Backdrop));
            p.drawText(rect().adjusted(int(Gap), int(Gap), -int(Gap), -int(Gap)),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, FOwner.failure());
            return;
        }
        double y = Gap;
        for (const QPicture &picture : FOwner.pages()) {
            const QRectF sheet(Gap, y, page.width() * scale, page.height() * scale);
            // A dark rectangle offset 3 px down and to the right acts as the sheet's shadow.
            p.fillRect(sheet.translated(3, 3), QColor(0x50, 0x50, 0x50));
            p.fillRect(sheet, Qt::white);
            p.save();
            // The clip keeps the picture inside its sheet. Translating and scaling map the
            // picture's points onto the sheet.
            p.setClipRect(sheet);
            p.translate(sheet.topLeft());
            p.scale(scale, scale);
            p.drawPicture(0, 0, picture);
            p.restore();
            y += sheet.height() + Gap;
        }
    }

private:
    static constexpr double Gap = 10;
    // The grey the pages lie on, whatever the palette: the pages are white paper.
    static constexpr QColor Backdrop{0x8c, 0x92, 0x9c};

    // In points, as the renderer paints the pictures.
    QSizeF pageSize() const
    {
        // Full paper size, margins included, because the pictures cover the whole page.
        return FOwner.FModel.layout().page.pageLayout().fullRect(QPageLayout::Point).size();
    }

    ReportDesignerPreview &FOwner;
};

ReportDesignerPreview::ReportDesignerPreview(ReportDesignerModel &model, ReportData *sample,
                                             QWidget *parent)
    : QScrollArea(parent), FModel(model), FSample(sample)
{
    if (!FSample) {
        // An empty dataset with one row, owned by FEmpty, replaces missing sample data.
        FEmpty = std::make_unique<MemoryData>(QStringList(), std::vector<QVariantList>(1));
        FSample = FEmpty.get();
    }
    FView = new Pages(*this);
    setWidget(FView);
    // The view is not resized by the scroll area because fitTo gives Pages a fixed size.
    setWidgetResizable(false);
    // Pages are always fitted to the width, so no horizontal scrolling is needed.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMinimumWidth(200);
    FTimer.setSingleShot(true);
    FTimer.setInterval(DelayMs);
    connect(&FTimer, &QTimer::timeout, this, &ReportDesignerPreview::render);
    connect(&FModel, &ReportDesignerModel::changed, this, &ReportDesignerPreview::changed);
}

ReportDesignerPreview::~ReportDesignerPreview() = default;

void ReportDesignerPreview::changed()
{
    FStale = true;
    // While hidden, the change is only recorded; showEvent starts the timer later. Restarting the
    // timer on every change moves rendering to 300 ms after the last change.
    if (isVisible())
        FTimer.start();
}

void ReportDesignerPreview::flush()
{
    // Stopping the timer first keeps a pending timeout from rendering a second time.
    FTimer.stop();
    if (FStale)
        render();
}

void ReportDesignerPreview::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    if (FStale)
        FTimer.start();
}

void ReportDesignerPreview::hideEvent(QHideEvent *event)
{
    QScrollArea::hideEvent(event);
    FTimer.stop();
}

void ReportDesignerPreview::render()
{
    // Cleared even when rendering fails, so a failed layout is tried again only after the next
    // change.
    FStale = false;
    FFailure.clear();
    try {
        ReportRenderer renderer(FModel.layout(), *FSample);
        // Only the first PagesShown pages are rendered.
        FPages = renderer.renderPictures(PagesShown);
    } catch (const ReportError &e) {
        FPages.clear();
        FFailure = tr("The preview cannot be shown: %1").arg(e.message());
    } catch (const std::exception &e) {
        // The sample data may come from the database; a failure there must not end the
        // designing, only the preview.
        FPages.clear();
        FFailure = tr("The preview cannot be shown: %1").arg(QString::fromUtf8(e.what()));
    }
    // The page count or page size may have changed, so the view is fitted again.
    FView->fitTo(viewport()->width());
    emit rendered();
}

void ReportDesignerPreview::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    FView->fitTo(viewport()->width());
}

} // namespace kit::report
