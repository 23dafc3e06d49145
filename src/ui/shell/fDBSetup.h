/*
 * Declares the local database-file dialog on TFmBaseDiag's load, validate and save hooks, with the
 * browse button's slot.
 */
#pragma once

#include "fBaseDiag.h"

#include <memory>

namespace Ui {
class TFmDBSetup;
}

// Where the database file is, in local mode.
class TFmDBSetup : public TFmBaseDiag {
    Q_OBJECT

public:
    explicit TFmDBSetup(QWidget *parent = nullptr);
    ~TFmDBSetup() override;

    bool Validate() override;
    void SaveSettings() override;
    void LoadSettings() override;

public slots:
    void bBrowseClick();

private:
    std::unique_ptr<Ui::TFmDBSetup> ui;
    // The file chooser's starting folder; it stays empty until LoadSettings sets it.
    QString FInitialFolder;
};
