#pragma once

#include "data/cBOBase.h"

// Job codes: one of the two coding schemes of order and invoice lines.
class TJobCode : public TCBOBase {
public:
    TJobCode(QObject *owner, const TBOContext &context);
    void LoadJobCode(qint64 jobCodeId);
};
