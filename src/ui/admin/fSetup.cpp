#include "fSetup.h"

#include "admin/dSetup.h"
#include "data/data.h"
#include "fb/FbError.h"
#include "kit/DataControls.h"
#include "orders/fRepPO.h"
#include "ui_fSetup.h"

#include <QAction>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTextCursor>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <exception>

namespace {

// Delivers a failure to the application's exception handler through the event
// dispatch, the way a failure in any event handler reaches it: the report and the
// error dialog, and the screen carries on.
class FailureCourier : public QObject {
public:
    explicit FailureCourier(std::exception_ptr failure) : FFailure(std::move(failure)) {}

    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            std::rethrow_exception(FFailure);
        return QObject::event(e);
    }

private:
    std::exception_ptr FFailure;
};

void reportToApplication(std::exception_ptr failure)
{
    FailureCourier courier(std::move(failure));
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&courier, &event);
}

// Stored values of a choice outside its entries show the nearest one.
void setChoice(QButtonGroup *group, int index)
{
    const int last = int(group->buttons().size()) - 1;
    group->button(std::clamp(index, 0, last))->setChecked(true);
}

int choiceOf(const QButtonGroup *group)
{
    return std::max(group->checkedId(), 0);
}

// The length of the shown address once written, each line break as CR LF.
int storedLength(const QString &shown)
{
    return int(shown.size() + shown.count(u'\n'));
}

} // namespace

const TScreenPreamble TFmSetup::Preamble = {"FmSetup", "Application Setup", "&Setup", 22};

TFmSetup::TFmSetup(QWidget *owner)
    : TFmBaseChild(owner, std::make_unique<TDmSetup>(), Preamble),
      ui(std::make_unique<Ui::FmSetupClient>())
{
    HideRecordCommands();

    ui->setupUi(GroupBox1);
    eSiteName = ui->eSiteName;
    eSiteContact = ui->eSiteContact;
    eAddress = ui->eAddress;
    eCostCode = ui->eCostCode;
    ePhone = ui->ePhone;
    ePrefix = ui->ePrefix;
    cbAccCodes = ui->cbAccCodes;
    cbJobCodes = ui->cbJobCodes;
    eTopMargin = ui->eTopMargin;
    rgPONumberOrd = ui->rgPONumberOrd;
    eDecimals = ui->eDecimals;
    rgTaxText = ui->rgTaxText;
    Button1 = ui->Button1;
    Button2 = ui->Button2;
    Button3 = ui->Button3;

    // Kept but not offered: the cost centre and the order top margin.
    ui->formLayout->setRowVisible(eCostCode, false);
    ui->formLayout->setRowVisible(eTopMargin, false);

    FPONumberChoices = new QButtonGroup(this);
    FPONumberChoices->addButton(ui->rbBeforeSaving, 0);
    FPONumberChoices->addButton(ui->rbAfterSaving, 1);
    FTaxTextChoices = new QButtonGroup(this);
    FTaxTextChoices->addButton(ui->rbTaxUK, 0);
    FTaxTextChoices->addButton(ui->rbTaxUSA, 1);

    // Each value is one row of the setup table, which holds no longer a text.
    for (QLineEdit *edit : {eSiteName, eSiteContact, eCostCode, ePhone, ePrefix}) {
        edit->setMaxLength(MaxValueLength);
        kit::keepToOneLine(edit);
        connect(edit, &QLineEdit::textChanged, this, &TFmSetup::eSiteNameChange);
    }
    connect(eAddress->document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { LimitAddress(position, added); });
    connect(eAddress, &QPlainTextEdit::textChanged, this, &TFmSetup::eSiteNameChange);
    for (QSpinBox *number : {eTopMargin, eDecimals})
        connect(number, &QSpinBox::valueChanged, this, &TFmSetup::eSiteNameChange);

    connect(Button1, &QPushButton::clicked, this, &TFmSetup::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFmSetup::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TFmSetup::Button3Click);

    // The screen opens whatever it finds; an unreadable number is reported and
    // shown as its default, which the next Save writes over it.
    try {
        LoadSettings();
    } catch (const fb::FbError &) {
        throw;
    } catch (const Failure &) {
        reportToApplication(std::current_exception());
    }
}

