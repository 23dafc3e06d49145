#pragma once

#include "cBOBase.h"
#include "fb/Transaction.h"

#include <QObject>
#include <optional>

// The base of every screen's data module: its own transaction TMain, started
// when the module is made and rolled back when it is destroyed, so a screen's
// unsaved work never leaks into another's.
class TDmBase : public QObject {
    Q_OBJECT

public:
    explicit TDmBase(QObject *owner = nullptr);
    // On another connection to the database than the data module's.
    TDmBase(QObject *owner, fb::Attachment &db);
    ~TDmBase() override;

    fb::Transaction TMain;
    // The settings as this module's transaction sees them.
    const TSettings &Settings() { return FSettings.Current(); }

    // What the module's business objects are given: its own transaction on its
    // connection and the settings it sees, with the logged-on user, coding switches
    // and catalogue of the central data module.
    TBOContext Context();
    // The user, coding switches and catalogue the module hands on, in place of the
    // central data module's: how a module made on its own is told them.
    void SetGivenContext(const TBOContext &given) { FGiven = given; }

protected:
    void DmBaseCreate();
    void DmBaseDestroy() noexcept;

private:
    TSettingsSnapshot FSettings{TMain};
    std::optional<TBOContext> FGiven;
};
