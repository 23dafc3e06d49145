#pragma once

#include "invoices/VendorImport.h"
#include "shell/fBaseChild.h"

#include <QAbstractTableModel>
#include <QColor>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QTableView;
class TDmVendor;

namespace Ui {
class FmVenImportClient;
}

// The preview grid's rows: one per line of the imported file, in name order,
// coloured by what saving will do with it.
class TVenImportModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column {
        cImport,
        cName,
        cContact,
        cAddress1,
        cAddress2,
        cAddress3,
        cAddress4,
        cAddress5,
        cPhone,
        cFax,
        cReason,
        ColumnCount
    };
    // What saving does with a row, as the legend names it.
    enum class RowState { NewVendor, DuplicateVendor, UpdateVendor, DoNotLoad };
    Q_ENUM(RowState)

    TVenImportModel(TVendorImport &import, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

    static RowState StateOf(const TImportRow &row);
    // The row colour of a state; invalid for "Do Not Load", which is drawn plain.
    static QColor StateColour(RowState state);
    // A colour given in the 0x00BBGGRR form.
    static QColor FromBgr(quint32 value);

    void SetAdd(int row, bool add);
    void SetAll(bool add);
    // Runs a change of the whole preview; the grid shows the result afterwards.
    void Change(const std::function<void()> &change);
    // The rows' marks and ticks changed without rows coming or going.
    void Refresh();

signals:
    // The user changed the preview (a tick or a removed row).
    void edited();

private:
    bool isRow(const QModelIndex &index) const;

    TVendorImport &FImport;
};

// The "Import Vendors" screen: a supplier file read into a preview, existing
// vendors marked, and the rows the user ticks created or overwritten on Save.
class TFmVenImport : public TFmBaseChild {
    Q_OBJECT

public:
    static const TScreenPreamble Preamble;

    // Files at least this large are read under a progress window that can stop them;
    // smaller ones take no noticeable time.
    static constexpr qint64 ProgressFileSize = 256 * 1024;
    // Saves of at least this many rows run under a progress window that can stop
    // them before the commit.
    static constexpr int ProgressSaveRows = 1000;

    explicit TFmVenImport(QWidget *owner);
    ~TFmVenImport() override;

    QTableView *gVendors;
    TVenImportModel *VendorModel;
    QLabel *lNewVendor;
    QLabel *lDuplicateVendor;
    QLabel *lUpdateVendor;
    QLabel *lDoNotLoad;
    // What the last read or save did, in counts of rows.
    QLabel *lCounts;
    // The tool bar button "Import Data" and its drop-down.
    QToolButton *tbImport;
    QMenu *pmImport;
    QAction *ImportfromCSVFile1;
    QAction *ImportfromMSExcelFile1;
    // The grid's pop-up menu.
    QMenu *pmVendors;
    QAction *ImportVendor1;
    QAction *DontImportVendor1;
    QAction *SelectAllVendors1;
    QAction *UnSelectallVendors1;

    // Null once the screen has been closed.
    TDmVendor *DmVendor() const;
    const TVendorImport &Import() const { return FImport; }

    bool FormCloseQuery() override;

public slots:
    void ImportfromCSVFile1Click();
    // Reads the first sheet of an .xls (versions 2.0 to 8.0), .xlsx or .ods file.
    void ImportfromMSExcelFile1Click();
    void ImportVendor1Click();
    void DontImportVendor1Click();
    void SelectAllVendors1Click();
    void UnSelectallVendors1Click();
    // Removes the focused row once the user confirms.
    void DeleteFocusedRow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Rows read from a file wait to be saved as vendors: reading one needs the
    // modify right.
    void RightsApplied() override;
    bool SaveChanges() override;

private:
    void buildCommands();
    void showLegend();
    void gVendorsContextPopup(const QPoint &pos);
    enum class FileKind { Csv, Spreadsheet };
    // Reads the file into the preview, a failure told in a box; false when the file is
    // no spreadsheet of a kind read, which ends the import there.
    bool ReadFile(const QString &path, FileKind kind);
    // Marks the rows that cannot be loaded and the existing vendors.
    void MarkDuplicates();
    TImportSaved SaveRows(TDmVendor &dm);
    void ShowReadCounts();
    int FocusedRow() const;
    void SetPending();

    std::unique_ptr<Ui::FmVenImportClient> ui;
    TVendorImport FImport;
    // A file is being read or the preview saved.
    bool FImporting = false;
};