TFmSetup::~TFmSetup() = default;

TDmSetup *TFmSetup::DmSetup() const
{
    return static_cast<TDmSetup *>(DataModule());
}

int TFmSetup::PONumberOrder() const
{
    return choiceOf(FPONumberChoices);
}

int TFmSetup::TaxTextChoice() const
{
    return choiceOf(FTaxTextChoices);
}

const QStringList &TFmSetup::Keys()
{
    static const QStringList keys{"SiteName",        "ContactName", "OrderAddress", "CostCode",
                                  "ContactPhone",    "OrderPrefix", "UseAccCode",   "UseJobCode",
                                  "POrderTopMargin", "PONumOrder",  "UnitDecimals", "TaxText"};
    return keys;
}

const QStringList &TFmSetup::Names()
{
    static const QStringList names{
        tr("Site Name"),         tr("Site Contact"),        tr("Order Address"),
        tr("Cost Centre"),       tr("Contact Phone"),       tr("Order Prefix"),
        tr("Use Account Codes"), tr("Use Job Codes"),       tr("Order Top Margin"),
        tr("Create PO Number"),  tr("Unit Price Decimals"), tr("Tax Text")};
    return names;
}

QStringList TFmSetup::ShownValues() const
{
    const auto flag = [](const QCheckBox *box) {
        return box->isChecked() ? QStringLiteral("True") : QStringLiteral("False");
    };
    return {eSiteName->text(),
            eSiteContact->text(),
            StoredAddress(),
            eCostCode->text(),
            ePhone->text(),
            ePrefix->text(),
            flag(cbAccCodes),
            flag(cbJobCodes),
            QString::number(eTopMargin->value()),
            QString::number(PONumberOrder()),
            QString::number(eDecimals->value()),
            QString::number(TaxTextChoice())};
}

void TFmSetup::LoadSettings()
{
    TSetup &settings = DmSetup()->Settings();
    // Each key is read once: what it shows, and what Save compares the stored
    // value with before writing over it.
    FRead.clear();
    for (const QString &key : Keys())
        FRead << settings.ReadParam(key);
    const auto text = [this](const char *key) { return FRead[Keys().indexOf(QLatin1String(key))]; };
    std::exception_ptr unreadable;
    const auto number = [&](const char *key, int fallback) {
        try {
            return TSetup::NumberOf(text(key), fallback);
        } catch (const Failure &) {
            if (!unreadable)
                unreadable = std::current_exception();
            FUnreadable << Keys().indexOf(QLatin1String(key));
            return fallback;
        }
    };
    FUnreadable.clear();
    FShowing = true;
    const auto shown = qScopeGuard([this] { FShowing = false; });

    eSiteName->setText(text("SiteName"));
    eSiteContact->setText(text("ContactName"));
    ShowAddress(text("OrderAddress"));
    eCostCode->setText(text("CostCode"));
    ePhone->setText(text("ContactPhone"));
    ePrefix->setText(text("OrderPrefix"));
    cbAccCodes->setChecked(TSetup::FlagOf(text("UseAccCode")));
    cbJobCodes->setChecked(TSetup::FlagOf(text("UseJobCode")));
    eTopMargin->setValue(number("POrderTopMargin", 0));
    setChoice(FPONumberChoices, number("PONumOrder", 0));
    eDecimals->setValue(number("UnitDecimals", 2));
    setChoice(FTaxTextChoices, number("TaxText", 0));
    FShown = ShownValues();
    if (unreadable)
        std::rethrow_exception(unreadable);
}

