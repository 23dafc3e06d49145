/*
 * Shows a supplier file as an editable preview and saves the ticked rows as vendors.
 * TVenImportModel is a table model over the screen's TVendorImport, which it holds by reference:
 * it reads the rows, colours them by StateOf and passes tick changes and removals back, emitting
 * edited so the screen marks itself pending. TFmVenImport reads a CSV or spreadsheet file through
 * ReadFile into a separate TVendorImport, swaps it in under a model reset, and then MarkDuplicates
 * compares the rows with the vendors table. SaveChanges hands the ticked rows to the import's
 * Save, and FImporting blocks closing, a new read, deletion and a second save while a read or save
 * runs.
 */
#include "fVenImport.h"

#include "base/Failure.h"
#include "base/Seam.h"
#include "base/SheetReader.h"
#include "kit/Colours.h"
#include "kit/Images.h"
#include "reference/dVendor.h"
#include "ui_fVenImport.h"

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

namespace {

// Header captions in column order, indexed by the Column enum; the context "TVenImportModel"
// matches the class, so tr in headerData finds their translations.
const char *const kCaptions[] = {
    QT_TRANSLATE_NOOP("TVenImportModel", "Import"),
    QT_TRANSLATE_NOOP("TVenImportModel", "Vendor Name"),
    QT_TRANSLATE_NOOP("TVenImportModel", "Contact Name"),
    QT_TRANSLATE_NOOP("TVenImportModel", "Address 1"),
    QT_TRANSLATE_NOOP("TVenImportModel", "Address 2"),
    QT_TRANSLATE_NOOP("TVenImportModel", "Address 3"),
    QT_TRANSLATE_NOOP("TVenImportModel", "Address 4"),
    QT_TRANSLATE_NOOP("TVenImportModel", "Address 5"),
    QT_TRANSLATE_NOOP("TVenImportModel", "Phone"),
    QT_TRANSLATE_NOOP("TVenImportModel", "Fax"),
    QT_TRANSLATE_NOOP("TVenImportModel", "Reason"),
};
// Adding a column to the enum without a caption, or the other way round, stops the build here
// instead of reading past the array.
static_assert(std::size(kCaptions) == TVenImportModel::ColumnCount);

// Only data() calls this, and it has already answered the import column itself, so the default
// branch is reached only for the five address columns: cAddress1 maps to v_address[0] and
// cAddress5 to v_address[4].
QString textOf(const TImportRow &row, int column)
{
    switch (column) {
    case TVenImportModel::cName:
        return row.v_name;
    case TVenImportModel::cContact:
        return row.v_contact;
    case TVenImportModel::cPhone:
        return row.v_phone;
    case TVenImportModel::cFax:
        return row.v_fax;
    case TVenImportModel::cReason:
        return row.Remark();
    default:
        return row.v_address[column - TVenImportModel::cAddress1];
    }
}

// The text drawn on a state's colour, chosen by that colour's lightness: the
// tool-tip colour of an update may be dark or light with the desktop's palette.
QColor textColour(TVenImportModel::RowState state)
{
    // DoNotLoad has no colour, so its text colour is invalid as well and the view keeps its own.
    const QColor background = TVenImportModel::StateColour(state);
    return background.isValid() ? kit::textOn(background) : QColor();
}

} // namespace

// ---------------------------------------------------------------------------

TVenImportModel::TVenImportModel(TVendorImport &import, QObject *parent)
    : QAbstractTableModel(parent), FImport(import)
{}

// checkIndex also rejects an index from another model or one out of range, so data, flags and
// setData can index Rows() directly.
bool TVenImportModel::isRow(const QModelIndex &index) const
{
    // Views ask about the invalid index too; anything else must be one of ours.
    return index.isValid() &&
           checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid);
}

int TVenImportModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: any valid parent has no children.
    return parent.isValid() ? 0 : FImport.Count();
}

int TVenImportModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TVenImportModel::data(const QModelIndex &index, int role) const
{
    if (!isRow(index))
        return QVariant();
    // isRow has already bounded index.row() to FImport.Count(), so the cast and subscript stay in
    // range.
    const TImportRow &row = FImport.Rows()[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (index.column() == cImport)
            return QVariant(); // the box alone tells the value
        return textOf(row, index.column());
    case Qt::CheckStateRole:
        if (index.column() != cImport)
            return QVariant();
        return int(row.v_add ? Qt::Checked : Qt::Unchecked);
    // The remark shows as a tooltip on every cell of the row, not only in the Reason column.
    case Qt::ToolTipRole: {
        const QString remark = row.Remark();
        return remark.isEmpty() ? QVariant() : QVariant(remark);
    }
    case Qt::BackgroundRole: {
        const QColor colour = StateColour(StateOf(row));
        return colour.isValid() ? QVariant(QBrush(colour)) : QVariant();
    }
    case Qt::ForegroundRole: {
        const QColor colour = textColour(StateOf(row));
        return colour.isValid() ? QVariant(QBrush(colour)) : QVariant();
    }
    default:
        return QVariant();
    }
}

QVariant TVenImportModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < ColumnCount)
        return tr(kCaptions[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TVenImportModel::flags(const QModelIndex &index) const
{
    if (!isRow(index))
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Only loadable rows get a checkbox that the user can tick; the other rows show their state
    // but cannot be changed.
    if (index.column() == cImport && FImport.Rows()[size_t(index.row())].isLoadable())
        result |= Qt::ItemIsUserCheckable;
    return result;
}

bool TVenImportModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only a check-state change on the import column of a loadable row is accepted; every other
    // edit is refused with false, so a view leaves the cell unchanged.
    if (!isRow(index) || index.column() != cImport || role != Qt::CheckStateRole ||
        !FImport.Rows()[size_t(index.row())].isLoadable())
        return false;
    SetAdd(index.row(), value.toInt() == Qt::Checked);
    return true;
}

bool TVenImportModel::removeRows(int row, int count, const QModelIndex &parent)
{
    // Refuses an empty or out-of-range span before beginRemoveRows, which must only be given rows
    // that exist.
    if (parent.isValid() || row < 0 || count <= 0 || row + count > FImport.Count())
        return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    // Each removal shifts the rows below it up, so removing at the same position count times takes
    // rows row to row+count-1; for example, row 2 and count 3 remove the rows first at 2, 3 and 4.
    for (int i = 0; i < count; ++i)
        FImport.RemoveRow(row);
    endRemoveRows();
    emit edited();
    return true;
}

// A row that is not loadable is DoNotLoad whatever its tick. A loadable duplicate is UpdateVendor
// when ticked and DuplicateVendor when not. Any other loadable row is NewVendor when ticked and
// DoNotLoad when not.
TVenImportModel::RowState TVenImportModel::StateOf(const TImportRow &row)
{
    if (!row.isLoadable())
        return RowState::DoNotLoad;
    if (row.isDuplicate())
        return row.v_add ? RowState::UpdateVendor : RowState::DuplicateVendor;
    return row.v_add ? RowState::NewVendor : RowState::DoNotLoad;
}

QColor TVenImportModel::FromBgr(quint32 value)
{
    // The low byte is red, the next is green and the third is blue; for example, 0x00332211 gives
    // red 0x11, green 0x22 and blue 0x33.
    return QColor(int(value & 0xff), int((value >> 8) & 0xff), int((value >> 16) & 0xff));
}

QColor TVenImportModel::StateColour(RowState state)
{
    switch (state) {
    case RowState::NewVendor:
        return FromBgr(15400647);
    case RowState::DuplicateVendor:
        return FromBgr(16768477);
    case RowState::UpdateVendor:
        // Taken from the current tooltip palette, so it follows the desktop theme; textColour
        // picks the text colour to match.
        return QToolTip::palette().color(QPalette::Inactive, QPalette::ToolTipBase);
    case RowState::DoNotLoad:
        break;
    }
    return QColor();
}

void TVenImportModel::SetAdd(int row, bool add)
{
    // A row that cannot be loaded keeps its state: nothing changes, nothing is pending.
    if (row < 0 || row >= FImport.Count() || !FImport.Rows()[size_t(row)].isLoadable())
        return;
    FImport.SetAdd(row, add);
    // One row changes: its tick and both colours follow the new value of v_add through StateOf.
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1),
                     {Qt::CheckStateRole, Qt::BackgroundRole, Qt::ForegroundRole});
    emit edited();
}

void TVenImportModel::SetAll(bool add)
{
    // The import decides which rows take the mark; Refresh then repaints all rows, since any of
    // them may have changed.
    FImport.SetAll(add);
    Refresh();
    emit edited();
}

void TVenImportModel::Change(const std::function<void()> &change)
{
    // beginResetModel and endResetModel must be paired even when the change throws, or the
    // attached views stay in a reset state; the exception still reaches the caller.
    beginResetModel();
    try {
        change();
    } catch (...) {
        endResetModel();
        throw;
    }
    endResetModel();
}

