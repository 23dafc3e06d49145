#pragma once

#include "kit/Application.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTest>
#include <Qt>
#include <memory>

class QAbstractItemView;
class QTextBrowser;

namespace kit {
class TLookupCombo;
}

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

// The user's choice of the row of key in a lookup combo.
void choose(kit::TLookupCombo *combo, int key);

// What reached the application's exception handler in a test run by
// runUnderApplication.
QStringList &handledFailures();
// The application object of a test run, its exception handler keeping what reaches
// it in handledFailures().
std::unique_ptr<TApplication> makeTestApplication(int &argc, char **argv);
// Runs the test under the application object instead of QTEST_MAIN's plain
// QApplication: a failure escaping an event handler reaches the application's
// handler, as it does in the program.
template <typename Test> int runUnderApplication(int argc, char **argv)
{
    const std::unique_ptr<TApplication> app = makeTestApplication(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}