void TFmSetup::WriteSettings()
{
    const QStringList values = ShownValues();
    std::vector<TDmSetup::SettingWrite> writes;
    QList<qsizetype> written;
    for (qsizetype i = 0; i < values.size(); ++i)
        if (FUnreadable.contains(i) || values[i] != FShown.value(i)) {
            writes.push_back({Keys()[i], Names()[i], FRead.value(i), values[i]});
            written << i;
        }
    DmSetup()->WriteSettings(writes);
    // What this screen stored is what the next Save compares with.
    for (qsizetype i : std::as_const(written))
        FRead[i] = values[i];
}

void TFmSetup::ShowAddress(const QString &stored)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    const QString shown = stored.split(lineBreak).join(u'\n');
    // Only a different text counts as a change of the address.
    if (shown != eAddress->toPlainText())
        eAddress->setPlainText(shown);
}

QString TFmSetup::StoredAddress() const
{
    return eAddress->toPlainText().split(u'\n').join(QStringLiteral("\r\n"));
}

void TFmSetup::LimitAddress(int position, int added)
{
    if (FLimitingAddress || added <= 0)
        return;
    const QString text = eAddress->toPlainText();
    int excess = storedLength(text) - MaxValueLength;
    if (excess <= 0)
        return;
    // What was typed or pasted last goes, from its end, until the rest fits.
    const int end = std::clamp(position + added, 0, int(text.size()));
    const int start = std::clamp(position, 0, end);
    int cut = end;
    while (excess > 0 && cut > start) {
        --cut;
        excess -= text[cut] == u'\n' ? 2 : 1;
        // A character outside the basic plane goes whole.
        if (text[cut].isLowSurrogate() && cut > start && text[cut - 1].isHighSurrogate()) {
            --cut;
            --excess;
        }
    }
    FLimitingAddress = true;
    QTextCursor cursor(eAddress->document());
    cursor.setPosition(cut);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    FLimitingAddress = false;
}

void TFmSetup::eSiteNameChange()
{
    if (FShowing)
        return;
    FModified = true;
    SetEditState(true);
}

bool TFmSetup::SaveChanges()
{
    TDmSetup *dm = DmSetup();
    if (!dm)
        return false;
    // A failure commits nothing: the values stay pending, to be saved again or
    // cancelled (which also undoes the keys already written).
    WriteSettings();
    dm->CommitSettings();
    dm->RestartSettings();
    FShown = ShownValues();
    FUnreadable.clear();
    return true;
}

void TFmSetup::AfterSave()
{
    // Order and invoice entry opened from now on follow the saved coding switches.
    DM->LoadCodingFlags();
}

void TFmSetup::bCancelClick()
{
    TDmSetup *dm = DmSetup();
    if (!dm)
        return;
    TFmBaseChild::bCancelClick();
    dm->CancelSettings();
    LoadSettings();
}

void TFmSetup::RightsApplied()
{
    // Every control writes a setting, and the three actions change orders or the
    // order report: all of them need the modify right, as Save does.
    const bool modify = CanModify();
    for (QLineEdit *edit : {eSiteName, eSiteContact, eCostCode, ePhone, ePrefix})
        edit->setReadOnly(!modify);
    eAddress->setReadOnly(!modify);
    for (QSpinBox *number : {eTopMargin, eDecimals})
        number->setReadOnly(!modify);
    for (QWidget *control : std::initializer_list<QWidget *>{cbAccCodes, cbJobCodes, rgPONumberOrd,
                                                             rgTaxText, Button1, Button2, Button3})
        control->setEnabled(modify);
}

void TFmSetup::Button1Click()
{
    if (CanModify())
        DM->AuthoriseAll();
}

void TFmSetup::Button2Click()
{
    if (TDmSetup *dm = DmSetup(); dm && CanModify())
        DesignOrderReport(dm->TMain);
}

void TFmSetup::Button3Click()
{
    if (TDmSetup *dm = DmSetup(); dm && CanModify())
        dm->ResetOrderReport();
}
