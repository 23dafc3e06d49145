#pragma once

#include <QDialog>

class QPushButton;

namespace kit {
class TCalculator;
}

// The calculator dialog of the invoice screens: seeded with an amount, it gives
// back the calculator's value on OK.
class TFmCalculator : public QDialog {
    Q_OBJECT

public:
    explicit TFmCalculator(QWidget *parent = nullptr);

    kit::TCalculator *Calculator1;
    QPushButton *bOK;
    QPushButton *bCancel;

    // Shows the dialog seeded with value; true with the calculator's value in
    // value on OK, false (value unchanged) on Cancel.
    static bool Execute(double &value, QWidget *parent = nullptr);
};
