#pragma once

#include "cAccountCode.h"
#include "cJobCode.h"
#include "dReference.h"

// The two coding schemes also switch their own use on and off for the whole
// organisation (setup keys UseJobCode and UseAccCode), in the screen's transaction.
class TDmCodes : public TDmReference {

public:
    bool CodesEnabled();
    void SetCodesEnabled(bool enabled);

protected:
    TDmCodes(QObject *owner, const QString &listSql, const QString &setupKey);

private:
    QString FSetupKey;
};

class TDmJobCodes : public TDmCodes {

public:
    explicit TDmJobCodes(QObject *owner = nullptr);

    TJobCode JobCode;
};

class TDmAccountCodes : public TDmCodes {

public:
    explicit TDmAccountCodes(QObject *owner = nullptr);

    TAccountCode AccountCode;
};
