// Every window by keyboard alone: Tab walks each screen and dialog in reading order
// from the field the user types into first, and the window's keys (Alt letters of
// buttons, labels, group boxes and menus; shortcuts of commands) never clash.

#include "app/Commands.h"
#include "app/fMain.h"
#include "invoices/fCalculator.h"
#include "invoices/fExpInvSelect.h"
#include "invoices/fInvClose.h"
#include "kit/Calculator.h"
#include "kit/DataControls.h"
#include "shell/fBaseChild.h"
#include "shell/fDBSetup.h"
#include "shell/fDbSetupClientServer.h"
#include "shell/fError.h"
#include "shell/fLogon.h"
#include "support/DmFixture.h"
#include "support/ScriptedSeam.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <map>

namespace {

// A widget that takes the focus as one stop: what lies inside it (a combo box's edit,
// a grid's cells and editors, a spin box's text) is part of that stop.
bool isWholeStop(const QWidget *w)
{
    return qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
           qobject_cast<const QAbstractItemView *>(w) || qobject_cast<const QPlainTextEdit *>(w) ||
           qobject_cast<const QTextEdit *>(w);
}

bool insideWholeStop(const QWidget *w, const QWidget *window)
{
    for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (isWholeStop(p))
            return true;
    return false;
}

// The inputs Tab must reach in the window: shown, enabled, taking the focus by Tab.
// Of radio buttons that exclude each other only the chosen one is a stop (arrow keys
// move between them), as in every toolkit.
QList<QWidget *> tabStops(QWidget *window)
{
    QList<QWidget *> stops;
    const QList<QWidget *> all = window->findChildren<QWidget *>();
    for (QWidget *w : all) {
        if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) ||
            w->focusProxy() || insideWholeStop(w, window))
            continue;
        if (auto *radio = qobject_cast<QRadioButton *>(w); radio && radio->autoExclusive()) {
            const QList<QRadioButton *> group =
                radio->parentWidget()->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly);
            const bool oneChosen = std::any_of(group.begin(), group.end(), [](QRadioButton *r) {
                return r->isChecked() && r->isVisible() && r->isEnabled();
            });
            if (oneChosen && !radio->isChecked())
                continue;
        }
        stops << w;
    }
    return stops;
}

bool holdsStop(QWidget *w, const QSet<QWidget *> &stops)
{
    if (!w->isVisible())
        return false;
    if (stops.contains(w))
        return true;
    const QList<QWidget *> inside = w->findChildren<QWidget *>();
    return std::any_of(inside.begin(), inside.end(), [&](QWidget *i) { return stops.contains(i); });
}

void readInto(QWidget *container, const QSet<QWidget *> &stops, QList<QWidget *> &order);

void readPart(QWidget *part, const QSet<QWidget *> &stops, QList<QWidget *> &order)
{
    if (order.contains(part) || !holdsStop(part, stops))
        return;
    if (stops.contains(part))
        order << part;
    if (!isWholeStop(part))
        readInto(part, stops, order);
}

// The items of a layout in reading order: a form's rows top to bottom (label, then
// field), a grid's rows top to bottom and each left to right, a row or column of
// boxes as it runs.
void readLayout(QLayout *layout, const QSet<QWidget *> &stops, QList<QWidget *> &order)
{
    struct Placed {
        int row, column;
        QLayoutItem *item;
    };
    std::vector<Placed> items;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        int row = i, column = 0;
        if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
            int rowSpan, columnSpan;
            grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        } else if (auto *form = qobject_cast<QFormLayout *>(layout)) {
            QFormLayout::ItemRole role;
            form->getItemPosition(i, &row, &role);
            column = int(role);
        } else if (auto *box = qobject_cast<QBoxLayout *>(layout);
                   box && (box->direction() == QBoxLayout::RightToLeft ||
                           box->direction() == QBoxLayout::BottomToTop)) {
            row = -i;
        }
        items.push_back({row, column, item});
    }
    std::stable_sort(items.begin(), items.end(), [](const Placed &a, const Placed &b) {
        return a.row < b.row || (a.row == b.row && a.column < b.column);
    });
    for (const Placed &p : items) {
        if (QWidget *w = p.item->widget())
            readPart(w, stops, order);
        else if (QLayout *inner = p.item->layout())
            readLayout(inner, stops, order);
    }
}

