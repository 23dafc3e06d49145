#pragma once

#include "data/cData.h"

#include <QObject>
#include <QPointer>

namespace kit {

// A screen's data source ("lds"): the link between a data set and the controls
// and status pane bound to it. It re-announces the data set's changes, and its
// stateChanged signal is what drives a screen's pending-changes state.
class TDataSource : public QObject {
    Q_OBJECT

public:
    explicit TDataSource(QObject *parent = nullptr);

    void SetDataSet(TData *data);
    TData *DataSet() const { return FData; }
    TData::State State() const;
    static QString StateText(TData::State state);

    // What the user's rights let the bound controls write: changes to a stored row,
    // and a new row. Both are allowed until the screen applies its rights.
    void SetWritable(bool canEdit, bool canInsert);
    // Whether the controls may write the current row now: a new one (inserting, or
    // none there yet) needs the insert right, a stored one the edit right.
    bool CanWrite() const;
    // For screens that show one stored row picked from a list: with no row shown
    // (none loaded, or the one picked was deleted meanwhile) the controls write
    // nothing, so that typing there never makes a new row; only Add does.
    void SetEditsNeedARow(bool value);

signals:
    void stateChanged(kit::TDataSource *sender);
    void dataChanged();
    void currentChanged();
    void writableChanged();

private:
    QPointer<TData> FData;
    bool FCanEdit = true;
    bool FCanInsert = true;
    bool FEditsNeedARow = false;
    QMetaObject::Connection FConnections[5];
};

} // namespace kit
