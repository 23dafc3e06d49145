#include "fBaseChild.h"

#include "Validation.h"
#include "base/Seam.h"
#include "data/cData.h"
#include "data/data.h"
#include "kit/FieldLook.h"
#include "kit/Help.h"
#include "kit/Images.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *addButton(QToolBar *bar, QAction *action, const QString &name, int tag)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(name);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setProperty("tag", tag);
    action->setIcon(Images::GetBitmap(tag));
    // Inside a toolbar a button is shown and hidden through its toolbar action.
    button->setProperty("toolbarAction", QVariant::fromValue<QObject *>(bar->addWidget(button)));
    return button;
}

void showButton(QToolButton *button, bool visible)
{
    // A change of the toolbar's action enables its button again: Save and Cancel keep
    // the state the pending changes gave them.
    const bool enabled = button->isEnabled();
    if (auto *action =
            qobject_cast<QAction *>(button->property("toolbarAction").value<QObject *>()))
        action->setVisible(visible);
    button->setEnabled(enabled);
}

// A widget the user types into (or picks from by typing), as opposed to a button, a
// check box or a list that only shows entries.
bool takesTyping(QWidget *w)
{
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        return !edit->isReadOnly();
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(w))
        return !spin->isReadOnly();
    if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
        return !memo->isReadOnly();
    if (auto *text = qobject_cast<QTextEdit *>(w))
        return !text->isReadOnly();
    // A lookup combo may only show its value.
    if (qobject_cast<QComboBox *>(w))
        return !kit::isReadOnlyField(w);
    if (auto *view = qobject_cast<QAbstractItemView *>(w))
        return view->editTriggers() != QAbstractItemView::NoEditTriggers;
    return false;
}

// Ctrl+Insert is the screen's Add command, but a text field claims it as its old copy key
// (Ctrl+C still copies), and a screen opens with the focus in a text field: so the key
// would never add a record from the keyboard. While the screen's Add command is on, the
// key goes to it from any field of the screen.
class AddKeyFromFields : public QObject {
public:
    AddKeyFromFields(QWidget *screen, QAction *add) : QObject(screen), FScreen(screen), FAdd(add)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType())
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->keyCombination() != FAdd->shortcut()[0] || !FAdd->isEnabled() ||
            !FAdd->isVisible() || !FScreen->isAncestorOf(static_cast<QWidget *>(watched)))
            return false;
        // Left unclaimed, the key triggers the command.
        event->ignore();
        return true;
    }

private:
    QWidget *FScreen;
    QAction *FAdd;
};

// Inside a widget that takes the focus as a whole (a combo box's edit, a grid's editor).
bool partOfAnother(QWidget *w, QWidget *screen)
{
    for (QWidget *p = w->parentWidget(); p && p != screen; p = p->parentWidget())
        if (qobject_cast<QComboBox *>(p) || qobject_cast<QAbstractSpinBox *>(p) ||
            qobject_cast<QAbstractItemView *>(p))
            return true;
    return false;
}

} // namespace

TFmBaseChild::TFmBaseChild(QWidget *owner, std::unique_ptr<TDmBase> dataModule,
                           const TScreenPreamble &preamble)
    : TFmBaseChild(owner, std::move(dataModule), QString::fromUtf8(preamble.formName))
{
    if (preamble.heading) {
        Label1->setText(tr(preamble.heading));
        setWindowTitle(Label1->text());
    }
    if (preamble.menu)
        MainMenu1->setTitle(tr(preamble.menu));
    FHelpContext = preamble.helpContext;
}

