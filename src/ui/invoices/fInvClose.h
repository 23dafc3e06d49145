#pragma once

#include "invoices/dInvoice.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The close question of a saved invoice: what was ordered, what this invoice and
// the order's other invoices come to, and whether the invoice closes the order or
// is a part invoice. The boxes start from a proposal the user may change.
class TFmInvClose : public QDialog {
    Q_OBJECT

public:
    // amountFormat: how the three amounts are shown.
    explicit TFmInvClose(const QString &amountFormat, QWidget *parent = nullptr);

    QLineEdit *ePaid;
    QLineEdit *eOrderValue;
    QLineEdit *eInvoiceValue;
    QLabel *lEqual;
    // Red, and shown only when this invoice and the others exceed the order.
    QLabel *lOver;
    QCheckBox *cbClose;
    QCheckBox *cbPartial;
    QPushButton *Button1;
    QPushButton *Button2;

    // Each runs the proposal.
    void SetOrderValue(double value);
    void SetInvoiceValue(double value);
    void SetPaid(double value);

    // Asks the question modally; the answer holds the boxes as the dialog ended.
    static TCloseAnswer Ask(const TCloseQuestion &question, const QString &amountFormat,
                            QWidget *parent = nullptr);

private:
    void Proposal();
    void cbCloseClick();
    QString amount(double value) const;

    QString FFormat;
    double FOrderValue = 0;
    double FInvoiceValue = 0;
    double FPaid = 0;
};