// Reading order, the rule the tab order follows. A window is read group by group: a
// group is a widget holding inputs (group box, panel, splitter pane, tab page) or a
// block its layout makes (a form's column of fields, a row of buttons), and the inputs
// of a group are read together, where the group stands. The parts of a group are read
// as its layout places them: rows top to bottom, each row left to right, and the
// columns of a row of groups left to right. Parts that no layout places (the panes of
// a splitter, a tab widget's bar and page) are read in rows by their position: top to
// bottom, each row left to right, a part joining the row of the part above it when it
// starts above that part's middle.
void readInto(QWidget *container, const QSet<QWidget *> &stops, QList<QWidget *> &order)
{
    if (QLayout *layout = container->layout())
        readLayout(layout, stops, order);
    QList<QWidget *> parts;
    for (QWidget *child : container->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!order.contains(child) && holdsStop(child, stops))
            parts << child;
    std::sort(parts.begin(), parts.end(), [](QWidget *a, QWidget *b) {
        return a->geometry().top() < b->geometry().top() ||
               (a->geometry().top() == b->geometry().top() &&
                a->geometry().left() < b->geometry().left());
    });
    while (!parts.isEmpty()) {
        QList<QWidget *> row{parts.takeFirst()};
        const int middle = row.first()->geometry().center().y();
        while (!parts.isEmpty() && parts.first()->geometry().top() < middle)
            row << parts.takeFirst();
        std::stable_sort(row.begin(), row.end(), [](QWidget *a, QWidget *b) {
            return a->geometry().left() < b->geometry().left();
        });
        for (QWidget *part : std::as_const(row))
            readPart(part, stops, order);
    }
}

QList<QWidget *> readingOrder(QWidget *window)
{
    const QList<QWidget *> stops = tabStops(window);
    QList<QWidget *> order;
    readInto(window, QSet<QWidget *>(stops.begin(), stops.end()), order);
    return order;
}

// The stop a focused widget belongs to (a combo box for its edit, say).
QWidget *stopOf(QWidget *focused, QWidget *window)
{
    QWidget *stop = focused;
    for (QWidget *p = focused; p && p != window; p = p->parentWidget())
        if (isWholeStop(p))
            stop = p;
    return stop;
}

QString names(const QList<QWidget *> &widgets)
{
    QStringList list;
    for (QWidget *w : widgets)
        list << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                           : w->objectName());
    return list.join(QStringLiteral(", "));
}

// A field the user types into (or picks from by typing): not a button, check box or list.
bool typedInto(QWidget *w)
{
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        return !edit->isReadOnly();
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(w))
        return !spin->isReadOnly();
    if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
        return !memo->isReadOnly();
    if (auto *text = qobject_cast<QTextEdit *>(w))
        return !text->isReadOnly();
    // A read-only lookup combo only shows its value.
    if (auto *lookup = qobject_cast<kit::TDBLookupCombo *>(w))
        return !lookup->isReadOnly();
    if (qobject_cast<QComboBox *>(w))
        return true;
    // A grid is typed into, or ticked.
    if (auto *view = qobject_cast<QAbstractItemView *>(w))
        return view->editTriggers() != QAbstractItemView::NoEditTriggers ||
               (view->model() && view->model()->rowCount() > 0 &&
                view->model()->flags(view->model()->index(0, 0)) & Qt::ItemIsUserCheckable);
    return false;
}

// Presses Tab from the focused field until the focus comes back to where it started,
// and returns the stops of the window in the order Tab reached them. A grid keeps Tab
// for its cells until its last cell; a widget that keeps the focus for more Tabs than
// it has cells holds Tab, which fails the walk.
QList<QWidget *> walkWithTab(QWidget *window, QString &trouble)
{
    QList<QWidget *> visited;
    QWidget *start = QApplication::focusWidget();
    if (!start || !window->isAncestorOf(start)) {
        trouble = QStringLiteral("no field of the window has the focus");
        return visited;
    }
    visited << stopOf(start, window);
    QWidget *last = visited.first();
    int held = 0;
    for (int press = 0; press < 600; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focused = QApplication::focusWidget();
        if (!focused) {
            trouble = QStringLiteral("Tab left no widget focused");
            return visited;
        }
        if (!window->isAncestorOf(focused)) {
            last = nullptr; // through the rest of the main window and back
            continue;
        }
        QWidget *stop = stopOf(focused, window);
        if (stop == last) {
            // A date steps through its day, month and year before Tab leaves it.
            int cells = 1;
            if (auto *view = qobject_cast<QAbstractItemView *>(stop); view && view->model())
                cells = view->model()->rowCount() * view->model()->columnCount() + 1;
            else if (auto *date = qobject_cast<QDateTimeEdit *>(stop))
                cells = date->sectionCount();
            if (++held > cells) {
                trouble = QStringLiteral("%1 holds Tab").arg(stop->objectName());
                return visited;
            }
            continue;
        }
        held = 0;
        last = stop;
        if (stop == visited.first())
            return visited;
        if (visited.contains(stop)) {
            trouble = QStringLiteral("Tab goes round without reaching %1 again")
                          .arg(visited.first()->objectName());
            return visited;
        }
        visited << stop;
    }
    trouble = QStringLiteral("Tab never came back to the first field");
    return visited;
}

