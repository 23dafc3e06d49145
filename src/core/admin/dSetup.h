#pragma once

#include "data/cSetup.h"
#include "data/dBase.h"

// The application setup screen's module: the organisation's settings read and
// written in the screen's own transaction, which only Save commits.
class TDmSetup : public TDmBase {
    Q_OBJECT

public:
    explicit TDmSetup(QObject *owner = nullptr);
    ~TDmSetup() override;

    TSetup &Settings() { return FSettings; }

    // Commits the screen's work and goes on in the same transaction.
    void CommitSettings();
    // Discards everything since the last commit and starts afresh.
    void CancelSettings();
    // Starts the screen's transaction when it is not running.
    void RestartSettings();
    // Drops the stored purchase order layout, so the order report prints with its
    // built-in one again; committed at once.
    void ResetOrderReport();

private:
    TSetup FSettings;
};
