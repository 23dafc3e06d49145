#pragma once

#include "Commands.h"
#include "fBaseChild.h"

// The roles screen: roles and, per command, their view, modify, add and delete rights.
class TFmRoles : public TFmBaseChild {
    Q_OBJECT

public:
    TFmRoles(QWidget *owner, const CommandList &commands);
};
