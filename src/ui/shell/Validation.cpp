#include "Validation.h"

#include "kit/FieldLook.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

void MarkControl(QWidget *control, bool wrong)
{
    if (!control)
        return;
    // The yellow stays until the field is filled in; a field that passes takes the
    // look of what it is again (the palette's field colours, or read-only).
    kit::markRequiredField(control, wrong);
    if (wrong)
        control->setAutoFillBackground(true);
}

QString ControlText(QWidget *control)
{
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        return edit->text();
    if (auto *combo = qobject_cast<QComboBox *>(control))
        return combo->currentText();
    if (auto *memo = qobject_cast<QPlainTextEdit *>(control))
        return memo->toPlainText();
    if (auto *memo = qobject_cast<QTextEdit *>(control))
        return memo->toPlainText();
    return QString();
}

void RequireCondition(bool condition, QWidget *, QWidget *control, const QString &message)
{
    if (!condition) {
        MarkControl(control, false);
        return;
    }
    MarkControl(control, true);
    if (control && control->isVisible())
        control->setFocus();
    throw EValidation(message);
}

void RequireText(QWidget *screen, QWidget *edit, const QString &message)
{
    RequireCondition(ControlText(edit).isEmpty(), screen, edit, message);
}

void RaiseIf(bool condition, const QString &message)
{
    if (condition)
        throw EValidation(message);
}
