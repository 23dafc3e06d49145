/*
 * Shows a TData record set through a Qt table model: each TGridColumn names a field, which is
 * resolved to a field index, and has a kind that decides its display text, its edit value, its
 * alignment and the editor the delegate creates. The model turns the data set's row signals into
 * Qt reset, insert and remove notifications, and keeps its own FRowCount, which can be behind
 * RecordCount, showing the remaining rows as views fetch more. Edits go through setData, which
 * converts the value and checks its range, moves the data set to the row and puts it into editing.
 * TDBGrid keeps the view's current row and the data set's record in step in both directions.
 * TGridFooter draws column sums below the rows and recomputes them in a queued call after changes.
 */
#include "GridModel.h"

#include "Colours.h"
#include "DataControls.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace kit {

namespace {

// Amount text as typed: the system's decimal point or a full stop, no grouping.
std::optional<double> parseNumber(QString text, const FormatLocale &locale)
{
    text = text.trimmed();
    if (locale.decimalPoint != u'.')
        text.replace(locale.decimalPoint, u'.');
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// The decimals of a typed number (none for an exponent form, which the range decides).
int decimalsTyped(const QString &text, const FormatLocale &locale)
{
    // Counts the digits right after the first locale decimal point, or after the first full stop
    // when there is none, and stops at the first non-digit: with ',' as the point, "12,345" gives
    // 3 and "12" gives 0.
    qsizetype point = text.indexOf(locale.decimalPoint);
    if (point < 0)
        point = text.indexOf(u'.');
    if (point < 0)
        return 0;
    int digits = 0;
    for (qsizetype i = point + 1; i < text.size() && text[i].isDigit(); ++i)
        ++digits;
    return digits;
}

QString numberForEditing(double value, int decimals, const FormatLocale &locale)
{
    // The 'f' format has no grouping and no exponent, so parseNumber reads the text back
    // unchanged: 1234.5 with 2 decimals and ',' gives "1234,50".
    QString text = QString::number(value, 'f', decimals);
    if (locale.decimalPoint != u'.')
        text.replace(u'.', locale.decimalPoint);
    return text;
}

} // namespace

TGridModel::TGridModel(QObject *parent)
    : QAbstractTableModel(parent), FLocale(FormatLocale::system())
{
    // Entries are inserted with QCache's default cost of 1, so the cache holds at most 4096 cell
    // texts.
    FTextCache.setMaxCost(4096);
}

bool TGridModel::active() const
{
    return FData && FData->Active();
}

void TGridModel::resolveFields()
{
    // FFields always has one entry per column: -1 when there is no data set, otherwise whatever
    // FieldIndex returns for the column's field.
    FFields.assign(FColumns.size(), -1);
    if (!FData)
        return;
    for (size_t c = 0; c < FColumns.size(); ++c)
        FFields[c] = FData->FieldIndex(FColumns[c].field);
}

void TGridModel::changed()
{
    // Empties every footer sum, so footerSum recomputes it on its next call, and signals the
    // footer to schedule a recount.
    std::fill(FSums.begin(), FSums.end(), std::nullopt);
    emit footerChanged();
}

void TGridModel::setColumns(const std::vector<TGridColumn> &columns)
{
    // FAnnouncing stops canFetchMore, fetchMore and announceTail for the length of the reset, so a
    // view that queries the model during it cannot start a nested insert.
    FAnnouncing = true;
    beginResetModel();
    FColumns = columns;
    resolveFields();
    FTextCache.clear();
    FCacheable.assign(FColumns.size(), Cacheable::Unknown);
    FSums.assign(FColumns.size(), std::nullopt);
    endResetModel();
    FAnnouncing = false;
    changed();
}

void TGridModel::setColumn(int column, const TGridColumn &settings)
{
    TGridColumn &old = FColumns[size_t(column)];
    // Field names compare case-insensitively, as in columnOf; only a change of field resolves
    // indices again and drops cached texts, while a change of caption or format only redraws the
    // column.
    const bool otherField = old.field.compare(settings.field, Qt::CaseInsensitive) != 0;
    old = settings;
    if (otherField) {
        resolveFields();
        FCacheable[size_t(column)] = Cacheable::Unknown;
        FTextCache.clear();
    }
    emit headerDataChanged(Qt::Horizontal, column, column);
    // A row range is emitted only when there is at least one row, because index(-1, column) would
    // be invalid.
    if (FRowCount > 0)
        emit dataChanged(index(0, column), index(FRowCount - 1, column));
    changed();
}

int TGridModel::columnOf(const QString &field) const
{
    for (size_t c = 0; c < FColumns.size(); ++c) {
        if (FColumns[c].field.compare(field, Qt::CaseInsensitive) == 0)
            return int(c);
    }
    return -1;
}

void TGridModel::setDataSet(TData *data)
{
    // Setting the same data set again keeps its connections and the rows already shown.
    if (data == FData)
        return;
    for (const auto &c : FConnections)
        disconnect(c);
    FConnections.clear();
    FAnnouncing = true;
    beginResetModel();
    FData = data;
    // Only the rows the data set holds now are shown; rows it loads later reach the views through
    // rowsAppended or fetchMore.
    FRowCount = active() ? FData->RecordCount() : 0;
    resolveFields();
    FTextCache.clear();
    FCacheable.assign(FColumns.size(), Cacheable::Unknown);
    endResetModel();
    FAnnouncing = false;
    if (data) {
        // The connections are kept so that changing to another data set disconnects exactly these;
        // destruction of the data set is handled as a reset.
        FConnections = {
            connect(data, &TData::rowsReset, this, &TGridModel::dataReset),
            connect(data, &TData::rowsAppended, this, &TGridModel::rowsAppended),
            connect(data, &TData::rowInserted, this, &TGridModel::rowInserted),
            connect(data, &TData::rowRemoved, this, &TGridModel::rowRemoved),
            connect(data, &TData::rowChanged, this, &TGridModel::rowChanged),
            connect(data, &TData::currentChanged, this, &TGridModel::currentMoved),
            connect(data, &QObject::destroyed, this, &TGridModel::dataReset),
        };
    }
    changed();
}

void TGridModel::setReadOnly(bool readOnly)
{
    FReadOnly = readOnly;
    // Every cell's flags depend on FReadOnly, so all cells are announced as changed and views
    // query them again.
    if (FRowCount > 0 && !FColumns.empty())
        emit dataChanged(index(0, 0), index(FRowCount - 1, columnCount() - 1));
}

void TGridModel::setFormatLocale(const FormatLocale &locale)
{
    FLocale = locale;
    // Number and date texts depend on the locale, so all cells are redrawn and the footer sums are
    // recounted.
    if (FRowCount > 0 && !FColumns.empty())
        emit dataChanged(index(0, 0), index(FRowCount - 1, columnCount() - 1));
    changed();
}

int TGridModel::fieldSize(int column) const
{
    // 0 when there is no data set, the column is out of range or its field is unresolved.
    if (!FData || column < 0 || size_t(column) >= FFields.size() || FFields[size_t(column)] < 0)
        return 0;
    return FData->FieldSize(FFields[size_t(column)]);
}

// --- following the data set -------------------------------------------------

void TGridModel::dataReset()
{
    // Besides the reset, clears any insert or remove mapping still pending, so sourceRow maps rows
    // one to one again.
    FAnnouncing = true;
    beginResetModel();
    FRowCount = active() ? FData->RecordCount() : 0;
    FPendingRow = -1;
    FPendingDelta = 0;
    resolveFields();
    FTextCache.clear();
    FCacheable.assign(FColumns.size(), Cacheable::Unknown);
    endResetModel();
    FAnnouncing = false;
    changed();
}

void TGridModel::announceTail()
{
    // Does nothing during another notification or when the data set holds no more rows than are
    // shown; otherwise it shows rows FRowCount to RecordCount-1 in one insert. Example: with 50
    // rows shown and 80 loaded, rows 50 to 79 are inserted and FRowCount becomes 80.
    if (!active() || FAnnouncing)
        return;
    const int count = FData->RecordCount();
    if (count <= FRowCount)
        return;
    FAnnouncing = true;
    beginInsertRows(QModelIndex(), FRowCount, count - 1);
    FRowCount = count;
    endInsertRows();
    FAnnouncing = false;
    changed();
}

void TGridModel::rowsAppended()
{
    announceTail();
}

void TGridModel::rowInserted(int row)
{
    // Cache keys contain the row number, and an insert shifts every later row, so the whole cache
    // is dropped.
    FTextCache.clear();
    if (!active() || row < 0)
        return;
    if (row > FRowCount) {
        // Behind rows the views have not been shown yet: show them all.
        announceTail();
        return;
    }
    FAnnouncing = true;
    // Inside beginInsertRows the data set already holds the new row while views still count the
    // old rows, so sourceRow maps each view row from the insert point onwards one further down;
    // the mapping is cleared before FRowCount grows and endInsertRows brings the layouts back into
    // line.
    FPendingRow = row;
    FPendingDelta = 1;
    beginInsertRows(QModelIndex(), row, row);
    FPendingRow = -1;
    FPendingDelta = 0;
    ++FRowCount;
    endInsertRows();
    FAnnouncing = false;
    changed();
}

void TGridModel::rowRemoved(int row)
{
    FTextCache.clear();
    // A row the views never had still changes the sums, so only the footer is told.
    if (row < 0 || row >= FRowCount) {
        changed();
        return;
    }
    FAnnouncing = true;
    // Inside beginRemoveRows the data set has already lost the row: sourceRow maps the removed
    // view row to -1 (no value) and each later row one back. Example: removing row 3 of 10 maps
    // view row 3 to -1 and view row 7 to source row 6.
    FPendingRow = row;
    FPendingDelta = -1;
    beginRemoveRows(QModelIndex(), row, row);
    FPendingRow = -1;
    FPendingDelta = 0;
    --FRowCount;
    endRemoveRows();
    FAnnouncing = false;
    changed();
}

void TGridModel::rowChanged(int row)
{
    if (row >= 0 && row < FRowCount) {
        for (size_t c = 0; c < FColumns.size(); ++c)
            FTextCache.remove((quint64(quint32(row)) << 16) | c);
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
    changed();
}

void TGridModel::currentMoved(int row)
{
    // A delete can leave the data set on a row the views have not been shown.
    if (active() && row >= FRowCount)
        announceTail();
}

// Example for an insert at row 4: view row 4 still means the old row, which the data set now holds
// at row 5, so it reads source row 5.
int TGridModel::sourceRow(int row) const
{
    if (FPendingDelta > 0 && row >= FPendingRow)
        return row + 1;
    if (FPendingDelta < 0 && row >= FPendingRow)
        return row == FPendingRow ? -1 : row - 1;
    return row;
}

// --- reading ------------------------------------------------------------------

QVariant TGridModel::cellValue(int row, int column) const
{
    if (!active() || column < 0 || size_t(column) >= FFields.size())
        return QVariant();
    const int field = FFields[size_t(column)];
    const int source = sourceRow(row);
    // A computed column calls its value function on every call, with no field and no cache; the
    // function is called only for a row the data set holds.
    if (source >= 0 && FColumns[size_t(column)].value)
        return FColumns[size_t(column)].value(*FData, source);
    if (field < 0 || source < 0)
        return QVariant();
    TData *data = FData;
    // The current record, in any state other than Browse, may hold values not yet posted, so it is
    // read fresh and never cached.
    const bool editing = source == data->RecNo() && data->GetState() != TData::State::Browse;
    Cacheable &cacheable = FCacheable[size_t(column)];
    // Example: source row 5, column 2 gives 5 << 16 | 2 = 327682.
    const quint64 key = (quint64(quint32(source)) << 16) | quint64(column);
    if (cacheable == Cacheable::Yes && !editing) {
        if (const QString *text = FTextCache.object(key))
            return *text;
    }
    QVariant value = data->Value(source, field);
    // Whether a column is cached is decided once, on its first valid value, and stays so until the
    // columns or the data set change.
    if (cacheable == Cacheable::Unknown && value.isValid()) {
        // Only text blobs have text without a declared size.
        cacheable = data->FieldSize(field) == 0 && value.typeId() == QMetaType::QString
                        ? Cacheable::Yes
                        : Cacheable::No;
    }
    if (cacheable == Cacheable::Yes && !editing && value.isValid())
        FTextCache.insert(key, new QString(value.toString()));
    return value;
}

QString TGridModel::numberFormat(const TGridColumn &column) const
{
    // The column's own display format wins; otherwise a currency column gets amountFormat from the
    // locale's symbol and decimals, and a plain number an empty format that is left to
    // formatFloat.
    if (!column.displayFormat.isEmpty())
        return column.displayFormat;
    if (column.kind == TGridColumn::Kind::Currency)
        return amountFormat(FLocale.currencySymbol, FLocale.currencyDecimals);
    return QString();
}

QString TGridModel::displayText(int column, const QVariant &value) const
{
    if (!value.isValid())
        return QString();
    const TGridColumn &c = FColumns[size_t(column)];
    switch (c.kind) {
    case TGridColumn::Kind::Number:
    case TGridColumn::Kind::Currency: {
        bool ok = false;
        const double number = value.toDouble(&ok);
        // A value that does not convert to a number is shown as its plain text instead.
        return ok ? formatFloat(numberFormat(c), number, FLocale) : value.toString();
    }
    case TGridColumn::Kind::Date:
        return value.toDateTime().date().toString(shortDateFormat());
    case TGridColumn::Kind::CheckBox:
        // A check box cell shows only its check state, never text.
        return QString();
    case TGridColumn::Kind::Text:
    case TGridColumn::Kind::MultiLine:
    case TGridColumn::Kind::PickList:
        break;
    }
    return value.toString();
}

QVariant TGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !checkIndex(index))
        return QVariant();
    const TGridColumn &c = FColumns[size_t(index.column())];
    using Kind = TGridColumn::Kind;
    switch (role) {
    case Qt::DisplayRole:
        if (c.kind == Kind::CheckBox)
            return QVariant();
        return displayText(index.column(), cellValue(index.row(), index.column()));
    // Gives editors typed values: a double for numbers, a QDate for dates, a bool for check boxes
    // and a string otherwise; an absent value stays invalid, so an editor can tell empty from
    // zero.
    case Qt::EditRole: {
        const QVariant value = cellValue(index.row(), index.column());
        switch (c.kind) {
        case Kind::Number:
        case Kind::Currency:
            return value.isValid() ? QVariant(value.toDouble()) : QVariant();
        case Kind::Date:
            return value.isValid() ? QVariant(value.toDateTime().date()) : QVariant();
        case Kind::CheckBox:
            return value.toString() == c.checkedValue;
        case Kind::Text:
        case Kind::MultiLine:
        case Kind::PickList:
            break;
        }
        return value.toString();
    }
    case Qt::CheckStateRole:
        if (c.kind != Kind::CheckBox)
            return QVariant();
        // Only the exact checked value counts as ticked.
        return int(cellValue(index.row(), index.column()).toString() == c.checkedValue
                       ? Qt::Checked
                       : Qt::Unchecked);
    case Qt::TextAlignmentRole:
        if (c.kind == Kind::Number || c.kind == Kind::Currency)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (c.kind == Kind::CheckBox)
            return int(Qt::AlignCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        // Only the one cell set by setMarkedCell gets the required-field colour.
        if (index.row() == FMarkedRow && index.column() == FMarkedColumn)
            return requiredFieldColour();
        return QVariant();
    case Qt::ForegroundRole:
        // The palette's text may be light (a dark desktop); the mark stays yellow.
        if (index.row() == FMarkedRow && index.column() == FMarkedColumn)
            return textOn(requiredFieldColour());
        return QVariant();
    case Qt::ToolTipRole:
        // A multi-line cell shows its whole text as a tooltip, because the cell itself shows one
        // line.
        if (c.kind == Kind::MultiLine) {
            const QVariant value = cellValue(index.row(), index.column());
            if (value.isValid())
                return value.toString();
        }
        return QVariant();
    default:
        return QVariant();
    }
}

void TGridModel::setMarkedCell(int row, int column)
{
    // The old marked cell is redrawn before the mark moves and the new one after, each only when
    // it lies inside the grid; a negative row clears the mark, column included.
    const auto update = [this] {
        if (FMarkedRow >= 0 && FMarkedRow < FRowCount && FMarkedColumn >= 0 &&
            FMarkedColumn < columnCount()) {
            const QModelIndex cell = index(FMarkedRow, FMarkedColumn);
            emit dataChanged(cell, cell, {Qt::BackgroundRole, Qt::ForegroundRole});
        }
    };
    update();
    FMarkedRow = row;
    FMarkedColumn = row < 0 ? -1 : column;
    update();
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        size_t(section) < FColumns.size())
        return FColumns[size_t(section)].caption;
    return QAbstractTableModel::headerData(section, orientation, role);
}

int TGridModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : FRowCount;
}

int TGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(FColumns.size());
}

bool TGridModel::canFetchMore(const QModelIndex &parent) const
{
    // More is available when loaded rows are not shown yet or the data set itself can load more,
    // but never during another notification.
    return !parent.isValid() && active() && !FAnnouncing &&
           (FRowCount < FData->RecordCount() || FData->CanFetchMore());
}

void TGridModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || !active() || FAnnouncing)
        return;
    // Rows already loaded are shown first; only when all of them are shown is the data set asked
    // for FetchBatch more.
    if (FRowCount < FData->RecordCount())
        announceTail();
    else
        FData->FetchMore(FetchBatch);
}

// --- editing ------------------------------------------------------------------

bool TGridModel::editable(int column) const
{
    // A computed column, a column with no resolved field, a read-only grid or column, or an
    // inactive data set each make a cell not editable.
    return !FReadOnly && !FColumns[size_t(column)].readOnly && !FColumns[size_t(column)].value &&
           active() && FFields[size_t(column)] >= 0;
}

Qt::ItemFlags TGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || !checkIndex(index))
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    // A check box cell is toggled through CheckStateRole instead of being opened in an editor.
    if (editable(index.column())) {
        if (FColumns[size_t(index.column())].kind == TGridColumn::Kind::CheckBox)
            flags |= Qt::ItemIsUserCheckable;
        else
            flags |= Qt::ItemIsEditable;
    }
    return flags;
}

