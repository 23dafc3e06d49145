#pragma once

#include "data/cBOBase.h"

// One person who places orders ("Ordered By").
class TPerson : public TCBOBase {
public:
    TPerson(QObject *owner, const TBOContext &context);

    qint64 PersonId();
    void SetPersonName(const QString &value);
};
