#pragma once

#include "data/data.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

class QAction;
class QButtonGroup;
class QFormLayout;
class QGroupBox;
class QLineEdit;
class QMenu;
class TDmOrder;
class TOrderLineGrid;

namespace kit {
class TDataSource;
class TDBEdit;
class TDBDateEdit;
class TDBGrid;
class TDBLookupCombo;
} // namespace kit

// One order as the order screens edit it: the header fields bound to the order, the
// lines grid with its "Add Order Line Item" and "Remove Order Line Item" commands and
// their pop-up menu, the vendor and person look-ups and the authorising user's name.
// The entry screen and the search screen each lay out the header their own way (which
// fields, which captions and names); everything an order's editing does is here once.
class TOrderEditor : public QWidget {
    Q_OBJECT

public:
    enum class Kind {
        Text,         // a one-line text field
        Date,         // a date (with a calendar when it may be typed into)
        Lookup,       // a drop-down storing the chosen row's id
        Money,        // an amount in the organisation's price format
        Flag,         // a "T"/"F" check box
        AuthorisedBy, // the authorising user's name, shown, never stored here
        VendorChoice  // whether the vendor drop-down lists names or codes
    };
    struct Field {
        const char *column; // the order's column it shows (none for the last two kinds)
        const char *name;   // the control's object name
        QString caption;    // its label, check box text or group title
        Kind kind = Kind::Text;
        bool locked = false; // shown only, whether or not the order may be changed
    };
    // A screen's header: two columns of fields and a row of flags under them.
    struct Layout {
        QList<Field> left, right, flags;
        QString linesTitle;
        const char *addLineName;
        const char *removeLineName;
    };

    TOrderEditor(const Layout &layout, TDmOrder *dm, kit::TDataSource *header, QWidget *parent);
    ~TOrderEditor() override;

    TOrderLineGrid *LineGrid() const { return FLineGrid; }
    kit::TDBGrid *Grid() const { return gOrderLines; }
    QAction *AddLineAction() const { return FAddLine; }
    QAction *RemoveLineAction() const { return FRemoveLine; }
    QMenu *LinesMenu() const { return pmLines; }
    // Gives a screen the line commands' keys, working within the screen alone or, where
    // the screen's menu offers the commands too, anywhere in its window.
    void AddLineCommandsTo(QWidget *screen, Qt::ShortcutContext context);
    // The control showing an order column (null when this layout has none).
    QWidget *Control(const char *column) const;
    kit::TDBEdit *OrderNumber() const;
    kit::TDBDateEdit *OrderDate() const;
    kit::TDBLookupCombo *Vendor() const;
    kit::TDBLookupCombo *Person() const;

    // The drop-downs' rows; a screen that lists vendors or people elsewhere too hands
    // over the lists it read.
    void FillVendors(const TPList &byName);
    void FillPeople(const TPList &people);
    // Lists the vendors as the vendor choice says: by name, or by code and name.
    void rgVendorsClick();

    // The module's order is shown: its lines in the grid, its authorising user named.
    void ShowOrder();
    // The lines let go of before the screen closes.
    void Unbind();
    // Whether the header fields that are not locked may be typed into.
    void SetHeaderEditable(bool editable);
    // Whether lines may be typed, added and removed.
    void SetLinesEditable(bool editable);
    bool LinesEditable() const { return FLinesEditable; }

    // The line commands. Adding a line posts the header first: a header the database
    // refuses is said in words and no line is added.
    void AddLine();
    void RemoveLine();

signals:
    // The lines' edit state changed (a line typed into, posted or cancelled).
    void linesStateChanged(kit::TDataSource *lines);
    // A line was removed: a change of the order even when no field was typed into.
    void lineRemoved();

private:
    void addField(const Field &field, QWidget *box, QFormLayout *form);
    void buildCommands(const Layout &layout);

    TDmOrder *FDm;
    kit::TDataSource *FHeader;
    QGroupBox *gbHeader = nullptr;
    QGroupBox *gbLines = nullptr;
    kit::TDBGrid *gOrderLines = nullptr;
    TOrderLineGrid *FLineGrid = nullptr;
    QButtonGroup *rgVendors = nullptr;
    QLineEdit *FAuthorisedBy = nullptr;
    QAction *FAddLine = nullptr;
    QAction *FRemoveLine = nullptr;
    QMenu *pmLines = nullptr;
    QMap<QString, QWidget *> FControls;
    QList<QWidget *> FEditableFields;
    bool FLinesEditable = true;
};