TFmBaseChild::TFmBaseChild(QWidget *owner, std::unique_ptr<TDmBase> dataModule,
                           const QString &formName)
    : QWidget(owner), FDataModule(std::move(dataModule)), FFormName(formName)
{
    setObjectName(formName);
    // Read-only and required fields look alike on every screen (a screen made without
    // the application, in a test, too).
    kit::installFieldLook();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAutoFillBackground(true);
    QPalette band = Panel1->palette();
    band.setColor(QPalette::Window, QColor(0x2f, 0x4f, 0x6f));
    band.setColor(QPalette::WindowText, Qt::white);
    Panel1->setPalette(band);
    auto *bandLayout = new QHBoxLayout(Panel1);
    Label1 = new QLabel(Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont title = Label1->font();
    title.setPointSize(title.pointSize() + 4);
    title.setBold(true);
    Label1->setFont(title);
    bandLayout->addWidget(Label1);
    layout->addWidget(Panel1);

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    layout->addWidget(GroupBox1, 1);

    lds = new kit::TDataSource(this);
    lds->setObjectName(QStringLiteral("lds"));
    connect(lds, &kit::TDataSource::stateChanged, this, &TFmBaseChild::ldsStateChange);

    baAdd = new QAction(tr("&Add New Reocrd"), this);
    baAdd->setObjectName(QStringLiteral("baAdd"));
    baAdd->setToolTip(tr("Add Record"));
    baAdd->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
    baDelete = new QAction(tr("&Delete Record"), this);
    baDelete->setObjectName(QStringLiteral("baDelete"));
    baDelete->setToolTip(tr("Delete Record"));
    baDelete->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    baSave = new QAction(tr("&Save Changes"), this);
    baSave->setObjectName(QStringLiteral("baSave"));
    baSave->setToolTip(tr("Save Changes"));
    baSave->setShortcut(QKeySequence(Qt::Key_F9));
    baCancel = new QAction(tr("&Cancel Changes"), this);
    baCancel->setObjectName(QStringLiteral("baCancel"));
    baCancel->setToolTip(tr("Cancel Changes"));
    baCancel->setShortcut(QKeySequence(Qt::Key_F12));
    for (QAction *a : {baAdd, baDelete, baSave, baCancel}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    connect(baAdd, &QAction::triggered, this, [this] { bAddClick(); });
    new AddKeyFromFields(this, baAdd);
    connect(baDelete, &QAction::triggered, this, [this] { bRemoveClick(); });
    connect(baSave, &QAction::triggered, this, [this] { SaveCommand(); });
    connect(baCancel, &QAction::triggered, this, [this] { bCancelClick(); });

    // The toolbar lives in the main window's dock while the screen is shown.
    TB97 = new QToolBar(tr("Record"));
    TB97->setObjectName(QStringLiteral("TB97"));
    TB97->setIconSize(QSize(24, 24));
    bAdd = addButton(TB97, baAdd, QStringLiteral("bAdd"), 9);
    bRemove = addButton(TB97, baDelete, QStringLiteral("bRemove"), 8);
    TB97->addSeparator();
    // Save and Cancel buttons are switched on their own (the actions stay usable).
    auto *saveButton = new QAction(baSave->icon(), baSave->text(), this);
    auto *cancelButton = new QAction(baCancel->icon(), baCancel->text(), this);
    saveButton->setToolTip(baSave->toolTip());
    cancelButton->setToolTip(baCancel->toolTip());
    connect(saveButton, &QAction::triggered, baSave, &QAction::trigger);
    connect(cancelButton, &QAction::triggered, baCancel, &QAction::trigger);
    bSave = addButton(TB97, saveButton, QStringLiteral("bSave"), 1);
    bCancel = addButton(TB97, cancelButton, QStringLiteral("bCancel"), 2);
    baSave->setIcon(saveButton->icon());
    baCancel->setIcon(cancelButton->icon());
    TB97->addSeparator();
    auto *help = new QAction(tr("Help"), this);
    help->setObjectName(QStringLiteral("baHelp"));
    // F1 is the main window's contents page; this is the screen's own topic.
    help->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1));
    help->setShortcutContext(Qt::WindowShortcut);
    help->setToolTip(tr("Help on this screen (Shift+F1)"));
    addAction(help);
    connect(help, &QAction::triggered, this, [this] { bHelpClick(); });
    bHelp = addButton(TB97, help, QStringLiteral("bHelp"), 13);
    FToolbars << TB97;

    MainMenu1 = new QMenu(tr("&Object"), this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    MainMenu1->addAction(baAdd);
    MainMenu1->addAction(baDelete);
    MainMenu1->addSeparator();
    MainMenu1->addAction(baSave);
    MainMenu1->addAction(baCancel);

    bSave->setEnabled(false);
    bCancel->setEnabled(false);
}

TFmBaseChild::~TFmBaseChild()
{
    // The data sets go first: closing them must not reach buttons already gone.
    lds->SetDataSet(nullptr);
    disconnect(lds, nullptr, this, nullptr);
    FDataModule.reset();
    for (QToolBar *bar : std::as_const(FToolbars))
        delete bar;
}

void TFmBaseChild::DockToolbar(QToolBar *toolbar)
{
    toolbar->setParent(nullptr);
    FToolbars << toolbar;
}

void TFmBaseChild::SetEditState(bool value)
{
    bSave->setEnabled(value);
    bCancel->setEnabled(value);
    FCloseAccepted = value;
    FModified = value;
}

void TFmBaseChild::ldsStateChange(kit::TDataSource *sender)
{
    const TData::State state = sender ? sender->State() : TData::State::Inactive;
    const bool editing = state == TData::State::Edit || state == TData::State::Insert;
    if (!FModified)
        FModified = editing;
    SetEditState(editing || FModified);
}

void TFmBaseChild::bAddClick()
{
    FModified = true;
    SetEditState(true);
}

void TFmBaseChild::bRemoveClick()
{
    FModified = true;
    SetEditState(true);
}

void TFmBaseChild::bSaveClick()
{
    if (!SaveChanges())
        return;
    // The save itself may have gone through edit states; what it left is stored.
    FModified = false;
    SetEditState(false);
    AfterSave();
}

void TFmBaseChild::SaveCommand()
{
    try {
        bSaveClick();
    } catch (const ERecordConflict &e) {
        // Nothing was written: the edits stay on screen, pending, until the user
        // reloads the record or cancels them.
        if (kit::confirmYesNo(e.message() +
                              tr("\n\nReload it from the database? Your changes will be lost. "
                                 "Choose No to keep them on screen.")))
            ReloadAfterConflict();
    }
}

void TFmBaseChild::bCancelClick()
{
    FModified = false;
    SetEditState(false);
}

void TFmBaseChild::HideRecordCommands(bool saveAndCancel)
{
    QList<QToolButton *> buttons{bAdd, bRemove};
    QList<QAction *> hidden{baAdd, baDelete};
    if (saveAndCancel) {
        buttons << bSave << bCancel;
        hidden << baSave << baCancel;
    }
    const QList<QAction *> bar = TB97->actions();
    for (QToolButton *button : std::as_const(buttons)) {
        auto *action =
            qobject_cast<QAction *>(button->property("toolbarAction").value<QObject *>());
        if (!action)
            continue;
        hidden << action;
        const qsizetype at = bar.indexOf(action);
        if (at >= 0 && at + 1 < bar.size() && bar[at + 1]->isSeparator() &&
            (button == bRemove || button == bCancel))
            hidden << bar[at + 1];
    }
    for (QAction *action : std::as_const(hidden)) {
        action->setVisible(false);
        connect(action, &QAction::changed, this, [action] {
            if (action->isVisible())
                action->setVisible(false);
        });
    }
}

void TFmBaseChild::FocusFirstField()
{
    QWidget *first = nullptr;
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (!isAncestorOf(w) || !w->isVisible() || !w->isEnabled() ||
            !(w->focusPolicy() & Qt::TabFocus) || partOfAnother(w, this))
            continue;
        if (takesTyping(w)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
        if (!first)
            first = w;
    }
    if (first)
        first->setFocus(Qt::TabFocusReason);
}

void TFmBaseChild::bHelpClick()
{
    Help::show(FHelpContext);
}

void TFmBaseChild::ShowStatusText(const QString &text)
{
    FStatusText = text;
    emit statusTextChanged(text);
}

bool TFmBaseChild::FormCloseQuery()
{
    if (!FModified)
        return true;
    FCloseAccepted = ConfirmDiscard();
    return FCloseAccepted;
}

bool TFmBaseChild::ConfirmDiscard()
{
    return kit::Seam::instance().message(
               kit::MsgType::Confirmation,
               tr("Data was not saved. You will loose any changes.\nPress Cancel to cancel close "
                  "and save\nor OK to continue and discard changes."),
               kit::MsgButton::Ok | kit::MsgButton::Cancel) == kit::MsgButton::Ok;
}

void TFmBaseChild::FormClose()
{
    lds->SetDataSet(nullptr);
    FDataModule.reset();
    FCloseAccepted = true;
}

void TFmBaseChild::ApplyPermissions(const QString &name)
{
    FPermissionName = name;
    FCanModify = FCanInsert = FCanDelete = false;
    ShowRights();
    bool canUpdate = false, canInsert = false, canDelete = false;
    DM->CheckPermission(name, canUpdate, canInsert, canDelete);
    FCanModify = canUpdate;
    FCanInsert = canInsert;
    FCanDelete = canDelete;
    ShowRights();
}

void TFmBaseChild::ShowRights()
{
    // Applied afresh each time (another user may log on while the screen is shown), so
    // every command is set both ways. Commands a screen hid for good stay hidden.
    const bool canInsert = FCanModify && FCanInsert;
    const bool canDelete = FCanModify && FCanDelete;
    baAdd->setVisible(canInsert);
    baAdd->setEnabled(canInsert);
    showButton(bAdd, canInsert);
    baDelete->setVisible(canDelete);
    baDelete->setEnabled(canDelete);
    showButton(bRemove, canDelete);
    for (QAction *a : {baSave, baCancel})
        a->setVisible(FCanModify);
    for (QToolButton *b : {bSave, bCancel})
        showButton(b, FCanModify);
    lds->SetWritable(FCanModify, canInsert);
    RightsApplied();
}

bool TFmBaseChild::RunChecks(const std::function<void()> &checks)
{
    try {
        checks();
        return true;
    } catch (const EValidation &e) {
        kit::showError(e.message());
        return false;
    }
}