void TVenImportModel::Refresh()
{
    // The marks change the remark column's text as well as the colours.
    if (FImport.Count() > 0)
        emit dataChanged(index(0, 0), index(FImport.Count() - 1, ColumnCount - 1),
                         {Qt::CheckStateRole, Qt::BackgroundRole, Qt::ForegroundRole,
                          Qt::DisplayRole, Qt::ToolTipRole});
}

// ---------------------------------------------------------------------------

const TScreenPreamble TFmVenImport::Preamble = {"FmVenImport", "Import Vendors", "&Import", 50};

TFmVenImport::TFmVenImport(QWidget *owner)
    : TFmBaseChild(owner, std::make_unique<TDmVendor>(), Preamble),
      ui(std::make_unique<Ui::FmVenImportClient>())
{
    // The designer widgets are built inside the base screen's GroupBox1, and their pointers are
    // copied to the public fields.
    ui->setupUi(GroupBox1);
    gVendors = ui->gVendors;
    lNewVendor = ui->lNewVendor;
    lDuplicateVendor = ui->lDuplicateVendor;
    lUpdateVendor = ui->lUpdateVendor;
    lDoNotLoad = ui->lDoNotLoad;
    lCounts = ui->lCounts;

    // The model holds FImport by reference, so it must not outlive this screen's FImport member.
    VendorModel = new TVenImportModel(FImport, this);
    VendorModel->setObjectName(QStringLiteral("VendorModel"));
    gVendors->setModel(VendorModel);
    // Fixed row heights and column widths: a file of many thousand suppliers is
    // shown without measuring every row.
    QHeaderView *rows = gVendors->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Six pixels more than the font height leaves room for the checkbox in the import column.
    rows->setDefaultSectionSize(gVendors->fontMetrics().height() + 6);
    QHeaderView *columns = gVendors->horizontalHeader();
    columns->setDefaultSectionSize(110);
    gVendors->setColumnWidth(TVenImportModel::cImport, 60);
    gVendors->setColumnWidth(TVenImportModel::cName, 220);
    gVendors->setColumnWidth(TVenImportModel::cContact, 150);
    gVendors->setColumnWidth(TVenImportModel::cReason, 260);
    gVendors->installEventFilter(this);

    buildCommands();
    HideRecordCommands();
    showLegend();

    connect(VendorModel, &TVenImportModel::edited, this, &TFmVenImport::SetPending);
    connect(gVendors, &QWidget::customContextMenuRequested, this,
            &TFmVenImport::gVendorsContextPopup);
    // A double-click always ticks and never unticks; SetAdd ignores rows that are not loadable.
    connect(gVendors, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            VendorModel->SetAdd(index.row(), true);
    });
}

TFmVenImport::~TFmVenImport()
{
    // The model reads the preview, which goes before the grid's widgets do.
    delete VendorModel;
    VendorModel = nullptr;
}

TDmVendor *TFmVenImport::DmVendor() const
{
    return static_cast<TDmVendor *>(DataModule());
}

