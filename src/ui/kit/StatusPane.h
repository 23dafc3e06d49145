#pragma once

#include "DataSource.h"

#include <QLabel>
#include <QPointer>

namespace kit {

// A status-bar pane showing the editing state of a data source's current record
// ("Browse", "Edit", "Insert"); empty while bound to nothing.
class TStatusPane : public QLabel {
    Q_OBJECT

public:
    explicit TStatusPane(QWidget *parent = nullptr);

    void setDataSource(TDataSource *source);
    TDataSource *dataSource() const { return FSource; }

private:
    void showState();

    QPointer<TDataSource> FSource;
    QMetaObject::Connection FConnections[3];
};

} // namespace kit
