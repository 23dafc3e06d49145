/*
 * Helpers that let screen tests act as a user and watch what the application does in reply. They
 * find the visible help window, click list rows at their visual centre, send keys to whichever
 * widget has the focus, and pick lookup-combo rows by key. They also build the test's application
 * object, whose exception handler records each failure in a process-wide list for the test to read
 * later.
 */
#include "Widgets.h"

#include "kit/LookupCombo.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>
#include <QTextBrowser>

QTextBrowser *helpWindow()
{
    // Only a visible window counts, so a help window that was closed but not destroyed reads as
    // none.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("HelpWindow") && w->isVisible())
            return qobject_cast<QTextBrowser *>(w);
    return nullptr;
}

void clickRow(QAbstractItemView *view, int row, int column)
{
    const QModelIndex index = view->model()->index(row, column);
    // Scrolling first makes the row's visual rect lie inside the viewport, so the click lands on
    // it.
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
    // The focus is looked up again for each key, so a key that opens a cell editor sends the next
    // key to that editor.
    for (const QChar c : text)
        QTest::keyClick(keyboardFocus(), c.toLatin1());
}

void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(keyboardFocus(), key, modifiers);
}

void choose(kit::TLookupCombo *combo, int key)
{
    const int row = combo->lookupModel()->rowOfKey(key);
    QVERIFY(row >= 0);
    combo->setCurrentIndex(row);
    emit combo->activated(row);
}

QStringList &handledFailures()
{
    static QStringList failures;
    return failures;
}

std::unique_ptr<TApplication> makeTestApplication(int &argc, char **argv)
{
    // An offscreen platform is set only when the run's environment names none, so a chosen
    // platform is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    auto app = std::make_unique<TApplication>(argc, argv);
    app->ExceptionHandler = [](const std::exception *error, QObject *) {
        // A null error, meaning an exception of no std::exception type, is still recorded, so the
        // test sees that something was thrown.
        handledFailures() << (error ? QString::fromUtf8(error->what())
                                    : QStringLiteral("an exception of an unknown kind"));
    };
    return app;
}
