#pragma once

#include "reference/dCodes.h"
#include "reference/dReference.h"
#include "shell/fBaseChild.h"

#include <memory>

class QCheckBox;
class QModelIndex;

namespace kit {
class TColumnListBox;
}

// The list-and-detail screens of the reference data (and of the users): a list
// of rows on the left, the fields of the row chosen there on the right, and the
// record commands working on that one row in the screen's transaction.
class TFmRefBase : public TFmBaseChild {
    Q_OBJECT

public:
    ~TFmRefBase() override;

    // Null once the screen has been closed.
    TDmReference *DmReference() const;
    kit::TColumnListBox *ListBox() const { return FListBox; }

    // Rebuilds the list from the database, selects its first entry and loads it
    // (nothing is loaded when the list is empty).
    void FillList();
    // Loads the list's selected entry, whatever the detail holds.
    void ListClick();
    // The key of the stored row the detail shows (browsed or being edited); -1
    // for none, and for a new row not yet saved.
    qint64 ShownKey() const;

public slots:
    void bAddClick() override;
    void bRemoveClick() override;
    void bCancelClick() override;

protected:
    TFmRefBase(QWidget *owner, std::unique_ptr<TDmReference> dataModule,
               const TScreenPreamble &preamble);

    // Called once the screen's form is built: the list (with its heading) and the
    // field Add puts the cursor in.
    void SetUpList(kit::TColumnListBox *listBox, const QString &header, QWidget *firstField);
    // Ties a data-aware control to a column of the screen's row.
    template <typename Control> void BindField(Control *control, const QString &field)
    {
        control->setDataSource(lds);
        control->setDataField(field);
    }
    // Binds the data source to the row and fills the list: the last step of opening.
    void OpenList(bool fill = true);

    // The data module's steps; the users screen has its own.
    virtual void LoadEntry(qint64 id);
    virtual void NewEntry();
    virtual void SaveEntry();
    virtual void CancelEntry();
    virtual void DeleteEntry();

    // Saves the row through SaveEntry; a duplicate is the user's mistake, said as such.
    bool SaveChanges() override;
    // The list shows the table as saved.
    void AfterSave() override;
    // Cancel has just undone the screen's work.
    virtual void AfterCancel() {}
    // Shows the stored row again (or none, when it is gone) in place of the edits.
    void ReloadAfterConflict() override;
    // The detail shows a row: a stored one, or a new one being added.
    bool HasRow() const;

private:
    void Detach();
    // Before another entry is loaded: a row added or edited and not yet posted
    // would be thrown away, so the close question decides. False keeps it, with
    // the list showing its entry again.
    bool MayLeaveShownRow();
    // The user kept the row: the list shows its entry again once the click or key
    // that moved it has been handled; until then the list's moves load nothing.
    bool FKeepingShownRow = false;
    // Lists the rows again without loading any: the entry of the row still shown
    // stays selected, otherwise none is.
    void RefreshList();
    void listClicked(const QModelIndex &index);
    // Loads a listed row; one another workstation deleted is said so, with the list
    // offered as stored.
    void ShowEntry(qint64 id);
    void EntryGone(qint64 id);

    kit::TColumnListBox *FListBox = nullptr;
    QWidget *FFirstField = nullptr;
    // The list shows the table's rows (the code screens leave it empty while their
    // codes are switched off).
    bool FListFilled = false;
};

// The job code and account code screens: their check box switches the use of the
// codes on and off for the whole organisation.
class TFmCodesBase : public TFmRefBase {
    Q_OBJECT

public:
    TDmCodes *DmCodes() const;

    // The user ticked or cleared the box.
    void CodesSwitchClick(bool checked);

protected:
    TFmCodesBase(QWidget *owner, std::unique_ptr<TDmCodes> dataModule,
                 const TScreenPreamble &preamble);

    // Shows the stored setting in the box, and lists the codes only while they are
    // switched on.
    void OpenCodes(QCheckBox *codesSwitch);
    void AfterCancel() override;
    // The switch is a setting of the organisation: it needs the modify right.
    void RightsApplied() override;

private:
    void ShowSetting();

    QCheckBox *FSwitch = nullptr;
};