// The key of a mnemonic in a text ("&Save" is Alt+S); empty when it has none.
QString mnemonic(const QString &text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i] == u'&') {
            if (text[i + 1] == u'&') {
                ++i;
                continue;
            }
            return QStringLiteral("Alt+") + text[i + 1].toUpper();
        }
    return {};
}

// A radio button among others that exclude each other is reached by the group's key
// (the group box's or another button's) and the arrow keys.
bool reachedWithItsGroup(QAbstractButton *button)
{
    auto *radio = qobject_cast<QRadioButton *>(button);
    if (!radio || !radio->autoExclusive())
        return false;
    if (auto *box = qobject_cast<QGroupBox *>(radio->parentWidget());
        box && !mnemonic(box->title()).isEmpty())
        return true;
    const QList<QRadioButton *> group =
        radio->parentWidget()->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly);
    return std::any_of(group.begin(), group.end(), [](QRadioButton *r) {
        return r->isVisible() && !mnemonic(r->text()).isEmpty();
    });
}

// The keys of one window: each key with what it belongs to, the problems found on
// the way (a command without a key, a mnemonic that leads nowhere).
struct WindowKeys {
    std::multimap<QString, QString> keys;
    QStringList problems;

    void add(const QString &key, const QString &owner)
    {
        if (!key.isEmpty())
            keys.emplace(key, owner);
    }
    QStringList clashes() const
    {
        QStringList found;
        for (auto it = keys.begin(); it != keys.end();) {
            const auto range = keys.equal_range(it->first);
            if (std::distance(range.first, range.second) > 1) {
                QStringList owners;
                for (auto o = range.first; o != range.second; ++o)
                    owners << o->second;
                found << it->first + QStringLiteral(": ") + owners.join(QStringLiteral(", "));
            }
            it = range.second;
        }
        return found;
    }
};

QString nameOf(const QObject *o)
{
    return o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className())
                                     : o->objectName();
}

// The items of a menu: their Alt letters may not clash within the menu, every command
// in it has one, and their shortcuts count for the window.
void readMenu(QMenu *menu, WindowKeys &window, QStringList &problems)
{
    WindowKeys inMenu;
    for (QAction *a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        const QString key = mnemonic(a->text());
        if (key.isEmpty())
            problems << QStringLiteral("menu %1: \"%2\" has no Alt letter")
                            .arg(QString(menu->title()).remove(u'&'), a->text());
        inMenu.add(key, nameOf(a));
        if (a->menu())
            readMenu(a->menu(), window, problems);
    }
    for (const QString &clash : inMenu.clashes())
        problems << QStringLiteral("menu %1 %2").arg(QString(menu->title()).remove(u'&'), clash);
    Q_UNUSED(window);
}

void readActionShortcuts(QWidget *holder, WindowKeys &keys)
{
    for (QAction *a : holder->actions())
        if (a->isVisible())
            for (const QKeySequence &s : a->shortcuts())
                keys.add(s.toString(QKeySequence::PortableText), nameOf(a));
}

