/*
 * Passes a data set's signals on to the controls bound to it and decides what the user's rights
 * let them write. SetDataSet drops the five old connections and forwards the new set's signals,
 * with row resets and removals counted as a current-row change. It then announces both the state
 * and the current row, so bound controls refresh even when the set is cleared. The rights setters
 * emit writableChanged only when a value actually changes.
 */
#include "DataSource.h"

namespace kit {

TDataSource::TDataSource(QObject *parent) : QObject(parent) {}

void TDataSource::SetDataSet(TData *data)
{
    for (auto &c : FConnections)
        disconnect(c);
    FData = data;
    if (data) {
        FConnections[0] =
            connect(data, &TData::stateChanged, this, [this] { emit stateChanged(this); });
        FConnections[1] = connect(data, &TData::rowChanged, this, &TDataSource::dataChanged);
        FConnections[2] = connect(data, &TData::currentChanged, this, &TDataSource::currentChanged);
        FConnections[3] = connect(data, &TData::rowsReset, this, &TDataSource::currentChanged);
        FConnections[4] = connect(data, &TData::rowRemoved, this, &TDataSource::currentChanged);
    }
    emit stateChanged(this);
    emit currentChanged();
}

TData::State TDataSource::State() const
{
    return FData ? FData->GetState() : TData::State::Inactive;
}

void TDataSource::SetWritable(bool canEdit, bool canInsert)
{
    if (canEdit == FCanEdit && canInsert == FCanInsert)
        return;
    FCanEdit = canEdit;
    FCanInsert = canInsert;
    emit writableChanged();
}

bool TDataSource::CanWrite() const
{
    if (!FData)
        return false;
    if (FData->GetState() == TData::State::Insert)
        return FCanInsert;
    // With no current row a write would start a new row, so it needs the insert right, and it is
    // refused outright while edits need a row.
    if (FData->RecNo() < 0)
        return FCanInsert && !FEditsNeedARow;
    return FCanEdit;
}

void TDataSource::SetEditsNeedARow(bool value)
{
    if (value == FEditsNeedARow)
        return;
    FEditsNeedARow = value;
    emit writableChanged();
}

QString TDataSource::StateText(TData::State state)
{
    switch (state) {
    case TData::State::Inactive:
        return QStringLiteral("Inactive");
    case TData::State::Browse:
        return QStringLiteral("Browse");
    case TData::State::Edit:
        return QStringLiteral("Edit");
    case TData::State::Insert:
        return QStringLiteral("Insert");
    }
    // A value outside the four known states gives an empty string.
    return QString();
}

} // namespace kit