// Converts what an editor or a check toggle delivers into the value stored in the field. nullopt
// refuses the edit, and why is set only for number refusals, so setData reports those and drops
// the others without a word; an invalid QVariant result stores NULL.
std::optional<QVariant> TGridModel::fieldValueFor(int column, const QVariant &value, int role,
                                                  std::optional<Refusal> &why) const
{
    const TGridColumn &c = FColumns[size_t(column)];
    using Kind = TGridColumn::Kind;
    // A check toggle maps Qt::Checked to checkedValue and any other state to uncheckedValue.
    if (role == Qt::CheckStateRole) {
        if (c.kind != Kind::CheckBox)
            return std::nullopt;
        return QVariant(value.toInt() == Qt::Checked ? c.checkedValue : c.uncheckedValue);
    }
    if (role != Qt::EditRole)
        return std::nullopt;
    switch (c.kind) {
    case Kind::Number:
    case Kind::Currency: {
        if (!value.isValid())
            return QVariant();
        std::optional<double> number;
        bool tooManyDecimals = false;
        // Typed text is checked for its decimals before it is parsed, so strictDecimals refuses
        // "1,255" in a 2-decimal column although it parses; a double from a spin box skips this
        // check.
        if (value.typeId() == QMetaType::QString) {
            const QString text = value.toString().trimmed();
            if (text.isEmpty())
                return QVariant();
            tooManyDecimals = c.strictDecimals && decimalsTyped(text, FLocale) > c.decimals;
            number = parseNumber(text, FLocale);
        } else {
            bool ok = false;
            const double d = value.toDouble(&ok);
            if (ok)
                number = d;
        }
        // The checks run in this order and the first failure wins. Example: with minimum 0, "-5"
        // gives BelowMinimum; NaN and infinity count as not a number.
        if (!number || !std::isfinite(*number))
            why = Refusal::NotANumber;
        else if (tooManyDecimals)
            why = Refusal::TooManyDecimals;
        else if (c.minimum && *number < *c.minimum)
            why = Refusal::BelowMinimum;
        else if (c.maximum && *number > *c.maximum)
            why = Refusal::AboveMaximum;
        if (why)
            return std::nullopt;
        return QVariant(*number);
    }
    case Kind::Date:
        if (value.typeId() == QMetaType::QDate) {
            const QDate date = value.toDate();
            // A date is stored as the start of its day; an invalid date clears the field.
            return date.isValid() ? QVariant(date.startOfDay()) : QVariant();
        }
        return value.toDateTime().isValid() ? QVariant(value.toDateTime()) : QVariant();
    case Kind::CheckBox:
        if (value.typeId() == QMetaType::Bool)
            return QVariant(value.toBool() ? c.checkedValue : c.uncheckedValue);
        if (value.toString() == c.checkedValue || value.toString() == c.uncheckedValue)
            return QVariant(value.toString());
        return std::nullopt;
    case Kind::PickList: {
        const QString text = value.toString();
        // The pick list offers only existing codes; no text clears the cell.
        if (text.isEmpty())
            return QVariant();
        // Text that is not in the pick list is refused without a reason, so nothing is reported.
        return c.pickList.contains(text) ? std::optional<QVariant>(text) : std::nullopt;
    }
    case Kind::Text:
    case Kind::MultiLine:
        break;
    }
    // An emptied cell stores NULL, so that "not null" columns refuse it.
    const QString text = value.toString();
    return text.isEmpty() ? QVariant() : QVariant(text);
}