void TFmVenImport::buildCommands()
{
    pmImport = new QMenu(this);
    pmImport->setObjectName(QStringLiteral("pmImport"));
    ImportfromCSVFile1 = pmImport->addAction(tr("&Import from CSV File"));
    ImportfromCSVFile1->setObjectName(QStringLiteral("ImportfromCSVFile1"));
    ImportfromMSExcelFile1 = pmImport->addAction(tr("Import from MS &Excel File"));
    ImportfromMSExcelFile1->setObjectName(QStringLiteral("ImportfromMSExcelFile1"));
    connect(ImportfromCSVFile1, &QAction::triggered, this, [this] { ImportfromCSVFile1Click(); });
    connect(ImportfromMSExcelFile1, &QAction::triggered, this,
            [this] { ImportfromMSExcelFile1Click(); });

    tbImport = new QToolButton(TB97);
    tbImport->setObjectName(QStringLiteral("tbImport"));
    tbImport->setToolTip(tr("Import Data"));
    tbImport->setText(tr("Import Data"));
    tbImport->setIcon(Images::GetBitmap(10));
    tbImport->setMenu(pmImport);
    tbImport->setPopupMode(QToolButton::InstantPopup);
    TB97->addSeparator();
    TB97->addWidget(tbImport);

    MainMenu1->addSeparator();
    // The same actions sit in the tool-button drop-down and in the main menu, so RightsApplied
    // enables or disables both places at once.
    MainMenu1->addAction(ImportfromCSVFile1);
    MainMenu1->addAction(ImportfromMSExcelFile1);

    pmVendors = new QMenu(this);
    pmVendors->setObjectName(QStringLiteral("pmVendors"));
    ImportVendor1 = pmVendors->addAction(tr("Import Vendor"));
    ImportVendor1->setObjectName(QStringLiteral("ImportVendor1"));
    // The default action is shown in bold in the pop-up menu.
    pmVendors->setDefaultAction(ImportVendor1);
    DontImportVendor1 = pmVendors->addAction(tr("Don't Import Vendor"));
    DontImportVendor1->setObjectName(QStringLiteral("DontImportVendor1"));
    pmVendors->addSeparator();
    SelectAllVendors1 = pmVendors->addAction(tr("Select All Vendors"));
    SelectAllVendors1->setObjectName(QStringLiteral("SelectAllVendors1"));
    UnSelectallVendors1 = pmVendors->addAction(tr("Un-Select all Vendors"));
    UnSelectallVendors1->setObjectName(QStringLiteral("UnSelectallVendors1"));
    connect(ImportVendor1, &QAction::triggered, this, [this] { ImportVendor1Click(); });
    connect(DontImportVendor1, &QAction::triggered, this, [this] { DontImportVendor1Click(); });
    connect(SelectAllVendors1, &QAction::triggered, this, [this] { SelectAllVendors1Click(); });
    connect(UnSelectallVendors1, &QAction::triggered, this, [this] { UnSelectallVendors1Click(); });
}

void TFmVenImport::showLegend()
{
    const std::pair<QLabel *, TVenImportModel::RowState> entries[] = {
        {lNewVendor, TVenImportModel::RowState::NewVendor},
        {lDuplicateVendor, TVenImportModel::RowState::DuplicateVendor},
        {lUpdateVendor, TVenImportModel::RowState::UpdateVendor},
        {lDoNotLoad, TVenImportModel::RowState::DoNotLoad},
    };
    // Each legend label takes its state's row colours; DoNotLoad has none, so its label falls back
    // to the palette's Base and Text colours, like a plain grid row.
    for (const auto &[label, state] : entries) {
        QPalette palette = label->palette();
        const QColor colour = TVenImportModel::StateColour(state);
        const QColor text = textColour(state);
        palette.setColor(QPalette::Window,
                         colour.isValid() ? colour : palette.color(QPalette::Base));
        palette.setColor(QPalette::WindowText,
                         text.isValid() ? text : palette.color(QPalette::Text));
        label->setPalette(palette);
    }
}

bool TFmVenImport::FormCloseQuery()
{
    // A file being read still needs the screen it is read into.
    if (FImporting)
        return false;
    return TFmBaseChild::FormCloseQuery();
}

void TFmVenImport::SetPending()
{
    // Marks the screen as changed through the base screen's flag and edit state, so Save and the
    // close question treat the preview as unsaved.
    FModified = true;
    SetEditState(true);
}

int TFmVenImport::FocusedRow() const
{
    const QModelIndex current = gVendors->currentIndex();
    // -1 when no cell is current; SetAdd and DeleteFocusedRow both ignore -1.
    return current.isValid() ? current.row() : -1;
}

void TFmVenImport::RightsApplied()
{
    ImportfromCSVFile1->setEnabled(CanModify());
    ImportfromMSExcelFile1->setEnabled(CanModify());
}

void TFmVenImport::ImportfromCSVFile1Click()
{
    if (FImporting || !DmVendor() || !CanModify())
        return;
    // The old preview is emptied before the file dialog opens, so cancelling the dialog leaves an
    // empty grid, not the previous file.
    VendorModel->Change([this] { FImport.Clear(); });
    lCounts->clear();
    const QString path = kit::Seam::instance().openFileName(tr("Import from CSV File"), QString(),
                                                            tr("Comma Seperated File (CSV)|*.csv"));
    // The CSV path ignores ReadFile's result: after a failure or a stop, the rows still in FImport
    // are marked as usual.
    if (!path.isEmpty())
        ReadFile(path, FileKind::Csv);
    // Runs even with no path chosen; with an empty preview it only loads the vendor list, and no
    // counts are shown.
    MarkDuplicates();
    if (FImport.Count() > 0)
        ShowReadCounts();
}

