#pragma once

#include "data/dBase.h"
#include "kit/DataSource.h"

#include <QWidget>
#include <memory>

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;

// What a working screen says of itself: its form name, the heading of its title band
// (also its window title; none: the screen sets it), the title of its menu (none: the
// frame's "Object" stays) and its help topic (0: none). The command table takes a
// screen's form name and help topic from here, so that the two cannot differ.
struct TScreenPreamble {
    const char *formName;
    const char *heading;
    const char *menu;
    int helpContext;
};

// The frame of every working screen: a title band, a toolbar and a menu with
// the record commands Add, Remove, Save and Cancel, the pending-changes state
// that drives Save and Cancel and guards closing, the per-screen rights, and
// ownership of the screen's data module (and with it its transaction).
class TFmBaseChild : public QWidget {
    Q_OBJECT

public:
    // A screen makes its data module first and hands it over here.
    TFmBaseChild(QWidget *owner, std::unique_ptr<TDmBase> dataModule,
                 const TScreenPreamble &preamble);
    TFmBaseChild(QWidget *owner, std::unique_ptr<TDmBase> dataModule, const QString &formName);
    ~TFmBaseChild() override;

    const QString &FormName() const { return FFormName; }
    int HelpContext() const { return FHelpContext; }

    // Parts the screens refer to.
    QWidget *Panel1;
    QLabel *Label1;
    QGroupBox *GroupBox1;
    QToolBar *TB97;
    QToolButton *bAdd;
    QToolButton *bRemove;
    QToolButton *bSave;
    QToolButton *bCancel;
    QToolButton *bHelp;
    QAction *baAdd;
    QAction *baDelete;
    QAction *baSave;
    QAction *baCancel;
    QMenu *MainMenu1;
    kit::TDataSource *lds;

    bool FCloseAccepted = false;
    bool FModified = false;
    QString FPermissionName;

    TDmBase *DataModule() const { return FDataModule.get(); }
    kit::TDataSource *GetDataSource() const { return lds; }
    // Further toolbars a screen shows in the main window's dock.
    const QList<QToolBar *> &Toolbars() const { return FToolbars; }
    void DockToolbar(QToolBar *toolbar);

    void SetEditState(bool value);
    // Reads the logged-on user's rights on the command and applies them: the record
    // commands, and whether the fields may be written. Everything is locked first, so
    // a failure to read the rights leaves the screen without them.
    void ApplyPermissions(const QString &name);
    // The rights applied last: modify, and add (which counts only with modify).
    bool CanModify() const { return FCanModify; }
    bool CanAdd() const { return FCanModify && FCanInsert; }

    // The close question; true when the screen may close.
    virtual bool FormCloseQuery();
    // The close question's words, asked before unsaved edits are thrown away; true
    // for OK (discard them).
    bool ConfirmDiscard();
    // Frees the data module (discarding unsaved work); the screen is then destroyed.
    virtual void FormClose();
    // Puts the focus where the user starts on the screen: the first field of its tab
    // order that takes typing (a button or a list only when it has none).
    virtual void FocusFirstField();
    // Checks before a save; the default accepts.
    virtual bool ValidateData() { return true; }
    // The Save command: the screen's save, and the words for a record another
    // workstation changed or deleted meanwhile.
    void SaveCommand();
    // The one way a screen saves: its own save step, and only when that went through
    // is the screen clean again. A save the step refuses or that fails leaves the
    // edits pending: Save and Cancel stay offered and closing still asks about them.
    void bSaveClick();
    // What the screen last said in the main window's status bar; empty for nothing.
    const QString &StatusText() const { return FStatusText; }

signals:
    void statusTextChanged(const QString &text);

public slots:
    virtual void bAddClick();
    virtual void bRemoveClick();
    virtual void bCancelClick();
    virtual void bHelpClick();
    void ldsStateChange(kit::TDataSource *sender);

protected:
    void setHelpContext(int context) { FHelpContext = context; }
    // For screens without records of their own to add or remove: hides Add and Remove
    // (and the separator after them), and with saveAndCancel also Save and Cancel. They
    // stay hidden when the rights applied later switch them on.
    void HideRecordCommands(bool saveAndCancel = false);
    // The rights have just been applied: a screen locks here what its record commands
    // and data-aware fields do not cover (plain fields, grids, buttons that write).
    virtual void RightsApplied() {}
    // The screen's save step: writes its pending work and commits it. False when
    // it saved nothing (a check refused it, the user stopped it, another workstation
    // was in the way), having told the user why; an exception for a failure it does
    // not say itself. Either way the screen stays as it was: pending.
    virtual bool SaveChanges() { return true; }
    // After a save that went through, the screen is clean again: it shows here what
    // is stored now, or starts the next entry.
    virtual void AfterSave() {}
    // Runs a validation: the first failing check's message in an error box, false.
    bool RunChecks(const std::function<void()> &checks);
    // The user chose to see the stored record instead of the edits that clashed
    // with another workstation's; the default is the screen's Cancel.
    virtual void ReloadAfterConflict() { bCancelClick(); }
    // Says something in the main window's status bar, where it stays until the screen
    // says something else.
    void ShowStatusText(const QString &text);
    std::unique_ptr<TDmBase> FDataModule;

private:
    void ShowRights();

    QString FFormName;
    // As designed until the rights are applied, which the main window does before it
    // shows the screen.
    bool FCanModify = true;
    bool FCanInsert = true;
    bool FCanDelete = true;
    int FHelpContext = 0;
    QList<QToolBar *> FToolbars;
    QString FStatusText;
};