bool TGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !checkIndex(index) || !editable(index.column()))
        return false;
    std::optional<Refusal> why;
    const std::optional<QVariant> fieldValue = fieldValueFor(index.column(), value, role, why);
    if (!fieldValue) {
        if (why) {
            // The reported entry is the trimmed text as typed, or the number written in the C
            // locale at shortest precision, so 2.5 comes out as "2.5" whatever the user's locale.
            const QString entered =
                value.typeId() == QMetaType::QString
                    ? value.toString().trimmed()
                    : QLocale::c().toString(value.toDouble(), 'f', QLocale::FloatingPointShortest);
            emit numberRefused(index.row(), index.column(), entered, *why);
        }
        return false;
    }
    TData *data = FData;
    const int row = index.row();
    // Moving to another row posts the row being edited, as leaving a row does.
    if (data->RecNo() != row && !data->MoveTo(row))
        return false;
    // The first change to a row being browsed puts the data set into editing; a row already in
    // another state is left in it.
    if (data->GetState() == TData::State::Browse)
        data->Edit();
    // The value goes into the current record through SetCurrentValue; posting it is left to the
    // data set.
    data->SetCurrentValue(FFields[size_t(index.column())], *fieldValue);
    const TGridColumn &c = FColumns[size_t(index.column())];
    if (c.kind == TGridColumn::Kind::PickList && fieldValue->isValid())
        emit pickListCloseUp(row, index.column(), int(c.pickList.indexOf(fieldValue->toString())));
    emit cellEdited(row, index.column());
    return true;
}