void TFmVenImport::ImportfromMSExcelFile1Click()
{
    if (FImporting || !DmVendor() || !CanModify())
        return;
    VendorModel->Change([this] { FImport.Clear(); });
    lCounts->clear();
    const QString path = kit::Seam::instance().openFileName(
        tr("Import from MS Excel File"), QString(),
        tr("MS Excel File (*.xls, *.xlsx, *.ods)|*.xls;*.xlsx;*.ods"));
    // A file that is no spreadsheet read here ends the import: nothing is marked.
    if (!path.isEmpty() && !ReadFile(path, FileKind::Spreadsheet))
        return;
    MarkDuplicates();
    if (FImport.Count() > 0)
        ShowReadCounts();
}

void TFmVenImport::ShowReadCounts()
{
    const TImportCounts counts = FImport.Counts();
    // For example, 120 rows with 100 new, 15 duplicates, 5 not loadable and 2 possible duplicates
    // give "Rows read: 120 (new: 100, duplicates: 15, not loadable: 5). Possible duplicates to
    // check: 2."; the second sentence is added only when that count is above zero.
    lCounts->setText(tr("Rows read: %1 (new: %2, duplicates: %3, not loadable: %4).")
                         .arg(counts.read)
                         .arg(counts.fresh)
                         .arg(counts.duplicates)
                         .arg(counts.notLoadable) +
                     (counts.possibleDuplicates > 0
                          ? tr(" Possible duplicates to check: %1.").arg(counts.possibleDuplicates)
                          : QString()));
}

bool TFmVenImport::ReadFile(const QString &path, FileKind kind)
{
    FImporting = true;
    // The guard clears the flag on every way out, including the early returns from the catch
    // blocks.
    const auto done = qScopeGuard([this] { FImporting = false; });
    // The file is read beside the preview and replaces it only when read whole,
    // so a stopped or failed import leaves the preview as it was.
    TVendorImport read;
    bool stopped = false;
    const auto import = [&read, &path, kind](const std::function<bool(qint64, qint64)> &progress) {
        if (kind == FileKind::Csv)
            read.ImportCsv(path, progress);
        else
            read.ImportSpreadsheet(path, progress);
    };
    try {
        // Below ProgressFileSize (256 KiB) the reader gets an empty progress function and runs
        // with no window.
        if (QFileInfo(path).size() < ProgressFileSize) {
            import({});
        } else {
            QProgressDialog progress(tr("Importing Vendor Data"), tr("Cancel"), 0, 1000, this);
            progress.setObjectName(QStringLiteral("ProgressDialog"));
            progress.setWindowTitle(tr("Importing Vendor Data"));
            // Modal for the whole application: while events are processed below,
            // nothing else can reach the screen being filled.
            progress.setWindowModality(Qt::ApplicationModal);
            progress.setMinimumDuration(0);
            progress.setAutoReset(false);
            progress.show();
            import([&progress, &stopped](qint64 done, qint64 size) {
                if (stopped)
                    return false;
            // Scales the bytes read to 0–1000: 128 KiB done of a 512 KiB file gives 250; the value
            // is clamped at 1000, and a size of 0 shows the bar full.
            progress.setValue(size > 0 ? int(std::min<qint64>(done * 1000 / size, 1000)) : 1000);
            // Lets the window repaint and take the Cancel click; the application-modal window
            // keeps other input away from this screen.
            QCoreApplication::processEvents();
            stopped = progress.wasCanceled();
            return !stopped;
        });
    }
}
catch (const kit::SheetFailure &e)
{
    kit::showError(e.message());
    // False only for the reader's message for a file that is not a spreadsheet it can read, so the
    // spreadsheet path ends without marking; every other sheet failure counts as handled.
    return e.message() != kit::SheetReader::invalidExcelMessage();
}
catch (const Failure &e)
{
    kit::showError(e.message());
    return true;
}
// A cancelled read discards what was read so far.
if (stopped)
    return true;
// The whole import is swapped in under a model reset, because the row count changes.
VendorModel->Change([this, &read] { FImport = std::move(read); });
// A file read whole is pending even before the user ticks anything.
SetPending();
return true;
}

