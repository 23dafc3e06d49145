#pragma once

#include "ReportDesignerModel.h"

#include <QTreeWidget>

namespace kit::report {

// The designer's list of bands with the names of the elements on them; picking an
// entry selects it on the design surface, and Delete removes the picked element.
class ReportDesignerOutline : public QTreeWidget {
    Q_OBJECT

public:
    explicit ReportDesignerOutline(ReportDesignerModel &model, QWidget *parent = nullptr);

    // The entry of an element, or nullptr.
    QTreeWidgetItem *itemOf(const QString &elementName) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void rebuild();
    void addBands(QTreeWidgetItem *parent, const std::vector<Band> &bands, const BandPath &prefix);
    void showKinds();
    void showSelection();
    void pick(QTreeWidgetItem *item);
    static DesignerSelection selectionOf(const QTreeWidgetItem *item);

    ReportDesignerModel &FModel;
};

} // namespace kit::report
