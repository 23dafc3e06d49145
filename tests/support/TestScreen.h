#pragma once

#include "data/cData.h"
#include "shell/fBaseChild.h"

#include <QString>

class QShowEvent;

// A small working screen over the vendors table, for tests of what the screen
// framework and the main window do around any screen: adding, saving, cancelling,
// leaving with changes, ending the program.
class TFmTest : public TFmBaseChild {
public:
    explicit TFmTest(QWidget *owner, const QString &formName = QStringLiteral("FmTest"));
    void bAddClick() override;
    void bCancelClick() override;
    bool SaveChanges() override;

    TData *data;
    // The record commands offered at the moment the user first saw the screen.
    QString shownWithCommands = QStringLiteral("<not shown>");

protected:
    void showEvent(QShowEvent *event) override;
};