void TFmVenImport::MarkDuplicates()
{
    TDmVendor *dm = DmVendor();
    if (!dm)
        return;
    // Rows are marked against the column size the vendor table gives for names.
    if (FImport.Count() > 0)
        FImport.MarkNotLoadable(dm->Vendor.NameSize());
    TPList vendors;
    // Every existing vendor's id and name, ordered by name, is the list both duplicate checks
    // compare against.
    DM->FillList(QStringLiteral("select v_id, v_name from vendors order by v_name"), vendors,
                 dm->TMain, {}, {});
    // Exact duplicates are marked first, then possible ones; the marks change the remark text and
    // the colours, so the grid is refreshed afterwards.
    FImport.MarkDuplicates(vendors);
    FImport.MarkPossibleDuplicates(vendors);
    VendorModel->Refresh();
}

void TFmVenImport::ImportVendor1Click()
{
    VendorModel->SetAdd(FocusedRow(), true);
}

void TFmVenImport::DontImportVendor1Click()
{
    VendorModel->SetAdd(FocusedRow(), false);
}

void TFmVenImport::SelectAllVendors1Click()
{
    VendorModel->SetAll(true);
}

void TFmVenImport::UnSelectallVendors1Click()
{
    VendorModel->SetAll(false);
}

void TFmVenImport::DeleteFocusedRow()
{
    const int row = FocusedRow();
    if (row < 0 || FImporting)
        return;
    // Anything but OK, including closing the box, keeps the row.
    if (kit::Seam::instance().message(kit::MsgType::Confirmation, tr("Delete record?"),
                                      kit::MsgButton::Ok | kit::MsgButton::Cancel) !=
        kit::MsgButton::Ok)
        return;
    // removeRows emits edited, which marks the screen pending.
    VendorModel->removeRows(row, 1);
}

void TFmVenImport::gVendorsContextPopup(const QPoint &pos)
{
    // The commands work on the focused row: the one clicked on becomes it.
    const QModelIndex index = gVendors->indexAt(pos);
    if (index.isValid())
        gVendors->setCurrentIndex(index);
    pmVendors->popup(gVendors->viewport()->mapToGlobal(pos));
}

bool TFmVenImport::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == gVendors && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Only a plain Delete is consumed; Delete with a modifier and every other key go on to the
        // grid and the base screen.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            DeleteFocusedRow();
            return true;
        }
    }
    return TFmBaseChild::eventFilter(watched, event);
}

bool TFmVenImport::SaveChanges()
{
    // A file being read or a save under way finishes first.
    if (FImporting)
        return false;
    TDmVendor *dm = DmVendor();
    if (!dm)
        return false;
    TImportSaved saved;
    try {
        saved = SaveRows(*dm);
    } catch (const TImportRowRefused &refused) {
        const QModelIndex row = VendorModel->index(refused.Row(), TVenImportModel::cName);
        gVendors->setCurrentIndex(row);
        gVendors->scrollTo(row);
        lCounts->setText(tr("Nothing was saved."));
        kit::showError(refused.message());
        return false;
    }
    if (saved.cancelled) {
        lCounts->setText(tr("Save cancelled: nothing was saved."));
        return false;
    }
    // Rows saved as new vendors are duplicates now: their colour changes.
    VendorModel->Refresh();
    lCounts->setText(tr("Vendors created: %1, updated: %2.").arg(saved.created).arg(saved.updated));
    return true;
}

TImportSaved TFmVenImport::SaveRows(TDmVendor &dm)
{
    FImporting = true;
    const auto done = qScopeGuard([this] { FImporting = false; });
    const int rows = FImport.TickedCount();
    // Below ProgressSaveRows (1000) ticked rows, the save runs with no window and cannot be
    // stopped.
    if (rows < ProgressSaveRows)
        return FImport.Save(dm);
    QProgressDialog progress(tr("Saving Vendor Data"), tr("Cancel"), 0, rows, this);
    progress.setObjectName(QStringLiteral("SaveProgressDialog"));
    progress.setWindowTitle(tr("Saving Vendor Data"));
    // Modal for the whole application, as while reading: the preview being saved
    // cannot change under the save.
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    progress.setAutoReset(false);
    progress.show();
    return FImport.Save(dm, [&progress](int written, int total) {
        // The window is updated only every 64 rows and at the last one; with 1500 rows it updates
        // at 64, 128, …, 1472 and 1500, which keeps processEvents out of most rows.
        if (written % 64 != 0 && written != total)
            return true;
        progress.setValue(written);
        QCoreApplication::processEvents();
        // A cancel makes the callback return false; SaveChanges then reads saved.cancelled and
        // reports that nothing was saved.
        return !progress.wasCanceled();
    });
}
