#include "fRefBase.h"

#include "base/Seam.h"
#include "kit/ColumnListBox.h"
#include "kit/ListFillers.h"

#include <QCheckBox>
#include <QSignalBlocker>

TFmRefBase::TFmRefBase(QWidget *owner, std::unique_ptr<TDmReference> dataModule,
                       const TScreenPreamble &preamble)
    : TFmBaseChild(owner, std::move(dataModule), preamble)
{
    lds->SetEditsNeedARow(true);
}

TFmRefBase::~TFmRefBase()
{
    Detach();
}

void TFmRefBase::Detach()
{
    // The base frees the data module after this part of the screen is gone: its
    // row, closing, must no longer reach the handlers of this class.
    lds->SetDataSet(nullptr);
    if (FListBox)
        disconnect(FListBox, nullptr, this, nullptr);
}

TDmReference *TFmRefBase::DmReference() const
{
    return static_cast<TDmReference *>(DataModule());
}

void TFmRefBase::SetUpList(kit::TColumnListBox *listBox, const QString &header, QWidget *firstField)
{
    FListBox = listBox;
    FFirstField = firstField;
    FListBox->setCaptions({header});
    // Moving through the list with the keys or the mouse loads each entry reached;
    // a click on the entry already selected loads it again (after Add or Cancel the
    // detail no longer shows it).
    connect(FListBox, &kit::TColumnListBox::currentKeyChanged, this, [this](int key) {
        if (key >= 0 && DmReference() && !FKeepingShownRow && MayLeaveShownRow())
            ShowEntry(key);
    });
    connect(FListBox, &QAbstractItemView::clicked, this, &TFmRefBase::listClicked);
}

void TFmRefBase::OpenList(bool fill)
{
    TDmReference *dm = DmReference();
    lds->SetDataSet(dm->Object().Data());
    if (fill)
        FillList();
}

void TFmRefBase::LoadEntry(qint64 id)
{
    DmReference()->LoadRow(id);
}

void TFmRefBase::NewEntry()
{
    DmReference()->NewRow();
}

void TFmRefBase::SaveEntry()
{
    DmReference()->SaveRow();
}

void TFmRefBase::CancelEntry()
{
    DmReference()->CancelRow();
}

void TFmRefBase::DeleteEntry()
{
    // A refusal has shown the integrity message; the screen carries on regardless.
    DmReference()->DeleteRow();
}

void TFmRefBase::FillList()
{
    TDmReference *dm = DmReference();
    if (!dm)
        return;
    int first = -1;
    {
        // The first entry is loaded once, below, not again by the list's own signal.
        const QSignalBlocker quiet(FListBox);
        first = kit::FillListBox(FListBox, dm->ListEntries());
    }
    FListFilled = true;
    if (first >= 0)
        ShowEntry(first);
}

void TFmRefBase::ShowEntry(qint64 id)
{
    LoadEntry(id);
    if (!DmReference() || HasRow())
        return;
    // Asked once the click or key that picked the entry has been handled, since the
    // answer may rebuild the list under it; until then the list's moves load nothing.
    FKeepingShownRow = true;
    QMetaObject::invokeMethod(
        this,
        [this, id] {
            FKeepingShownRow = false;
            EntryGone(id);
        },
        Qt::QueuedConnection);
}

void TFmRefBase::EntryGone(qint64 id)
{
    TDmReference *dm = DmReference();
    if (!dm)
        return;
    QString name;
    for (int i = 0; i < FListBox->count(); ++i)
        if (FListBox->item(i).Key == id) {
            name = FListBox->item(i).Text.section(u';', 0, 0);
            break;
        }
    const QString kind = dm->Object().Data()->RecordKind;
    if (kit::confirmYesNo(tr("The %1 \"%2\" was deleted on another workstation.\n\nReload the "
                             "list from the database?")
                              .arg(kind.isEmpty() ? tr("record") : kind, name))) {
        FillList();
        return;
    }
    // The entry stays listed but not chosen, so that picking it again says so again.
    const QSignalBlocker quiet(FListBox);
    FListBox->setItemIndex(-1);
}

void TFmRefBase::RefreshList()
{
    TDmReference *dm = DmReference();
    if (!dm)
        return;
    std::vector<TLItemID> entries = dm->ListEntries();
    const QSignalBlocker quiet(FListBox);
    kit::FillListBox(FListBox, std::move(entries));
    const qint64 shown = ShownKey();
    if (shown < 0 || !FListBox->selectKey(int(shown)))
        FListBox->setItemIndex(-1);
}

void TFmRefBase::ListClick()
{
    const int key = FListBox->selectedKey();
    if (key >= 0 && DmReference())
        ShowEntry(key);
}

void TFmRefBase::listClicked(const QModelIndex &index)
{
    if (!index.isValid() || !DmReference() || FKeepingShownRow)
        return;
    // A click that moved to the entry has been handled, and one whose move was
    // refused has nothing to load.
    if (FListBox->currentIndex().row() != index.row())
        return;
    const int key = FListBox->item(index.row()).Key;
    if (key != ShownKey() && MayLeaveShownRow())
        ShowEntry(key);
}