// Everything that answers a key in the window: Alt letters of buttons, check boxes,
// group boxes, tab titles and of labels with a field to go to; QShortcuts; action
// shortcuts (the window's, its widgets' and its menus'); the menu bar's titles.
WindowKeys readKeys(QWidget *window)
{
    WindowKeys keys;
    const QList<QWidget *> all = window->findChildren<QWidget *>();
    QList<QWidget *> scope = all;
    scope.prepend(window);
    for (QWidget *w : std::as_const(scope)) {
        if (w != window && !w->isVisible())
            continue;
        readActionShortcuts(w, keys);
        if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            // A tool button carries its action's shortcut; Qt's own buttons (a tool box's
            // page titles) are reached by Tab and arrows.
            // The calculator's keys are typed; its buttons are for the mouse.
            if (qobject_cast<QToolButton *>(w) || w->objectName().startsWith(u"qt_") ||
                qobject_cast<kit::TCalculator *>(w->parentWidget()))
                continue;
            const QString key = mnemonic(button->text());
            keys.add(key, nameOf(w));
            if (key.isEmpty() && button->shortcut().isEmpty() && w->isEnabled() &&
                !reachedWithItsGroup(button))
                keys.problems
                    << QStringLiteral("%1 (\"%2\") has no key").arg(nameOf(w), button->text());
            if (!button->shortcut().isEmpty() && key.isEmpty())
                keys.add(button->shortcut().toString(QKeySequence::PortableText), nameOf(w));
        } else if (auto *label = qobject_cast<QLabel *>(w)) {
            // Without a field to go to, a label shows its "&" as it is.
            if (label->buddy())
                keys.add(mnemonic(label->text()), nameOf(w));
        } else if (auto *box = qobject_cast<QGroupBox *>(w)) {
            keys.add(mnemonic(box->title()), nameOf(w));
        } else if (auto *bar = qobject_cast<QTabBar *>(w)) {
            for (int i = 0; i < bar->count(); ++i)
                keys.add(mnemonic(bar->tabText(i)), nameOf(w) + u'[' + QString::number(i) + u']');
        } else if (auto *menuBar = qobject_cast<QMenuBar *>(w)) {
            for (QAction *a : menuBar->actions()) {
                if (!a->isVisible())
                    continue;
                const QString key = mnemonic(a->text());
                if (key.isEmpty())
                    keys.problems << QStringLiteral("menu \"%1\" has no Alt letter").arg(a->text());
                keys.add(key, QStringLiteral("menu ") + QString(a->text()).remove(u'&'));
                if (a->menu()) {
                    readMenu(a->menu(), keys, keys.problems);
                    readActionShortcuts(a->menu(), keys);
                }
            }
        }
    }
    for (QShortcut *s : window->findChildren<QShortcut *>())
        if (s->isEnabled())
            keys.add(s->key().toString(QKeySequence::PortableText), nameOf(s));
    // An action shared by a menu and its window is one command, not a clash.
    for (auto it = keys.keys.begin(); it != keys.keys.end();) {
        auto next = std::next(it);
        while (next != keys.keys.end() && next->first == it->first && next->second == it->second)
            next = keys.keys.erase(next);
        it = next;
    }
    return keys;
}

// The main window as a user has it on a 1366 x 768 display.
void showMain(TFmMain &main)
{
    main.resize(1366, 740);
    main.show();
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
}

// A dialog as the application shows it, active, for the keys to reach it.
void showDialog(QDialog &dialog)
{
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
}

using DialogFactory = std::function<QDialog *(QWidget *parent)>;

ExportSelection &emptySelection()
{
    static ExportSelection selection;
    return selection;
}

// The dialogs of the application, each made as its caller makes it.
const std::vector<std::pair<const char *, DialogFactory>> &dialogs()
{
    static const std::vector<std::pair<const char *, DialogFactory>> list = {
        {"database setup", [](QWidget *p) -> QDialog * { return new TFmDBSetup(p); }},
        {"database setup client/server",
         [](QWidget *p) -> QDialog * { return new TFmDbSetupClientServer(p); }},
        {"logon", [](QWidget *p) -> QDialog * { return new TFmLogon(p); }},
        {"first logon", [](QWidget *p) -> QDialog * { return new TFmLogonFirstTime(p); }},
        {"unexpected error", [](QWidget *p) -> QDialog * { return new TFmError(p); }},
        {"close order",
         [](QWidget *p) -> QDialog * {
             auto *d = new TFmInvClose(QStringLiteral("#,##0.00"), p);
             d->SetOrderValue(10);
             d->SetInvoiceValue(8);
             return d;
         }},
        {"calculator", [](QWidget *p) -> QDialog * { return new TFmCalculator(p); }},
        {"select invoices for export",
         [](QWidget *p) -> QDialog * {
             return new TFmExpInvSelect(emptySelection(), QStringLiteral("PXP10001"),
                                        QStringLiteral("#,##0.00"), p);
         }},
    };
    return list;
}