// --- footer sums ----------------------------------------------------------------

double TGridModel::footerSum(int column)
{
    // The first request for a column loads every record with FetchAll, shows all of them, then
    // sums every valid value as a double, skipping NULLs. The result stays in FSums until
    // changed() empties it. Example: 2.5, NULL and 4 give 6.5.
    if (!active() || column < 0 || size_t(column) >= FColumns.size())
        return 0;
    const auto &computed = FColumns[size_t(column)].value;
    // A column with neither a field nor a value function sums to 0.
    if (FFields[size_t(column)] < 0 && !computed)
        return 0;
    if (FSums[size_t(column)])
        return *FSums[size_t(column)];
    FData->FetchAll();
    announceTail();
    const int field = FFields[size_t(column)];
    double sum = 0;
    const int count = FData->RecordCount();
    for (int row = 0; row < count; ++row) {
        const QVariant value = computed ? computed(*FData, row) : FData->Value(row, field);
        if (value.isValid())
            sum += value.toDouble();
    }
    FSums[size_t(column)] = sum;
    return sum;
}

QString TGridModel::footerText(int column)
{
    if (column < 0 || size_t(column) >= FColumns.size() || !active())
        return QString();
    const TGridColumn &c = FColumns[size_t(column)];
    if (!c.footerSum)
        return QString();
    // The footer has its own format when one is set; otherwise it uses the same number format as
    // the cells.
    const QString format = c.footerFormat.isEmpty() ? numberFormat(c) : c.footerFormat;
    return formatFloat(format, footerSum(column), FLocale);
}

// ---------------------------------------------------------------------------