bool TFmRefBase::MayLeaveShownRow()
{
    TData *data = lds->DataSet();
    const TData::State state = data ? data->GetState() : TData::State::Inactive;
    if (state != TData::State::Insert && state != TData::State::Edit)
        return true;
    if (ConfirmDiscard())
        return true;
    FKeepingShownRow = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FKeepingShownRow = false;
            const QSignalBlocker quiet(FListBox);
            const qint64 shown = ShownKey();
            if (shown < 0 || !FListBox->selectKey(int(shown)))
                FListBox->setItemIndex(-1);
        },
        Qt::QueuedConnection);
    return false;
}

qint64 TFmRefBase::ShownKey() const
{
    TData *data = lds->DataSet();
    if (!data)
        return -1;
    const TData::State state = data->GetState();
    if (state != TData::State::Browse && state != TData::State::Edit)
        return -1;
    if (data->RecNo() < 0)
        return -1;
    const int column = data->FieldIndex(data->KeyField);
    if (column < 0)
        return -1;
    const QVariant key = data->CurrentValue(column);
    return key.isValid() ? key.toLongLong() : -1;
}

bool TFmRefBase::HasRow() const
{
    TData *data = lds->DataSet();
    if (!data)
        return false;
    const TData::State state = data->GetState();
    return state == TData::State::Insert || (state != TData::State::Inactive && data->RecNo() >= 0);
}

void TFmRefBase::bAddClick()
{
    TFmBaseChild::bAddClick();
    if (!DmReference())
        return;
    NewEntry();
    FFirstField->setFocus();
}

bool TFmRefBase::SaveChanges()
{
    if (!DmReference())
        return false;
    // A refused row stays in the transaction as it was typed, to be corrected or
    // cancelled.
    try {
        SaveEntry();
    } catch (const EDuplicate &e) {
        // A plain mistake of the user's, said as such.
        kit::showError(e.message());
        FFirstField->setFocus();
        return false;
    }
    return true;
}

void TFmRefBase::AfterSave()
{
    FillList();
}

void TFmRefBase::bCancelClick()
{
    TFmBaseChild::bCancelClick();
    if (!DmReference())
        return;
    CancelEntry();
    AfterCancel();
    // A removed row is back: the list shows the table again, but nothing is
    // loaded until an entry is chosen.
    if (FListFilled)
        RefreshList();
}

void TFmRefBase::ReloadAfterConflict()
{
    const qint64 shown = ShownKey();
    bCancelClick();
    if (shown < 0 || !DmReference())
        return;
    bool listed = false;
    {
        const QSignalBlocker quiet(FListBox);
        listed = FListBox->selectKey(int(shown));
    }
    if (listed)
        ShowEntry(shown);
}

void TFmRefBase::bRemoveClick()
{
    // With no row shown there is nothing to delete (and nothing to refuse).
    if (!DmReference() || !HasRow())
        return;
    DeleteEntry();
    // Save commits the delete, Cancel undoes it.
    TFmBaseChild::bRemoveClick();
    FillList();
}

// ---------------------------------------------------------------------------

TFmCodesBase::TFmCodesBase(QWidget *owner, std::unique_ptr<TDmCodes> dataModule,
                           const TScreenPreamble &preamble)
    : TFmRefBase(owner, std::move(dataModule), preamble)
{}

TDmCodes *TFmCodesBase::DmCodes() const
{
    return static_cast<TDmCodes *>(DataModule());
}

void TFmCodesBase::OpenCodes(QCheckBox *codesSwitch)
{
    FSwitch = codesSwitch;
    // Only a click is a change; showing the stored setting is not.
    connect(FSwitch, &QCheckBox::clicked, this, &TFmCodesBase::CodesSwitchClick);
    OpenList(false);
    ShowSetting();
    if (FSwitch->isChecked())
        FillList();
}

void TFmCodesBase::ShowSetting()
{
    TDmCodes *dm = DmCodes();
    if (!dm)
        return;
    const QSignalBlocker quiet(FSwitch);
    FSwitch->setChecked(dm->CodesEnabled());
}

void TFmCodesBase::CodesSwitchClick(bool checked)
{
    TDmCodes *dm = DmCodes();
    if (!dm)
        return;
    if (!CanModify()) {
        ShowSetting();
        return;
    }
    FModified = true;
    SetEditState(true);
    try {
        dm->SetCodesEnabled(checked);
    } catch (...) {
        ShowSetting();
        throw;
    }
}

void TFmCodesBase::RightsApplied()
{
    if (FSwitch)
        FSwitch->setEnabled(CanModify());
}

void TFmCodesBase::AfterCancel()
{
    // The setting is back to what is stored; the box says so.
    ShowSetting();
}
