#include "Validation.h"

#include "kit/Colours.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

void MarkControl(QWidget *control, bool wrong)
{
    if (!control)
        return;
    // The mark's yellow is light on every palette, so its text is chosen for it; a
    // field that passes gets the palette's own field colours back (white on a light
    // desktop).
    QPalette palette = control->palette();
    const QPalette standard = QApplication::palette(control);
    const QColor base = wrong ? kit::requiredFieldColour() : standard.color(QPalette::Base);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Text, wrong ? kit::textOn(base) : standard.color(QPalette::Text));
    control->setPalette(palette);
    control->setAutoFillBackground(true);
    control->setProperty("invalid", wrong);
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
