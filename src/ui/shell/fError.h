#pragma once

#include "fBaseDiag.h"

#include <memory>

class QLabel;

namespace Ui {
class FmErrorClient;
}

// The "Unexpected Error" dialog, shown after a failure that no screen handled has
// been written to the log: it says where the log is, shows it in the file manager
// when its path is clicked, and asks the user to send it to support. Only Ok is
// offered; Escape closes it too.
class TFmError : public TFmBaseDiag {
    Q_OBJECT

public:
    // logFailure: why the report could not be written to the log, empty when it was.
    explicit TFmError(QWidget *parent = nullptr, const QString &logFailure = QString());
    ~TFmError() override;

    // The support page behind the "support" link: the setting SupportUrl, or our
    // supplier's ticket page when the setting is empty.
    static QString SupportUrl();
    static constexpr const char *DefaultSupportUrl =
        "https://support.tavermoss.example/tickets/new";

    // The full path of the log file, clickable.
    QLabel *lLog;
    // Why the log could not be written; hidden when it was.
    QLabel *lLogFailure;
    QLabel *lSupport;

    bool Validate() override { return true; }
    // The dialog only informs: nothing to save.
    void SaveSettings() override {}

public slots:
    // Shows the log file in the file manager.
    void lLogClick();
    void SupportClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::FmErrorClient> ui;
};
