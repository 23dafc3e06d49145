/*
 * Declares the sites data module, which holds the TSites object it edits.
 */
#pragma once

#include "cSites.h"
#include "dReference.h"

class TDmSites : public TDmReference {

public:
    explicit TDmSites(QObject *owner = nullptr);

    TSites Sites;
};
