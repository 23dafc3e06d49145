#pragma once

#include "data/cSetup.h"
#include "data/dBase.h"

#include <vector>

// The application setup screen's module: the organisation's settings read and
// written in the screen's own transaction, which only Save commits.
class TDmSetup : public TDmBase {
    Q_OBJECT

public:
    explicit TDmSetup(QObject *owner = nullptr);
    ~TDmSetup() override;

    TSetup &Settings() { return FSettings; }

    // One setting to store: its key, its name on the screen, the value read when
    // the screen showed it (as ReadParam gave it) and the value to store.
    struct SettingWrite {
        QString key;
        QString name;
        QString read;
        QString value;
    };
    // Stores each setting only while the table still holds the value read for it.
    // When another workstation stored something else meanwhile, nothing is written
    // and ERecordConflict names every such setting.
    void WriteSettings(const std::vector<SettingWrite> &writes);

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
    // Every key's stored value as ReadParam reads it, by key.
    QHash<QString, QString> StoredValues();
    void WriteSetting(const SettingWrite &write, bool stored);

    TSetup FSettings;
};
