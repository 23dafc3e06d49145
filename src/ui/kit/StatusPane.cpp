/*
 * Shows the bound data source's state text in the label, updating on state changes and record
 * moves and clearing when the source is destroyed.
 */
#include "StatusPane.h"

namespace kit {

TStatusPane::TStatusPane(QWidget *parent) : QLabel(parent) {}

void TStatusPane::setDataSource(TDataSource *source)
{
    // Earlier connections are dropped so a previous source no longer updates the pane.
    for (auto &c : FConnections)
        disconnect(c);
    FSource = source;
    if (source) {
        FConnections[0] =
            connect(source, &TDataSource::stateChanged, this, &TStatusPane::showState);
        // A data set replaced under the source announces itself as a move.
        FConnections[1] =
            connect(source, &TDataSource::currentChanged, this, &TStatusPane::showState);
        FConnections[2] =
            connect(source, &QObject::destroyed, this, [this] { setText(QString()); });
    }
    showState();
}

void TStatusPane::showState()
{
    setText(FSource ? TDataSource::StateText(FSource->State()) : QString());
}

} // namespace kit
