/*
 * Implements a four-function calculator widget whose buttons and keys all funnel into press, which
 * hands one key to digit, point, operation, percent, equals, clear or backspace. Typed digits
 * collect in FEntry with '.' as the point; display stores FShown, empties FEntry and writes the
 * number, so the next digit starts a new number. An operator first runs apply, which combines
 * FAccumulator with value() under the pending operation and shows the result, then records the new
 * operation. showError sets FError, which stops operation, percent and equals until digit, point,
 * backspace or clear resets the state.
 */
#include "Calculator.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace kit {

namespace {

// Results are shown to 12 significant digits: enough for any amount, and the
// binary noise of 0.1 + 0.2 stays out of sight.
constexpr int ShownDigits = 12;
// The longest FEntry that digit extends, counting any point and sign; further digits are ignored.
constexpr int MaxTyped = 15;

} // namespace

TCalculator::TCalculator(QWidget *parent) : QWidget(parent), FLocale(QLocale::system())
{
    // Without group separators a result such as 1234567 shows as one run of digits.
    FLocale.setNumberOptions(QLocale::OmitGroupSeparator);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FDisplay = new QLineEdit(this);
    FDisplay->setObjectName(QStringLiteral("eDisplay"));
    FDisplay->setReadOnly(true);
    FDisplay->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FDisplay->setFocusPolicy(Qt::NoFocus);
    QFont font = FDisplay->font();
    font.setPointSize(font.pointSize() + 4);
    FDisplay->setFont(font);
    layout->addWidget(FDisplay);

    auto *keys = new QGridLayout;
    layout->addLayout(keys);
    // The locale's separator is both the button's label and the key it sends; press recognises it
    // by comparing with FLocale.decimalPoint().
    const QString sep = FLocale.decimalPoint();
    struct Key {
        QString text;
        QString key;
        QString name;
        int row, column;
    };
    const Key table[] = {
        {QStringLiteral("C"), QStringLiteral("C"), QStringLiteral("bClear"), 0, 0},
        {QStringLiteral("\u2190"), QStringLiteral("\b"), QStringLiteral("bBack"), 0, 1},
        {QStringLiteral("%"), QStringLiteral("%"), QStringLiteral("bPercent"), 0, 2},
        {QStringLiteral("\u00f7"), QStringLiteral("/"), QStringLiteral("bDivide"), 0, 3},
        {QStringLiteral("7"), QStringLiteral("7"), QStringLiteral("b7"), 1, 0},
        {QStringLiteral("8"), QStringLiteral("8"), QStringLiteral("b8"), 1, 1},
        {QStringLiteral("9"), QStringLiteral("9"), QStringLiteral("b9"), 1, 2},
        {QStringLiteral("\u00d7"), QStringLiteral("*"), QStringLiteral("bMultiply"), 1, 3},
        {QStringLiteral("4"), QStringLiteral("4"), QStringLiteral("b4"), 2, 0},
        {QStringLiteral("5"), QStringLiteral("5"), QStringLiteral("b5"), 2, 1},
        {QStringLiteral("6"), QStringLiteral("6"), QStringLiteral("b6"), 2, 2},
        {QStringLiteral("\u2212"), QStringLiteral("-"), QStringLiteral("bSubtract"), 2, 3},
        {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("b1"), 3, 0},
        {QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("b2"), 3, 1},
        {QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("b3"), 3, 2},
        {QStringLiteral("+"), QStringLiteral("+"), QStringLiteral("bAdd"), 3, 3},
        {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("b0"), 4, 0},
        {sep, sep, QStringLiteral("bPoint"), 4, 1},
        {QStringLiteral("="), QStringLiteral("="), QStringLiteral("bEquals"), 4, 2},
    };
    for (const Key &k : table) {
        auto *button = new QPushButton(k.text, this);
        button->setObjectName(k.name);
        // Buttons never take focus, so keys keep reaching this widget's keyPressEvent after a
        // click.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
        const QString key = k.key;
        // The key is captured by value because k and table go out of scope once the constructor
        // returns.
        connect(button, &QPushButton::clicked, this, [this, key] { press(key); });
        keys->addWidget(button, k.row, k.column, 1, k.name == QLatin1String("bEquals") ? 2 : 1);
    }
    setFocusPolicy(Qt::StrongFocus);
    display(0);
}

double TCalculator::value() const
{
    if (FError)
        return 0;
    if (!FEntry.isEmpty())
        return FEntry.toDouble();
    return FShown;
}

void TCalculator::setValue(double value)
{
    clear();
    if (std::isfinite(value))
        display(value);
}

QString TCalculator::displayText() const
{
    return FDisplay->text();
}

void TCalculator::press(const QString &key)
{
    if (key.isEmpty())
        return;
    // Only the first character decides; '.' and ',' count as the point whatever the locale.
    const QChar c = key.at(0);
    if (c.isDigit())
        digit(c);
    else if (key == FLocale.decimalPoint() || c == u'.' || c == u',')
        point();
    else if (c == u'+')
        operation(Op::Add);
    else if (c == u'-')
        operation(Op::Subtract);
    else if (c == u'*')
        operation(Op::Multiply);
    else if (c == u'/')
        operation(Op::Divide);
    else if (c == u'%')
        percent();
    else if (c == u'=')
        equals();
    else if (c == u'C' || c == u'c')
        clear();
    else if (c == u'\b')
        backspace();
}

