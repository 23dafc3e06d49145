/*
 * A modal tool dialog holding a calculator over OK and Cancel. Execute seeds it with an amount,
 * runs it, and copies the calculator's value back only on OK.
 */
#include "fCalculator.h"

#include "kit/Calculator.h"
#include "kit/DialogRunner.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFmCalculator::TFmCalculator(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FmCalculator"));
    setWindowTitle(tr("Calculator"));
    setWindowFlags(windowFlags() | Qt::Tool);
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    Calculator1 = new kit::TCalculator(this);
    Calculator1->setObjectName(QStringLiteral("Calculator1"));
    layout->addWidget(Calculator1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    bOK = new QPushButton(tr("&OK"), this);
    bOK->setObjectName(QStringLiteral("bOK"));
    bCancel = new QPushButton(tr("&Cancel"), this);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    // Enter is the calculator's "=", not OK.
    bOK->setAutoDefault(false);
    bCancel->setAutoDefault(false);
    buttons->addWidget(bOK);
    buttons->addWidget(bCancel);
    layout->addLayout(buttons);
    connect(bOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Focus starts in the calculator, so typed digits reach it at once.
    Calculator1->setFocus();
}

bool TFmCalculator::Execute(double &value, QWidget *parent)
{
    // The dialog lives on the stack and is destroyed on return, so its value must be read before
    // leaving.
    TFmCalculator dialog(parent);
    dialog.Calculator1->setValue(value);
    // Cancel, Escape or closing the window all give something other than Accepted, and value is
    // left untouched.
    if (kit::execDialog(dialog) != QDialog::Accepted)
        return false;
    value = dialog.Calculator1->value();
    return true;
}