namespace {

// Property on each editor that holds what the editor showed when it was opened.
constexpr char shownProperty[] = "tavermossShown";

// What one of the delegate's editors holds, as setData takes it; invalid for an
// editor of another kind.
QVariant editorValue(const QWidget *editor)
{
    // Each editor kind from createEditor gives the value type that fieldValueFor expects: a string
    // from a combo, memo or line edit, a double from the spin box, a QDate from the date editor.
    if (auto *box = qobject_cast<const QComboBox *>(editor))
        return box->currentText();
    if (auto *memo = qobject_cast<const QPlainTextEdit *>(editor))
        return memo->toPlainText();
    if (auto *spin = qobject_cast<const QDoubleSpinBox *>(editor))
        return spin->value();
    if (auto *date = qobject_cast<const QDateEdit *>(editor))
        return date->date();
    if (auto *edit = qobject_cast<const QLineEdit *>(editor))
        return edit->text();
    return QVariant();
}

} // namespace

TGridDelegate::TGridDelegate(TGridModel *model, QObject *parent)
    : QStyledItemDelegate(parent), FModel(model)
{}

QWidget *TGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    const TGridColumn &c = FModel->column(index.column());
    using Kind = TGridColumn::Kind;
    switch (c.kind) {
    case Kind::PickList: {
        // A combo that is not editable offers only the pick list's entries.
        auto *box = new QComboBox(parent);
        box->addItems(c.pickList);
        box->setFrame(false);
        return box;
    }
    case Kind::MultiLine: {
        auto *memo = new QPlainTextEdit(parent);
        memo->setFrameShape(QFrame::Box);
        // Tab goes on to the next cell, as from every other cell, instead of being
        // typed into the text: lines are entered by keyboard alone.
        memo->setTabChangesFocus(true);
        return memo;
    }
    case Kind::Number: {
        auto *spin = new QDoubleSpinBox(parent);
        spin->setDecimals(c.decimals);
        // As wide as an amount editor takes: an entry beyond the column's own bounds
        // reaches the model, which refuses it and says why, instead of keys that are
        // silently ignored.
        spin->setRange(-1e15, 1e15);
        spin->setFrame(false);
        spin->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return spin;
    }
    case Kind::Currency: {
        auto *edit = new QLineEdit(parent);
        // Currency uses a line edit instead of a spin box, so the typed text, with the locale's
        // decimal point, reaches fieldValueFor, where decimals and bounds are checked; the
        // validator only shapes what may be typed.
        edit->setValidator(new QRegularExpressionValidator(
            amountInputPattern(FModel->formatLocale(), c.decimals), edit));
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        edit->setFrame(false);
        return edit;
    }
    case Kind::Date: {
        auto *date = new QDateEdit(parent);
        date->setCalendarPopup(true);
        date->setDisplayFormat(shortDateFormat());
        date->setFrame(false);
        return date;
    }
    case Kind::CheckBox:
        // Check boxes are toggled in place through CheckStateRole and have no editor.
        return nullptr;
    case Kind::Text:
        break;
    }
    // Plain text uses the delegate's default editor when that is a line edit, limited to the
    // field's declared size when it has one.
    auto *edit =
        qobject_cast<QLineEdit *>(QStyledItemDelegate::createEditor(parent, option, index));
    if (!edit)
        edit = new QLineEdit(parent);
    const int size = FModel->fieldSize(index.column());
    if (size > 0)
        edit->setMaxLength(size);
    keepToOneLine(edit);
    return edit;
}

void TGridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const TGridColumn &c = FModel->column(index.column());
    const QVariant value = index.data(Qt::EditRole);
    if (auto *box = qobject_cast<QComboBox *>(editor)) {
        // A value not in the list gives -1, which leaves the combo with nothing selected.
        box->setCurrentIndex(box->findText(value.toString()));
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(editor)) {
        memo->setPlainText(value.toString());
    } else if (auto *spin = qobject_cast<QDoubleSpinBox *>(editor)) {
        spin->setValue(value.toDouble());
    } else if (auto *date = qobject_cast<QDateEdit *>(editor)) {
        // An empty date cell opens the editor on today.
        date->setDate(value.isValid() ? value.toDate() : QDate::currentDate());
    } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        // The amount is written with the column's decimals and the locale's decimal point,
        // matching the validator and parseNumber.
        if (c.kind == TGridColumn::Kind::Currency)
            edit->setText(value.isValid() ? numberForEditing(value.toDouble(), c.decimals,
                                                             FModel->formatLocale())
                                          : QString());
        else
            edit->setText(value.toString());
    } else {
        QStyledItemDelegate::setEditorData(editor, index);
    }
    // What the editor starts by showing: leaving it so must not touch the row.
    editor->setProperty(shownProperty, editorValue(editor));
}

void TGridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                 const QModelIndex &index) const
{
    // The spin box's value is first taken from its text, so digits typed but not yet interpreted
    // are not lost.
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(editor))
        spin->interpretText();
    const QVariant value = editorValue(editor);
    if (!value.isValid()) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // Only a changed value is written, so opening and leaving an editor neither moves the data set
    // nor puts the row into editing. Example: a date editor opened on an empty cell shows today,
    // and closing it unchanged stores nothing.
    if (value != editor->property(shownProperty))
        model->setData(index, value);
}

