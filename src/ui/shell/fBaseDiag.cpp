/*
 * Builds the modal Ok/Cancel dialog frame: a body for each dialog's own controls above a
 * right-aligned button row. Ok closes the dialog accepted only when Validate passes; Cancel
 * rejects at once. The Require checks mark the failing control, warn, and throw EValidation to end
 * the check sequence.
 */
#include "fBaseDiag.h"

#include "Validation.h"
#include "base/Seam.h"
#include "kit/FieldLook.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFmBaseDiag::TFmBaseDiag(QWidget *parent) : QDialog(parent)
{
    kit::installFieldLook();
    auto *layout = new QVBoxLayout(this);
    Body = new QWidget(this);
    Body->setObjectName(QStringLiteral("Body"));
    layout->addWidget(Body, 1);
    FButtons = new QFrame(this);
    FButtons->setObjectName(QStringLiteral("Panel1"));
    auto *buttons = new QHBoxLayout(FButtons);
    buttons->addStretch(1);
    bOK = new QPushButton(tr("&Ok"), FButtons);
    bOK->setObjectName(QStringLiteral("bOK"));
    // Enter in any control presses Ok, so it also validates.
    bOK->setDefault(true);
    bCancel = new QPushButton(tr("&Cancel"), FButtons);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    buttons->addWidget(bOK);
    buttons->addWidget(bCancel);
    layout->addWidget(FButtons);
    setModal(true);
    connect(bOK, &QPushButton::clicked, this, &TFmBaseDiag::bOKClick);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFmBaseDiag::bOKClick()
{
    if (Validate())
        accept();
}

void TFmBaseDiag::RequireCondition(bool condition, QWidget *control, const QString &message)
{
    // A passing check clears the mark from an earlier failure.
    if (!condition) {
        MarkControl(control, false);
        return;
    }
    MarkControl(control, true);
    if (control)
        control->setFocus();
    // Shown before throwing, so callers need not report the message.
    kit::showWarning(message);
    throw EValidation(message);
}

void TFmBaseDiag::RequireText(QWidget *control, const QString &message)
{
    RequireCondition(ControlText(control).isEmpty(), control, message);
}
