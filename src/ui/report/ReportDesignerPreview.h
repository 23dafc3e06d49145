#pragma once

#include "ReportData.h"
#include "ReportDesignerModel.h"

#include <QPicture>
#include <QScrollArea>
#include <QTimer>
#include <memory>
#include <vector>

namespace kit::report {

// The designer's live view of the report as it prints: the first pages rendered with
// the sample data. Edits come in bursts (typing, dragging), so the pages are rendered
// again a moment after the last change rather than at every one.
class ReportDesignerPreview : public QScrollArea {
    Q_OBJECT

public:
    // How many pages are shown, and how long after the last edit they are rendered.
    static constexpr int PagesShown = 2;
    static constexpr int DelayMs = 300;

    // Without sample data the layout is rendered over one empty row.
    ReportDesignerPreview(ReportDesignerModel &model, ReportData *sample,
                          QWidget *parent = nullptr);
    ~ReportDesignerPreview() override;

    // Renders the pages now, if a change is waiting.
    void flush();
    bool isPending() const { return FStale; }
    const std::vector<QPicture> &pages() const { return FPages; }
    // Why the last rendering failed; empty when it worked.
    const QString &failure() const { return FFailure; }

signals:
    void rendered();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void changed();
    void render();

    ReportDesignerModel &FModel;
    ReportData *FSample;
    std::unique_ptr<MemoryData> FEmpty;
    QTimer FTimer;
    // A change not rendered yet. While the window is hidden nothing is rendered, so the
    // sample data is not read after its owner may have let it go.
    bool FStale = true;
    std::vector<QPicture> FPages;
    QString FFailure;
    class Pages;
    Pages *FView;
};

} // namespace kit::report
