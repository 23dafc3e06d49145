#pragma once

#include "fb/Transaction.h"

#include <QObject>

// The base of every screen's data module: its own transaction TMain, started
// when the module is made and rolled back when it is destroyed, so a screen's
// unsaved work never leaks into another's.
class TDmBase : public QObject {
    Q_OBJECT

public:
    explicit TDmBase(QObject *owner = nullptr);
    ~TDmBase() override;

    fb::Transaction TMain;

protected:
    void DmBaseCreate();
    void DmBaseDestroy() noexcept;
};