// The view installs the delegate as the event filter of each editor. In the multi-line editor,
// Return or Enter with Shift or Control types a line break, and on its own commits and closes the
// editor; the key is used up either way.
bool TGridDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *memo = qobject_cast<QPlainTextEdit *>(object);
    if (memo && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) {
                memo->insertPlainText(QStringLiteral("\n"));
            } else {
                emit commitData(memo);
                emit closeEditor(memo, QAbstractItemDelegate::SubmitModelCache);
            }
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

void TGridDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    if (FModel->column(index.column()).kind == TGridColumn::Kind::MultiLine) {
        // Several lines of room, over the rows below.
        QRect rect = option.rect;
        // At least five rows or five lines of text, whichever is taller, from the cell's top edge.
        rect.setHeight(std::max(rect.height() * 5, editor->fontMetrics().height() * 5));
        editor->setGeometry(rect);
        return;
    }
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
}

// ---------------------------------------------------------------------------

TDBGrid::TDBGrid(QWidget *parent) : QTableView(parent), FModel(new TGridModel(this))
{
    setModel(FModel);
    setItemDelegate(new TGridDelegate(FModel, this));
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    // AnyKeyPressed lets typing on a selected cell start editing it straight away.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // Rows of one height: the view never measures rows, however many there are.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Every row is one line of the font plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->hide();
    FFooter = new TGridFooter(this, FModel);
    // Moving the view's current row moves the data set's record, except while followDataSet moves
    // the view itself, which would otherwise loop back.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                TData *data = dataSet();
                if (FFollowing || !current.isValid() || !data || !data->Active())
                    return;
                if (data->RecNo() != current.row())
                    data->MoveTo(current.row());
            });
    // Either signal can mean the columns or their footerSum settings changed, so whether the
    // footer is shown is decided again.
    connect(FModel, &QAbstractItemModel::modelReset, this, &TDBGrid::updateFooterVisibility);
    connect(FModel, &QAbstractItemModel::headerDataChanged, this, &TDBGrid::updateFooterVisibility);
    updateFooterVisibility();
}

void TDBGrid::setDataSet(TData *data)
{
    // The previous data set's connection goes before the new one is made.
    disconnect(FCurrentConnection);
    FModel->setDataSet(data);
    if (data)
        FCurrentConnection = connect(data, &TData::currentChanged, this, &TDBGrid::followDataSet);
    // Puts the view's current cell on the data set's record; with no data set, or an inactive one,
    // the view is left as it is.
    followDataSet(data && data->Active() ? data->RecNo() : -1);
}

void TDBGrid::followDataSet(int row)
{
    // FFollowing marks moves of the view caused by the data set: the currentRowChanged handler
    // then leaves the data set alone, and commitData writes nothing.
    FFollowing = true;
    if (row >= 0 && row < FModel->rowCount()) {
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        setCurrentIndex(FModel->index(row, column));
    }
    FFollowing = false;
}

void TDBGrid::commitData(QWidget *editor)
{
    // When the data set moves by itself (a line added, a row deleted) an open
    // editor belongs to a row that is no longer the one being edited: it closes
    // without writing, rather than moving the data set back.
    if (FFollowing)
        return;
    QTableView::commitData(editor);
}

// Tab and Backtab (MoveNext and MovePrevious) skip cells that cannot be filled in. From the plain
// step, the walk goes through visual columns, wrapping to the next or previous row and skipping
// hidden columns, and stops at the first editable or checkable cell. Example: with columns A and C
// editable and B read-only, Tab from A passes B and lands on C.
QModelIndex TDBGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex next = QTableView::moveCursor(action, modifiers);
    if ((action != MoveNext && action != MovePrevious) || !next.isValid())
        return next;
    const auto fillable = [](const QModelIndex &index) {
        return bool(index.flags() & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable));
    };
    if (fillable(next))
        return next;
    const QHeaderView *header = horizontalHeader();
    const int columns = header->count();
    const int step = action == MoveNext ? 1 : -1;
    int row = next.row();
    int visual = header->visualIndex(next.column());
    // At most the rest of this row and the whole of the next: a grid with no cell to
    // fill in keeps the plain step.
    for (int tries = 0; tries < 2 * columns; ++tries) {
        visual += step;
        if (visual >= columns) {
            visual = 0;
            ++row;
        } else if (visual < 0) {
            visual = columns - 1;
            --row;
        }
        // At the first or last row the walk stops and the plain step is kept.
        if (row < 0 || row >= FModel->rowCount())
            break;
        const int column = header->logicalIndex(visual);
        if (isColumnHidden(column))
            continue;
        const QModelIndex candidate = FModel->index(row, column);
        if (fillable(candidate))
            return candidate;
    }
    return next;
}

int TDBGrid::sizeHintForColumn(int column) const
{
    // A column's width also allows for its footer sum when the footer is shown, so recompute can
    // widen money columns to fit their totals.
    const int rows = QTableView::sizeHintForColumn(column);
    const QString sum = FFooter && !FFooter->isHidden() ? FFooter->text(column) : QString();
    if (sum.isEmpty())
        return rows;
    // The footer draws its sums in bold, inside a margin of 4 on either side.
    QFont bold = font();
    bold.setBold(true);
    // The extra 10 is the 4-pixel margin on each side plus 2 pixels to spare.
    return std::max(rows, QFontMetrics(bold).horizontalAdvance(sum) + 10);
}

