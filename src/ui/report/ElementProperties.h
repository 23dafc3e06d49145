#pragma once

#include "ReportDesignerModel.h"

#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace kit::report {

// The property panel of the designer: the selected element's text, field, format,
// font, alignment and geometry, and the height and paging of its band. Every change
// goes to the model at once; the panel follows the model when the selection or the
// layout changes elsewhere.
class ElementProperties : public QWidget {
    Q_OBJECT

public:
    explicit ElementProperties(ReportDesignerModel &model, QWidget *parent = nullptr);

    // The columns the field box offers besides the fields the layout already uses.
    void setFieldNames(const QStringList &names);
    // Puts the cursor in the text box (a double click on an element).
    void focusText();

private:
    void build();
    void connectEdits();
    void fillFieldList();
    void refresh();
    void refreshElement(const Element *e);
    void refreshBand(const Band *b);
    void editElement(const QString &property, const std::function<void(Element &)> &edit);

    ReportDesignerModel &FModel;
    QStringList FFieldNames;

    QGroupBox *FElementBox = nullptr;
    QLineEdit *FName = nullptr;
    QComboBox *FKind = nullptr;
    QLineEdit *FText = nullptr;
    QComboBox *FField = nullptr;
    QComboBox *FAggregate = nullptr;
    QComboBox *FSystem = nullptr;
    QComboBox *FFormat = nullptr;
    QComboBox *FFontFamily = nullptr;
    QDoubleSpinBox *FFontSize = nullptr;
    QCheckBox *FBold = nullptr;
    QCheckBox *FItalic = nullptr;
    QCheckBox *FUnderline = nullptr;
    QComboBox *FAlign = nullptr;
    QCheckBox *FWordWrap = nullptr;
    QCheckBox *FStretch = nullptr;
    QDoubleSpinBox *FPenWidth = nullptr;
    QDoubleSpinBox *FX = nullptr;
    QDoubleSpinBox *FY = nullptr;
    QDoubleSpinBox *FWidth = nullptr;
    QDoubleSpinBox *FHeight = nullptr;

    QGroupBox *FBandBox = nullptr;
    QLabel *FBandKind = nullptr;
    QDoubleSpinBox *FBandHeight = nullptr;
    QCheckBox *FKeepTogether = nullptr;
    QCheckBox *FRepeatOnNewPage = nullptr;
};

} // namespace kit::report
