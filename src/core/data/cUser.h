#pragma once

#include "cBOBase.h"

// The people who may log on. Passwords are kept as Argon2id hashes; a value an
// older database still holds as plain text is accepted and replaced by its hash
// at the next logon.
class TUser : public TCBOBase {
public:
    TUser(QObject *owner, const TBOContext &context);

    // True when a user of exactly that name (letter case counts) has a password
    // that verifies against the one given.
    bool CheckLogon(const QString &userName, const QString &password);
    // After CheckLogon succeeded: the id of the row whose password verified. A
    // database not yet upgraded may hold two users of one name; this is the one
    // the password belongs to.
    qint64 VerifiedUserId() const { return FVerifiedUserId; }
    // True after CheckLogon succeeded against a password held as plain text.
    bool PlainPasswordFound() const { return FPlainPasswordFound; }
    // The user's id; -1 when there is no such user.
    qint64 GetUserId(const QString &userName);
    // Stores the hash of a new password.
    void SetPassword(qint64 userId, const QString &password);
    // False while the Super user still has the installation's initial password.
    bool DefaultPasswordChanged();
    void Load(qint64 userId);
    qint64 SiteId();
    // Whether any user has the role; on a short-lived object in TGlobal.
    static bool RoleInUse(qint64 roleId, const TBOContext &context);

private:
    bool FPlainPasswordFound = false;
    qint64 FVerifiedUserId = -1;
};
