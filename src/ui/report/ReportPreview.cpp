/*
 * Shows a report in a modal, maximised window. The whole report is rendered once, at construction,
 * into one picture per page, and one page at a time is shown as a raster image scaled by the
 * chosen zoom. Impl holds the pages, the current zero-based page index, the zoom and the last
 * drawn image. Its draw() re-rasterises the current page and refreshes the page label and
 * navigation actions; every page turn, zoom change and fitted-zoom resize goes through it. Print
 * and save-as-PDF render the report again through the output functions with the same recorder, and
 * show failures as warnings or errors instead of letting them leave the dialog.
 */
#include "ReportPreview.h"

#include "ReportOutput.h"
#include "ReportRenderer.h"
#include "base/FileWriteFailure.h"
#include "base/Seam.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

namespace kit::report {

struct ReportPreview::Impl {
    // Held by reference, so the layout and data passed to the constructor must outlive the
    // preview; printing and saving render from them again.
    const ReportLayout &layout;
    ReportData &data;
    OutputRecorder *recorder = nullptr;
    // Built once in the constructor; page turns and zoom changes only redraw a stored picture and
    // never re-render the report.
    std::vector<QPicture> pages;
    int page = 0; // index into pages
    Zoom zoom = Zoom::FitWidth;
    // The page exactly as last drawn on screen, kept so pageImage can return it.
    QImage image;

    QAction *first = nullptr;
    QAction *prior = nullptr;
    QAction *next = nullptr;
    QAction *last = nullptr;
    QLabel *pageLabel = nullptr;
    QComboBox *zoomBox = nullptr;
    QScrollArea *scroll = nullptr;
    QLabel *view = nullptr;

    Impl(const ReportLayout &l, ReportData &d) : layout(l), data(d) {}

    // Paper size in points, as the pictures are drawn.
    QSizeF paper() const { return layout.page.paperSize() * (72.0 / 25.4); }

    // Converts points to screen pixels. For A4 portrait (595.3 pt wide) in an 808-pixel viewport,
    // FitWidth gives 800 / 595.3 ≈ 1.34. WholePage takes the smaller of the width and height fits,
    // and both fitted zooms floor at 0.05. Actual uses the screen's logical DPI, so 96 dpi gives
    // 96 / 72 ≈ 1.33.
    double factor(const QWidget &screen) const
    {
        const QSizeF p = paper();
        const QSize room = scroll->viewport()->size() - QSize(8, 8);
        switch (zoom) {
        case Zoom::FitWidth:
            return std::max(0.05, room.width() / p.width());
        case Zoom::WholePage:
            return std::max(0.05, std::min(room.width() / p.width(), room.height() / p.height()));
        case Zoom::Actual:
            break;
        }
        return screen.logicalDpiX() / 72.0;
    }

