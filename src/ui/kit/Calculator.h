#pragma once

#include <QLocale>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace kit {

// A pocket calculator: digits, the system's decimal separator, + - x /, percent,
// clear, back-space and equals, by its buttons or the keyboard. The display
// shows the number being typed or the last result.
class TCalculator : public QWidget {
    Q_OBJECT

public:
    explicit TCalculator(QWidget *parent = nullptr);

    // The number shown.
    double value() const;
    // Shows a number and starts afresh from it.
    void setValue(double value);
    // The text shown.
    QString displayText() const;

    // One key of the calculator: a digit, the decimal separator, "+", "-", "*",
    // "/", "%", "=", "C" (clear) or "\b" (back-space).
    void press(const QString &key);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    enum class Op { None, Add, Subtract, Multiply, Divide };

    void digit(QChar d);
    void point();
    void operation(Op op);
    void percent();
    void equals();
    void clear();
    void backspace();
    // Applies the pending operation to the accumulator and the number shown.
    bool apply();
    void display(double value);
    void showError(const QString &text);

    QLocale FLocale;
    QLineEdit *FDisplay;
    QString FEntry;    // digits being typed, with '.' as the point; empty when none
    double FShown = 0; // the number shown when nothing is being typed
    double FAccumulator = 0;
    Op FPending = Op::None;
    bool FError = false;
};

} // namespace kit
