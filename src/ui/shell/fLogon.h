#pragma once

#include "fb/Transaction.h"

#include <QDialog>
#include <memory>

class TUser;

namespace Ui {
class TFmLogon;
}

// The logon, which is also where users change their password. The dialog works
// in a transaction of its own, begun with it and rolled back with it, so only a
// password change (committed at once) outlives it. Needs a connected DM.
class TFmLogon : public QDialog {
    Q_OBJECT

public:
    explicit TFmLogon(QWidget *parent = nullptr);
    ~TFmLogon() override;

    // The id of the user who logged on; -1 until a logon succeeded.
    qint64 LoggedOnUserId() const { return FLoggedOnUserId; }

public slots:
    void bOKClick();
    void Button1Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

    std::unique_ptr<Ui::TFmLogon> ui;

private:
    void UserOrPasswordChanged();

    fb::Transaction TMain;
    std::unique_ptr<TUser> FUser;
    bool FCredentialsValid = false;
    qint64 FLoggedOnUserId = -1;
    int FAttempts = 0;
};

// The logon with the default credentials shown, for as long as the Super user
// keeps the password the database was created with.
class TFmLogonFirstTime : public TFmLogon {
    Q_OBJECT

public:
    explicit TFmLogonFirstTime(QWidget *parent = nullptr);
};

// Shows the logon dialog (with the first-logon hint while the Super user still
// has the initial password); true with the logged-on user's id on OK.
bool RunLogonDialog(bool defaultPasswordChanged, qint64 &userId);
