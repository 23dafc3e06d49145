#pragma once

#include "data/cUser.h"
#include "reference/dReference.h"

// The user maintenance screen's module: one user row at a time, and the
// password typed on the screen, which is stored only as its hash.
class TDmUsers : public TDmReference {

public:
    explicit TDmUsers(QObject *owner = nullptr);

    TUser User;

    TPList ListUsers() { return ListRows(); }
    void LoadUser(qint64 id);
    void NewUser();
    // Hashes a typed password into the row, posts it and commits.
    void SaveUser();
    void CancelUser();
    bool DeleteUser() { return DeleteRow(); }

    // A password typed for the current row; empty leaves the stored one.
    void SetTypedPassword(const QString &password);
    bool HasTypedPassword() const { return !FTypedPassword.isEmpty(); }

private:
    QString FTypedPassword;
};