    void draw(const QWidget &screen)
    {
        const double f = factor(screen);
        const QSizeF p = paper() * f;
        // At least 1×1, so a tiny scale never yields a null image; the sheet is filled white even
        // when there are no pages.
        image = QImage(std::max(1, qRound(p.width())), std::max(1, qRound(p.height())),
                       QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        if (page >= 0 && page < int(pages.size())) {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            // The pictures are recorded in points, so scaling the painter by f maps them onto the
            // image's pixels.
            painter.scale(f, f);
            painter.drawPicture(0, 0, pages[size_t(page)]);
        }
        view->setPixmap(QPixmap::fromImage(image));
        view->resize(image.size());
        const int count = int(pages.size());
        // Page numbers shown are one-based; an empty report reads "Page 0 of 0".
        pageLabel->setText(QObject::tr("Page %1 of %2").arg(count ? page + 1 : 0).arg(count));
        // Each action is enabled only where it can move: on page 1 of 3, First and Prior are off
        // while Next and Last are on.
        first->setEnabled(page > 0);
        prior->setEnabled(page > 0);
        next->setEnabled(page + 1 < count);
        last->setEnabled(page + 1 < count);
    }
};

ReportPreview::ReportPreview(const ReportLayout &layout, ReportData &data, QWidget *parent,
                             OutputRecorder *recorder)
    : QDialog(parent), d(std::make_unique<Impl>(layout, data))
{
    d->recorder = recorder;
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(layout.name);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowState(windowState() | Qt::WindowMaximized);

    auto *bar = new QToolBar(this);
    // Adds a toolbar action with an object name, an optional shortcut (an empty key sequence sets
    // none) and a handler run in the dialog's context.
    const auto action = [&](const char *name, const QString &text, const QKeySequence &key,
                            auto handler) {
        QAction *a = bar->addAction(text);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    // Navigation uses one-based page numbers, and showPage clamps them, so Prior on page 1 or Next
    // on the last page stays put.
    d->first = action("aFirst", tr("First"), QKeySequence(Qt::CTRL | Qt::Key_Home),
                      [this] { showPage(1); });
    d->prior = action("aPrior", tr("Prior"), QKeySequence(Qt::Key_PageUp),
                      [this] { showPage(currentPage() - 1); });
    d->next = action("aNext", tr("Next"), QKeySequence(Qt::Key_PageDown),
                     [this] { showPage(currentPage() + 1); });
    d->last = action("aLast", tr("Last"), QKeySequence(Qt::CTRL | Qt::Key_End),
                     [this] { showPage(pageCount()); });
    d->pageLabel = new QLabel(bar);
    d->pageLabel->setObjectName(QStringLiteral("lPage"));
    d->pageLabel->setContentsMargins(8, 0, 8, 0);
    bar->addWidget(d->pageLabel);
    bar->addSeparator();
    d->zoomBox = new QComboBox(bar);
    d->zoomBox->setObjectName(QStringLiteral("cbZoom"));
    d->zoomBox->addItems({tr("Page Width"), tr("Whole Page"), tr("100%")});
    bar->addWidget(d->zoomBox);
    // The index is cast straight to Zoom, so the item order must follow the Zoom values.
    connect(d->zoomBox, &QComboBox::activated, this, [this](int index) { setZoom(Zoom(index)); });
    bar->addSeparator();
    action("aPrint", tr("Print..."), QKeySequence::Print, [this] { printReport(); });
    action("aSavePdf", tr("Save as PDF..."), QKeySequence(), [this] { saveAsPdf(); });
    bar->addSeparator();
    action("aClose", tr("Close"), QKeySequence(), [this] { reject(); });

    d->scroll = new QScrollArea(this);
    d->scroll->setObjectName(QStringLiteral("pageArea"));
    d->scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    d->scroll->setBackgroundRole(QPalette::Dark);
    d->view = new QLabel;
    d->view->setObjectName(QStringLiteral("pageView"));
    d->scroll->setWidget(d->view);

    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(bar);
    box->addWidget(d->scroll, 1);
    resize(900, 700);

    // Rendering happens here, so any failure the renderer raises leaves the constructor before the
    // window is shown; the first draw shows page 1.
    d->pages = ReportRenderer(layout, data).renderPictures();
    d->draw(*this);
}

ReportPreview::~ReportPreview() = default;

int ReportPreview::pageCount() const
{
    return int(d->pages.size());
}

int ReportPreview::currentPage() const
{
    // Callers get a one-based page number, or 0 when there are no pages.
    return d->pages.empty() ? 0 : d->page + 1;
}

void ReportPreview::showPage(int page)
{
    const int count = pageCount();
    // The page is clamped into 1..count and stored zero-based, so on a 5-page report showPage(0)
    // shows page 1 and showPage(99) shows page 5.
    d->page = count ? std::clamp(page, 1, count) - 1 : 0;
    d->draw(*this);
    // Each page change starts at the top of the new page.
    d->scroll->verticalScrollBar()->setValue(0);
}

void ReportPreview::setZoom(Zoom zoom)
{
    d->zoom = zoom;
    // Keeps the combo box in step when the zoom is set in code rather than through the box.
    d->zoomBox->setCurrentIndex(int(zoom));
    d->draw(*this);
}

ReportPreview::Zoom ReportPreview::zoom() const
{
    return d->zoom;
}

QImage ReportPreview::pageImage() const
{
    return d->image;
}

bool ReportPreview::printReport()
{
    try {
        // askFirst is true, so printing from the preview always shows the print dialog first.
        return printToApplicationPrinter(d->layout, d->data, this, true, d->recorder);
    } catch (const FileWriteFailure &e) {
        showWarning(e.message());
    } catch (const Failure &e) {
        showError(e.message());
    }
    return false;
}

bool ReportPreview::saveAsPdf()
{
    try {
        // True only when a file was written; a cancelled chooser gives false.
        return !saveReportAsPdf(d->layout, d->data, d->recorder).isEmpty();
    } catch (const FileWriteFailure &e) {
        showWarning(e.message());
    } catch (const Failure &e) {
        showError(e.message());
    }
    return false;
}

void ReportPreview::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // At 100% the scale does not depend on the window size, so only the fitted zooms redraw on
    // resize.
    if (d->zoom != Zoom::Actual)
        d->draw(*this);
}

} // namespace kit::report
