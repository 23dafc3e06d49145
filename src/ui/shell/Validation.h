#pragma once

#include "base/Failure.h"

class QWidget;

// A failed check of a screen's or dialog's validation: the message has been or
// will be shown, and the save or OK does not go ahead.
class EValidation : public Failure {
public:
    using Failure::Failure;
};

// Marks a control as wrong (yellow, until it is filled in) or right (its usual look).
void MarkControl(QWidget *control, bool wrong);
// The text of an edit, combo box or memo; empty for other controls.
QString ControlText(QWidget *control);

// The checks of a screen's ValidateData, run in order: a failing check marks
// its control yellow, focuses it and raises EValidation with the message.
void RequireCondition(bool condition, QWidget *screen, QWidget *control, const QString &message);
void RequireText(QWidget *screen, QWidget *edit, const QString &message);
void RaiseIf(bool condition, const QString &message);
