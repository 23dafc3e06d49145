#pragma once

#include "ReportData.h"
#include "ReportLayout.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

namespace kit::report {

// The designer window: shows a layout's bands with the elements on them and, beside
// it, the report as it prints with the sample data. A user selects elements (click,
// or from the element list), moves and resizes them with the mouse or the arrow keys,
// edits their properties (text, field, format, font, alignment, geometry) and the
// bands' heights, adds labels, fields and lines and removes elements, and saves.
// Queries are not editable. Run modally through execDialog; the caption is the caller's.
class ReportDesigner : public QDialog {
    Q_OBJECT

public:
    // The sample data may be null (the page then shows the layout without values).
    ReportDesigner(ReportLayout layout, ReportData *sample, QWidget *parent = nullptr);
    ~ReportDesigner() override;

    // Called by Save with the edited layout; a ReportError or other failure it raises is
    // shown through the seam and the designer stays open with the edits.
    void setSaveHandler(std::function<void(const ReportLayout &)> save);

    // The columns the field box offers (the sample data's, where the caller knows them);
    // the fields the layout already uses are always offered.
    void setFieldNames(const QStringList &names);

    const ReportLayout &layout() const;
    bool isModified() const;

    // Saves now; false when the save handler failed (its message has been shown).
    bool save();

public slots:
    // Closing with unsaved changes asks whether to save them: Yes saves (and stays open
    // when that fails), No drops them. The result is Accepted when the layout was saved.
    void reject() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kit::report
