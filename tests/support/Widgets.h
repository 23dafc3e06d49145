#pragma once

#include <QObject>
#include <QString>
#include <Qt>

class QAbstractItemView;
class QTextBrowser;

// The named child a screen test drives (the object names of the forms). A missing
// one ends the test run at once: the test could only crash further on.
template <typename T> T *child(const QObject &parent, const QString &name)
{
    T *found = parent.findChild<T *>(name);
    if (!found)
        qFatal("%s has no %s named %s", qPrintable(parent.objectName()),
               T::staticMetaObject.className(), qPrintable(name));
    return found;
}

// The help window while it is shown; nullptr when none is.
QTextBrowser *helpWindow();

// Clicks the middle of a row of a list or grid with the mouse, as a user picks it.
void clickRow(QAbstractItemView *view, int row, int column = 0);

// Keys as someone at the keyboard types them: each goes to the widget that has the
// focus when it is pressed (a grid, then the cell editor its first key opened).
void typeKeys(const QString &text);
void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
