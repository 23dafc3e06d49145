#pragma once

#include "data/cBOBase.h"

// Account codes: the other coding scheme of order and invoice lines.
class TAccountCode : public TCBOBase {
public:
    TAccountCode(QObject *owner, const TBOContext &context);
    void LoadAccountCode(qint64 accountCodeId);
};
