#pragma once

#include "cSites.h"
#include "dReference.h"

class TDmSites : public TDmReference {

public:
    explicit TDmSites(QObject *owner = nullptr);

    TSites Sites;

    TPList ListSites() { return ListRows(); }
    void LoadSite(qint64 id) { LoadRow(id); }
    void NewSite() { NewRow(); }
    void SaveSite() { SaveRow(); }
    void CancelSite() { CancelRow(); }
    bool DeleteSite() { return DeleteRow(); }
};