void TCalculator::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Backspace:
        press(QStringLiteral("\b"));
        return;
    case Qt::Key_Delete:
    case Qt::Key_Escape:
        if (event->key() == Qt::Key_Escape) {
            // Esc belongs to the dialog around the calculator (Cancel).
            QWidget::keyPressEvent(event);
            return;
        }
        press(QStringLiteral("C"));
        return;
    case Qt::Key_Equal:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        press(QStringLiteral("="));
        return;
    default:
        break;
    }
    const QString text = event->text();
    if (text.size() == 1 && QStringLiteral("0123456789.,+-*/%=cC").contains(text.at(0))) {
        press(text);
        return;
    }
    // Catches a locale separator other than '.' or ',' that the list above misses.
    if (text == QString(FLocale.decimalPoint())) {
        press(text);
        return;
    }
    QWidget::keyPressEvent(event);
}

void TCalculator::digit(QChar d)
{
    if (FError)
        clear();
    if (FEntry.size() >= MaxTyped)
        return;
    // A lone zero is replaced, not extended: 0 then 7 gives 7, and -0 then 7 gives -7.
    if (FEntry == QLatin1String("0"))
        FEntry.clear();
    else if (FEntry == QLatin1String("-0"))
        FEntry = QStringLiteral("-");
    FEntry += d;
    FDisplay->setText(QString(FEntry).replace(u'.', FLocale.decimalPoint()));
}

void TCalculator::point()
{
    if (FError)
        clear();
    // A second point is ignored, and a point typed first becomes "0.".
    if (FEntry.contains(u'.'))
        return;
    if (FEntry.isEmpty())
        FEntry = QStringLiteral("0");
    FEntry += u'.';
    FDisplay->setText(QString(FEntry).replace(u'.', FLocale.decimalPoint()));
}

// Returns false after showing an error. For 12 + 3 =, pressing + with Op::None passes 12 through
// into FAccumulator; equals then computes 12 + 3 and shows 15. Chained, 2 + 3 + already shows 5 at
// the second +.
bool TCalculator::apply()
{
    const double operand = value();
    double result = operand;
    switch (FPending) {
    case Op::None:
        break;
    case Op::Add:
        result = FAccumulator + operand;
        break;
    case Op::Subtract:
        result = FAccumulator - operand;
        break;
    case Op::Multiply:
        result = FAccumulator * operand;
        break;
    case Op::Divide:
        if (operand == 0) {
            showError(tr("Cannot divide by zero"));
            return false;
        }
        result = FAccumulator / operand;
        break;
    }
    // Catches results past the double range, such as 1e308 times 10, which give infinity.
    if (!std::isfinite(result)) {
        showError(tr("Overflow"));
        return false;
    }
    FAccumulator = result;
    display(result);
    return true;
}

void TCalculator::operation(Op op)
{
    if (FError)
        return;
    // A second operator in a row only replaces the first.
    if (FEntry.isEmpty() && FPending != Op::None) {
        FPending = op;
        return;
    }
    if (!apply())
        return;
    FPending = op;
}

void TCalculator::percent()
{
    if (FError)
        return;
    const double operand = value();
    // 200 + 10 % adds 20; 200 x 10 % is 20.
    const double share = (FPending == Op::Add || FPending == Op::Subtract)
                             ? FAccumulator * operand / 100
                             : operand / 100;
    // The share replaces the shown number while the pending operation stays, so 200 + 10 % =
    // computes 200 + 20 = 220.
    display(share);
}

void TCalculator::equals()
{
    if (FError)
        return;
    // A failed apply has already cleared FPending in showError. With FPending at None, a repeated
    // = just redisplays the shown number.
    if (apply())
        FPending = Op::None;
}

void TCalculator::clear()
{
    FEntry.clear();
    FAccumulator = 0;
    FPending = Op::None;
    FError = false;
    display(0);
}

void TCalculator::backspace()
{
    if (FError) {
        clear();
        return;
    }
    if (FEntry.isEmpty())
        return;
    FEntry.chop(1);
    // Removing the last digit of a negative entry leaves a lone '-', which counts as empty.
    if (FEntry.isEmpty() || FEntry == QLatin1String("-")) {
        FEntry.clear();
        display(0);
        return;
    }
    FDisplay->setText(QString(FEntry).replace(u'.', FLocale.decimalPoint()));
}

void TCalculator::display(double value)
{
    FEntry.clear();
    // -0 reads as 0.
    FShown = value == 0 ? 0 : value;
    // Twelve significant digits in 'g' form: 0.1 + 0.2 shows 0.3, and very large results switch to
    // exponent form.
    FDisplay->setText(FLocale.toString(FShown, 'g', ShownDigits));
}

void TCalculator::showError(const QString &text)
{
    // Digits, the point and back-space clear the error first; operators, percent and equals are
    // ignored while FError is set.
    FEntry.clear();
    FError = true;
    FPending = Op::None;
    FDisplay->setText(text);
}

} // namespace kit
