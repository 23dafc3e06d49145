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

signals:
    void stateChanged(kit::TDataSource *sender);
    void dataChanged();
    void currentChanged();

private:
    QPointer<TData> FData;
    QMetaObject::Connection FConnections[5];
};

} // namespace kit
