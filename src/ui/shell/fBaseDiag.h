#pragma once

#include "kit/DialogRunner.h"

#include <QDialog>

class QPushButton;
class QFrame;
class QVBoxLayout;

// The base of the modal Ok/Cancel dialogs: load the settings, show, and on Ok
// (only when Validate passes) save them.
class TFmBaseDiag : public QDialog {
    Q_OBJECT

public:
    explicit TFmBaseDiag(QWidget *parent = nullptr);

    // Creates the dialog, loads, shows it modally and saves on Ok; true on Ok.
    template <typename T, typename... Args> static bool Execute(Args &&...args)
    {
        T dialog(std::forward<Args>(args)...);
        dialog.LoadSettings();
        const bool ok = kit::execDialog(dialog) == QDialog::Accepted;
        if (ok)
            dialog.SaveSettings();
        return ok;
    }

    QPushButton *bOK;
    QPushButton *bCancel;
    // Where a dialog puts its own controls.
    QWidget *Body;

    virtual bool Validate() = 0;
    virtual void SaveSettings() = 0;
    virtual void LoadSettings() {}

public slots:
    void bOKClick();

protected:
    // As the screens' checks, but the message is shown in a warning box first.
    void RequireCondition(bool condition, QWidget *control, const QString &message);
    void RequireText(QWidget *control, const QString &message);
    bool HandleValidationError() { return false; }

private:
    QFrame *FButtons;
};
