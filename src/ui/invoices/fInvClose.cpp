/*
 * A modal dialog that shows three read-only amounts (previously paid, order value, invoice value)
 * and proposes whether the invoice closes the order or is a partial one. Each setter stores its
 * value, shows it formatted with the caller's format, and reruns Proposal. Proposal compares the
 * amounts as Currency, ticks one of the two boxes, and shows a red warning when the invoices
 * exceed the order. Ticking Close, whether by the user or by the proposal, disables Partial and
 * clears it. Ask builds the dialog, feeds it the question, centres it, runs it and reads the boxes
 * back.
 */
#include "fInvClose.h"

#include "base/Currency.h"
#include "base/FormatFloat.h"
#include "kit/Colours.h"
#include "kit/DialogRunner.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Every amount is display-only and right-aligned like a column of figures; the object name lets
// the field be found by name.
QLineEdit *amountField(QWidget *parent, const QString &name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return edit;
}

} // namespace

TFmInvClose::TFmInvClose(const QString &amountFormat, QWidget *parent)
    : QDialog(parent), FFormat(amountFormat)
{
    setObjectName(QStringLiteral("FmInvClose"));
    setWindowTitle(tr("Close Order"));
    setWindowFlags(windowFlags() | Qt::Tool);
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    ePaid = amountField(this, QStringLiteral("ePaid"));
    eOrderValue = amountField(this, QStringLiteral("eOrderValue"));
    eInvoiceValue = amountField(this, QStringLiteral("eInvoiceValue"));
    form->addRow(tr("Previously Paid"), ePaid);
    form->addRow(tr("Order Value"), eOrderValue);
    form->addRow(tr("Invoice Value"), eInvoiceValue);
    layout->addLayout(form);
    lEqual = new QLabel(tr("Invoice and Order Total Match"), this);
    lEqual->setObjectName(QStringLiteral("lEqual"));
    layout->addWidget(lEqual);
    lOver = new QLabel(this);
    lOver->setObjectName(QStringLiteral("lOver"));
    // A red dark enough for a light dialog, light enough for a dark one.
    QPalette red = lOver->palette();
    red.setColor(QPalette::WindowText, kit::readableOn(Qt::red, red.color(QPalette::Window)));
    lOver->setPalette(red);
    // Stays hidden until Proposal finds an excess.
    lOver->hide();
    layout->addWidget(lOver);
    cbClose = new QCheckBox(tr("C&lose Order"), this);
    cbClose->setObjectName(QStringLiteral("cbClose"));
    cbPartial = new QCheckBox(tr("&Partial Invoice"), this);
    cbPartial->setObjectName(QStringLiteral("cbPartial"));
    layout->addWidget(cbClose);
    layout->addWidget(cbPartial);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Button1 = new QPushButton(tr("&Ok"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(tr("&Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);
    // The amounts are there to be read: the user confirms the proposal or changes it.
    Button1->setFocus();
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // A tick set by the proposal counts as a click too.
    connect(cbClose, &QCheckBox::toggled, this, [this] { cbCloseClick(); });
}

QString TFmInvClose::amount(double value) const
{
    return formatFloat(FFormat, value);
}

void TFmInvClose::SetOrderValue(double value)
{
    // Proposal runs on partial data: in Ask, with an order of 100, the first call compares it with
    // an invoice still at 0, so Partial is ticked; the next setter brings the invoice to 100,
    // which ticks Close, and the toggle then clears Partial.
    FOrderValue = value;
    eOrderValue->setText(amount(value));
    Proposal();
}

void TFmInvClose::SetInvoiceValue(double value)
{
    FInvoiceValue = value;
    eInvoiceValue->setText(amount(value));
    Proposal();
}

void TFmInvClose::SetPaid(double value)
{
    FPaid = value;
    ePaid->setText(amount(value));
    Proposal();
}

void TFmInvClose::Proposal()
{
    // Amounts are compared as the money they stand for: three lines of 0.10 sum to
    // 0.30000000000000004 in floating point, and still match an order of 0.30.
    const Currency invoice = Currency::fromDouble(FInvoiceValue);
    const Currency order = Currency::fromDouble(FOrderValue);
    // Proposal only ever ticks boxes and never unticks them; Partial is cleared only through
    // cbCloseClick.
    if (invoice != order) {
        lEqual->setText(tr("Invoice and Order Total Do Not Match!"));
        cbPartial->setChecked(true);
    } else {
        lEqual->setText(tr("Invoice and Order Total Match"));
        cbClose->setChecked(true);
    }
    // Invoiced beyond what was ordered: this invoice and the order's others together.
    const Currency over = invoice + Currency::fromDouble(FPaid) - order;
    if (over > Currency()) {
        lOver->setText(tr("Invoices exceed the order by %1").arg(amount(over.toDouble())));
        lOver->show();
    } else {
        // The text is cleared as well, so a stale amount never reappears if the label is shown
        // again.
        lOver->clear();
        lOver->hide();
    }
}

void TFmInvClose::cbCloseClick()
{
    // Close and Partial cannot both be chosen by the user; unticking Close re-enables Partial but
    // leaves it unticked.
    cbPartial->setEnabled(!cbClose->isChecked());
    if (cbClose->isChecked())
        cbPartial->setChecked(false);
}

TCloseAnswer TFmInvClose::Ask(const TCloseQuestion &question, const QString &amountFormat,
                              QWidget *parent)
{
    // The dialog lives on the stack and is destroyed when Ask returns, after its boxes have been
    // read.
    TFmInvClose dialog(amountFormat, parent);
    // The order of setters matters: the last call's Proposal decides the boxes, because each one
    // works from the values set so far.
    dialog.SetOrderValue(question.OrderValue);
    dialog.SetInvoiceValue(question.InvoiceValue);
    dialog.SetPaid(question.PreviouslyPaid);
    // The screen can be null; adjustSize runs first so that rect() has the final size before the
    // dialog is centred on the available area.
    if (QScreen *screen = dialog.screen()) {
        dialog.adjustSize();
        dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    }
    TCloseAnswer answer;
    answer.Ok = kit::execDialog(dialog) == QDialog::Accepted;
    // The boxes are read whether the user pressed Ok or Cancel, so callers must look at Ok before
    // using Close or Partial.
    answer.Close = dialog.cbClose->isChecked();
    answer.Partial = dialog.cbPartial->isChecked();
    return answer;
}