void TDBGrid::updateFooterVisibility()
{
    const auto &columns = FModel->columns();
    // The footer is shown only while some column has a footer sum.
    const bool any = std::any_of(columns.begin(), columns.end(),
                                 [](const TGridColumn &c) { return c.footerSum; });
    FFooter->setVisible(any);
    // Geometry first, so the viewport's bottom margin matches whether the footer is shown, then
    // the sums are recounted.
    updateGeometries();
    FFooter->recompute();
}

void TDBGrid::updateGeometries()
{
    QTableView::updateGeometries();
    // The table view sets its margins for its headers; the footer takes a strip
    // below the rows, between them and the horizontal scroll bar.
    QMargins margins = viewportMargins();
    // The bottom margin is the footer's height, or 0 when it is hidden; margins are set only when
    // they differ.
    margins.setBottom(FFooter && !FFooter->isHidden() ? FFooter->sizeHint().height() : 0);
    if (margins != viewportMargins())
        setViewportMargins(margins);
    if (FFooter && !FFooter->isHidden()) {
        const QRect rows = viewport()->geometry();
        // QRect::bottom is top + height - 1, so + 1 puts the footer directly below the last row's
        // pixels, in the grid's own coordinates.
        FFooter->setGeometry(rows.left(), rows.bottom() + 1, rows.width(), margins.bottom());
    }
}

// ---------------------------------------------------------------------------

TGridFooter::TGridFooter(TDBGrid *grid, TGridModel *model)
    : QWidget(grid), FGrid(grid), FModel(model)
{
    // Data changes schedule a recount; resizing, moving or scrolling columns only redraws the
    // footer, since the texts stay the same.
    connect(model, &TGridModel::footerChanged, this, &TGridFooter::schedule);
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this,
            qOverload<>(&QWidget::update));
    connect(grid->horizontalHeader(), &QHeaderView::sectionMoved, this,
            qOverload<>(&QWidget::update));
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            qOverload<>(&QWidget::update));
}

void TGridFooter::schedule()
{
    // Several footerChanged signals in one pass of the event loop lead to a single queued
    // recompute; FScheduled is cleared before it runs, so a change during the recount schedules
    // another.
    if (FScheduled)
        return;
    FScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FScheduled = false;
            recompute();
        },
        Qt::QueuedConnection);
}

void TGridFooter::recompute()
{
    QStringList texts;
    // footerText can load and show every record through footerSum, so the first recount of a
    // summed column may insert rows into the view.
    for (int c = 0; c < FModel->columnCount(); ++c)
        texts.append(FModel->footerText(c));
    FTexts = texts;
    // An amount or a sum wider than its column (a total in millions under prices in
    // thousands) would lose its first digits: a money column widens for it, whether it
    // is sized to its contents or by the user; a stretched one takes what is left.
    QHeaderView *header = FGrid->horizontalHeader();
    for (int c = 0; c < FModel->columnCount(); ++c) {
        // Currency columns are checked even without a sum, because their cell amounts can also be
        // wider than the column.
        const bool money =
            !FTexts[c].isEmpty() || FModel->column(c).kind == TGridColumn::Kind::Currency;
        if (!money || header->isSectionHidden(c))
            continue;
        const QHeaderView::ResizeMode mode = header->sectionResizeMode(c);
        const int needed = FGrid->sizeHintForColumn(c);
        if (header->sectionSize(c) >= needed)
            continue;
        // A column sized to its contents is resized again and an interactive one is set to the
        // width needed; stretched and fixed columns are left as they are.
        if (mode == QHeaderView::ResizeToContents)
            FGrid->resizeColumnToContents(c);
        else if (mode == QHeaderView::Interactive)
            header->resizeSection(c, needed);
    }
    update();
}

QString TGridFooter::text(int column) const
{
    // An out-of-range column gives an empty text.
    return FTexts.value(column);
}

QSize TGridFooter::sizeHint() const
{
    // Only the height matters, one line of the font plus 8; the width comes from updateGeometries.
    return QSize(0, fontMetrics().height() + 8);
}

void TGridFooter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().button());
    painter.setPen(palette().mid().color());
    painter.drawLine(0, 0, width(), 0);
    painter.setPen(palette().buttonText().color());
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    const QHeaderView *header = FGrid->horizontalHeader();
    // Each sum is drawn right-aligned under its column at the header's position in the viewport,
    // so it follows horizontal scrolling and moved columns, inside the 4-pixel margin that
    // sizeHintForColumn allows for.
    for (int c = 0; c < FTexts.size(); ++c) {
        if (FTexts[c].isEmpty() || header->isSectionHidden(c))
            continue;
        const QRect cell(header->sectionViewportPosition(c), 1, header->sectionSize(c),
                         height() - 1);
        painter.drawText(cell.adjusted(4, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, FTexts[c]);
    }
}

} // namespace kit
