#pragma once

#include "shell/fBaseChild.h"

#include <memory>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class TDmSetup;

namespace Ui {
class FmSetupClient;
}

// The organisation's settings kept in the database: names and address printed on
// orders, order numbering, unit price decimals, tax wording and the coding
// switches; and three maintenance actions on orders and the order report.
// Nothing reaches the database until Save; Cancel shows the stored values again.
class TFmSetup : public TFmBaseChild {
    Q_OBJECT

public:
    static const TScreenPreamble Preamble;

    explicit TFmSetup(QWidget *owner);
    ~TFmSetup() override;

    // The longest value the setup table holds; the order address counts its line
    // breaks as written, CR LF.
    static constexpr int MaxValueLength = 254;

    QLineEdit *eSiteName;
    QLineEdit *eSiteContact;
    QPlainTextEdit *eAddress;
    QLineEdit *eCostCode;
    QLineEdit *ePhone;
    QLineEdit *ePrefix;
    QCheckBox *cbAccCodes;
    QCheckBox *cbJobCodes;
    QSpinBox *eTopMargin;
    QGroupBox *rgPONumberOrd;
    QSpinBox *eDecimals;
    QGroupBox *rgTaxText;
    QPushButton *Button1;
    QPushButton *Button2;
    QPushButton *Button3;

    // Null once the screen has been closed.
    TDmSetup *DmSetup() const;

    // The chosen entry of a choice: 0 for the first, 1 for the second.
    int PONumberOrder() const;
    int TaxTextChoice() const;

public slots:
    void bCancelClick() override;
    // Any edit of a text or number field leaves the screen with pending changes.
    void eSiteNameChange();
    // Authorise all Orders.
    void Button1Click();
    // The purchase order report designer.
    void Button2Click();
    // Reset the purchase order report to its built-in layout.
    void Button3Click();

protected:
    void RightsApplied() override;
    bool SaveChanges() override;
    void AfterSave() override;

private:
    // Puts the stored settings into the controls, creating missing keys. A stored
    // number that cannot be read leaves its control at the key's default and is
    // raised once every other key is shown.
    void LoadSettings();
    // Writes the keys whose values differ from those shown at loading or at the
    // last save, so that a Save here cannot put back what another workstation
    // saved to the other keys meanwhile; a key another workstation saved since it
    // was read here is not written over (ERecordConflict, nothing written).
    void WriteSettings();
    // The values of the controls in their written forms, in the order of Keys().
    QStringList ShownValues() const;
    static const QStringList &Keys();
    // The settings' names as the screen labels them, in the order of Keys().
    static const QStringList &Names();
    void ShowAddress(const QString &stored);
    QString StoredAddress() const;
    void LimitAddress(int position, int added);

    std::unique_ptr<Ui::FmSetupClient> ui;
    QButtonGroup *FPONumberChoices;
    QButtonGroup *FTaxTextChoices;
    bool FLimitingAddress = false;
    // The controls are being filled from the table: no user change.
    bool FShowing = false;
    // What the controls showed when filled or last saved, and the numbers that
    // could not be read there (Save writes them whatever is shown).
    QStringList FShown;
    // The stored values as read when the screen showed them or last saved them,
    // in the order of Keys().
    QStringList FRead;
    QList<qsizetype> FUnreadable;
};