// The screens the main window opens: those of the command table, and the sites.
QStringList screenCommands()
{
    QStringList names;
    for (const Command &c : Commands())
        names << c.name;
    names << QStringLiteral("obSites");
    return names;
}

void openScreen(TFmMain &main, const QString &command)
{
    if (command == QLatin1String("obSites"))
        main.obSitesExecute();
    else
        main.OpenScreen(command);
    QApplication::processEvents();
}

} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT

private slots:
    void tabWalksEachWindowInReadingOrder_data();
    void tabWalksEachWindowInReadingOrder();
    void keysOfEachWindowDoNotClash_data();
    void keysOfEachWindowDoNotClash();
    void dialogsAnswerTheirKeys_data();
    void dialogsAnswerTheirKeys();
    void addKeyWorksFromTheFirstField_data();
    void addKeyWorksFromTheFirstField();
};

void TestKeyboard::tabWalksEachWindowInReadingOrder_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("dialog");
    for (const QString &name : screenCommands())
        QTest::newRow(qPrintable(name)) << name << -1;
    for (int i = 0; i < int(dialogs().size()); ++i)
        QTest::newRow(dialogs()[size_t(i)].first) << QString() << i;
}

void TestKeyboard::tabWalksEachWindowInReadingOrder()
{
    QFETCH(QString, command);
    QFETCH(int, dialog);
    DmFixture f;
    ScriptedSeam seam;
    TFmMain main;
    showMain(main);
    QWidget *window = nullptr;
    std::unique_ptr<QDialog> shown;
    if (dialog < 0) {
        openScreen(main, command);
        QVERIFY(main.CurrentScreen());
        window = main.CurrentScreen();
    } else {
        shown.reset(dialogs()[size_t(dialog)].second(&main));
        showDialog(*shown);
        window = shown.get();
    }
    QApplication::processEvents();

    const QList<QWidget *> order = readingOrder(window);
    QVERIFY2(!order.isEmpty(), "the window has no input");
    // The focus starts where the user starts typing.
    const auto firstTyped = std::find_if(order.begin(), order.end(), typedInto);
    // With nothing to type into, on the button Enter presses.
    const auto defaultButton = std::find_if(order.begin(), order.end(), [](QWidget *w) {
        auto *button = qobject_cast<QPushButton *>(w);
        return button && button->isDefault();
    });
    QWidget *expectedStart = firstTyped != order.end()      ? *firstTyped
                             : defaultButton != order.end() ? *defaultButton
                                                            : order.first();
    QStringList found;
    QWidget *focused = QApplication::focusWidget();
    if (!focused || stopOf(focused, window) != expectedStart) {
        found << QStringLiteral("the focus starts on %1, not on %2")
                     .arg(focused ? nameOf(stopOf(focused, window)) : QStringLiteral("nothing"),
                          nameOf(expectedStart));
        // The walk still shows what Tab does from there.
        expectedStart->setFocus(Qt::OtherFocusReason);
    }

    QString trouble;
    const QList<QWidget *> walked = walkWithTab(window, trouble);
    if (!trouble.isEmpty())
        found << trouble + QStringLiteral("; Tab reached: ") + names(walked);
    // The walk starts at the first typed field; reading order is the same circle.
    QList<QWidget *> expected = order;
    std::rotate(expected.begin(), expected.begin() + expected.indexOf(expectedStart),
                expected.end());
    if (trouble.isEmpty() && walked != expected)
        found << QStringLiteral("Tab:     %1").arg(names(walked))
              << QStringLiteral("reading: %1").arg(names(expected));
    // Each on a line of its own: a long list would be cut short in the failure text.
    for (const QString &line : std::as_const(found))
        qInfo().noquote() << line;
    QVERIFY2(found.isEmpty(), "the focus does not follow reading order");
}

void TestKeyboard::keysOfEachWindowDoNotClash_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("dialog");
    QTest::newRow("main window") << QString() << -1;
    for (const QString &name : screenCommands())
        QTest::newRow(qPrintable(name)) << name << -1;
    for (int i = 0; i < int(dialogs().size()); ++i)
        QTest::newRow(dialogs()[size_t(i)].first) << QString() << i;
}

