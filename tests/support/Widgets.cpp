#include "Widgets.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>
#include <QTextBrowser>

QTextBrowser *helpWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("HelpWindow") && w->isVisible())
            return qobject_cast<QTextBrowser *>(w);
    return nullptr;
}

void clickRow(QAbstractItemView *view, int row, int column)
{
    const QModelIndex index = view->model()->index(row, column);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

namespace {

QWidget *keyboardFocus()
{
    QWidget *target = QApplication::focusWidget();
    if (!target)
        qFatal("No widget has the keyboard focus");
    return target;
}

} // namespace

void typeKeys(const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(keyboardFocus(), c.toLatin1());
}

void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(keyboardFocus(), key, modifiers);
}
