#pragma once

#include "fBaseDiag.h"
#include "fb/Attachment.h"

#include <memory>

namespace Ui {
class TFmDbSetupClientServer;
}

// Which server, alias and port the database is reached on, in client/server mode,
// with a connection test that saves nothing.
class TFmDbSetupClientServer : public TFmBaseDiag {
    Q_OBJECT

public:
    explicit TFmDbSetupClientServer(QWidget *parent = nullptr);
    ~TFmDbSetupClientServer() override;

    bool Validate() override;
    void SaveSettings() override;
    void LoadSettings() override;

public slots:
    void bTestClick();

private:
    std::unique_ptr<Ui::TFmDbSetupClientServer> ui;
    // The test's own connection; the data module's is never touched here.
    fb::Attachment testDB;
};
