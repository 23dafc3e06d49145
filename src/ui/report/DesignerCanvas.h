#pragma once

#include "ReportDesignerModel.h"

#include <QRectF>
#include <QWidget>
#include <vector>

namespace kit::report {

// The design surface: each band of the layout drawn as a strip under a caption with
// its kind, at its height, and the elements on it as boxes in their fonts, fields as
// "[FIELD]". Millimetres become pixels through the screen's resolution and the zoom.
// Clicking selects; dragging moves an element, its handles resize it and a band's
// bottom edge sets the band's height. Arrow keys move the selected element by 1 mm
// (0.1 mm with Ctrl), Shift with the arrows resizes it (or the selected band), and
// Delete removes it.
class DesignerCanvas : public QWidget {
    Q_OBJECT

public:
    explicit DesignerCanvas(ReportDesignerModel &model, QWidget *parent = nullptr);

    void setZoom(double zoom);
    double zoom() const { return FZoom; }
    double pixelsPerMm() const;

    // Where things are drawn, in the surface's pixels; empty for what is not there.
    QRectF bandRect(const BandPath &band) const;
    QRectF elementRect(const BandPath &band, int element) const;

    QSize sizeHint() const override;

signals:
    // A double click on an element: the user wants to edit its text.
    void editRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Strip {
        DesignerStrip strip;
        QRectF caption;
        QRectF body; // the band itself, across the whole page width
    };
    enum Edge { NoEdge = 0, LeftEdge = 1, TopEdge = 2, RightEdge = 4, BottomEdge = 8 };
    enum class Drag { None, Move, Resize, BandHeight };
    struct Hit {
        Drag drag = Drag::None;
        DesignerSelection target;
        int edges = NoEdge; // for Resize
    };

    void relayout();
    const Strip *stripAt(const BandPath &band) const;
    QRectF toPixels(const Strip &strip, const QRectF &mm) const;
    double originX() const;
    std::vector<std::pair<int, QRectF>> handles(const QRectF &box) const;
    Hit hitTest(const QPointF &pos) const;
    void paintStrip(QPainter &p, const Strip &s) const;
    void paintElement(QPainter &p, const Strip &s, const Element &e) const;
    void paintSelection(QPainter &p) const;
    void updateCursor(const Hit &hit);
    bool keyEditElement(int key, Qt::KeyboardModifiers modifiers);
    bool keyEditBand(int key, Qt::KeyboardModifiers modifiers);

    ReportDesignerModel &FModel;
    double FZoom = 1;
    std::vector<Strip> FStrips;
    QSize FContentSize;

    Hit FDrag;
    bool FDragStarted = false;
    QPointF FPressPos;
    QRectF FStartRect; // millimetres
    double FStartHeight = 0;
};

} // namespace kit::report
