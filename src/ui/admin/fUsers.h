#pragma once

#include "base/FormatFloat.h"
#include "reference/fRefBase.h"

#include <memory>

class QLineEdit;
class TDmUsers;

namespace kit {
class TColumnListBox;
class TDBCurrencyEdit;
class TDBEdit;
class TDBLookupCombo;
} // namespace kit

namespace Ui {
class FmUsersClient;
}

// The people who may log on: their roles, names, e-mail addresses, passwords and
// the order value up to which they may authorise.
class TFmUsers : public TFmRefBase {
    Q_OBJECT

public:
    static const TScreenPreamble Preamble;

    explicit TFmUsers(QWidget *owner);
    ~TFmUsers() override;

    kit::TColumnListBox *lbUsers;
    kit::TDBEdit *LMDDBEdit1;
    // The password: empty unless typed into; what is stored is never shown.
    QLineEdit *LMDDBEdit3;
    kit::TDBLookupCombo *cbRoles;
    kit::TDBEdit *LMDDBEdit2;
    kit::TDBEdit *LMDDBEdit4;
    kit::TDBCurrencyEdit *eAuthLevel;
    kit::TDBLookupCombo *cbSites;

    // Null once the screen has been closed.
    TDmUsers *DmUsers() const;

    // The conventions the authorisation level is shown with (the system's unless set).
    void SetFormatLocale(const FormatLocale &locale);

    void lbUsersClick() { ListClick(); }
    // Checks before a save: a level is an order total, never negative.
    bool ValidateData() override;

protected:
    // A refused level keeps the row as typed, to be corrected or cancelled.
    bool SaveChanges() override;
    void LoadEntry(qint64 id) override;
    void NewEntry() override;
    void SaveEntry() override;
    void CancelEntry() override;
    void DeleteEntry() override;

private:
    void ClearPassword();

    std::unique_ptr<Ui::FmUsersClient> ui;
};
