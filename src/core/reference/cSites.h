#pragma once

#include "data/cBOBase.h"

// The organisation's sites; a user's site gives the address printed on orders.
class TSites : public TCBOBase {
public:
    TSites(QObject *owner, const TBOContext &context);

    void LoadSite(qint64 siteId);
    QString ContactAddress();
    QString ContactName();
    QString ContactPhone();
};