void TestKeyboard::keysOfEachWindowDoNotClash()
{
    QFETCH(QString, command);
    QFETCH(int, dialog);
    DmFixture f;
    ScriptedSeam seam;
    TFmMain main;
    showMain(main);
    QWidget *window = &main;
    std::unique_ptr<QDialog> shown;
    if (dialog >= 0) {
        shown.reset(dialogs()[size_t(dialog)].second(&main));
        showDialog(*shown);
        window = shown.get();
    } else if (!command.isEmpty()) {
        openScreen(main, command);
        QVERIFY(main.CurrentScreen());
    }
    // A screen is part of the main window: its keys count with the window's menus.
    const WindowKeys keys = readKeys(window);
    QStringList found = keys.problems;
    found << keys.clashes();
    // Each on a line of its own: a long list would be cut short in the failure text.
    for (const QString &line : std::as_const(found))
        qInfo().noquote() << line;
    QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("%1 key problems").arg(found.size())));
}

// Enter presses a dialog's default button, Escape cancels it, and a button's Alt letter
// presses it, from wherever the focus starts.
void TestKeyboard::dialogsAnswerTheirKeys_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<int>("result");
    const int ok = QDialog::Accepted, cancel = QDialog::Rejected;
    QTest::newRow("close order, Enter") << "close order" << QKeySequence(Qt::Key_Return) << ok;
    QTest::newRow("close order, Escape") << "close order" << QKeySequence(Qt::Key_Escape) << cancel;
    QTest::newRow("calculator, Escape") << "calculator" << QKeySequence(Qt::Key_Escape) << cancel;
    QTest::newRow("calculator, Alt+O") << "calculator" << QKeySequence(Qt::ALT | Qt::Key_O) << ok;
    QTest::newRow("unexpected error, Enter")
        << "unexpected error" << QKeySequence(Qt::Key_Return) << ok;
    QTest::newRow("database setup, Escape")
        << "database setup" << QKeySequence(Qt::Key_Escape) << cancel;
    QTest::newRow("select invoices, Enter")
        << "select invoices for export" << QKeySequence(Qt::Key_Return) << ok;
    QTest::newRow("select invoices, Alt+C")
        << "select invoices for export" << QKeySequence(Qt::ALT | Qt::Key_C) << ok;
    QTest::newRow("select invoices, Escape")
        << "select invoices for export" << QKeySequence(Qt::Key_Escape) << cancel;
}

void TestKeyboard::dialogsAnswerTheirKeys()
{
    QFETCH(QString, dialog);
    QFETCH(QKeySequence, keys);
    QFETCH(int, result);
    DmFixture f;
    ScriptedSeam seam;
    const auto found = std::find_if(dialogs().begin(), dialogs().end(), [&](const auto &d) {
        return dialog == QLatin1String(d.first);
    });
    QVERIFY(found != dialogs().end());
    std::unique_ptr<QDialog> shown(found->second(nullptr));
    showDialog(*shown);
    QVERIFY(QApplication::focusWidget());
    QTest::keySequence(QApplication::focusWidget(), keys);
    QTRY_VERIFY(!shown->isVisible());
    QCOMPARE(shown->result(), result);
}

void TestKeyboard::addKeyWorksFromTheFirstField_data()
{
    QTest::addColumn<QString>("command");
    for (const char *name : {"obVendors", "obJobCodes", "obAccountCodes", "obVatRate", "obUsers",
                             "obRoles", "obSites"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// A text field claims Ctrl+Insert as a copy key unless the screen keeps it for Add; a
// screen opens with the focus in its first field.
void TestKeyboard::addKeyWorksFromTheFirstField()
{
    QFETCH(QString, command);
    DmFixture f;
    ScriptedSeam seam;
    TFmMain main;
    showMain(main);
    openScreen(main, command);
    TFmBaseChild *screen = main.CurrentScreen();
    QVERIFY(screen);
    // The user clicks into the first text field and asks for a new record.
    QLineEdit *field = nullptr;
    for (QLineEdit *edit : screen->findChildren<QLineEdit *>())
        if (edit->isVisible() && !qobject_cast<QComboBox *>(edit->parentWidget()) &&
            !qobject_cast<QAbstractSpinBox *>(edit->parentWidget()) &&
            (!field || edit->mapTo(screen, QPoint()).y() < field->mapTo(screen, QPoint()).y()))
            field = edit;
    QVERIFY(field);
    QTest::mouseClick(field, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), field);
    QVERIFY(screen->baAdd->isEnabled());
    QSignalSpy added(screen->baAdd, &QAction::triggered);
    QTest::keyClick(field, Qt::Key_Insert, Qt::ControlModifier);
    QCOMPARE(added.count(), 1);
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
