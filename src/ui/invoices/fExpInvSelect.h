#pragma once

#include "invoices/ExportSelection.h"

#include <QAbstractTableModel>
#include <QDialog>

class QLabel;
class QPushButton;
class QTableView;

// The selection table as a grid: "Batch?" is a check box and the only editable
// column; the amounts show in the system's money format, blank when NULL.
class TExpInvSelectModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column {
        cBatch,
        cInvoiceNumber,
        cInvoiceDate,
        cOrderNumber,
        cNet,
        cVat,
        cGross,
        ColumnCount
    };

    TExpInvSelectModel(ExportSelection &selection, const QString &moneyFormat,
                       QObject *parent = nullptr);

    void setAllTicked(bool ticked);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

signals:
    void tickedChanged();

private:
    ExportSelection &FSelection;
    QString FMoneyFormat;
};

// "Select Invoices for Export": the unexported invoices by invoice number; the user
// ticks those that belong to the new batch and closes the window (Close). "Select All" and
// "Select None" tick or untick every row, and the count and net of the ticked rows
// are shown as they change.
class TFmExpInvSelect : public QDialog {
    Q_OBJECT

public:
    TFmExpInvSelect(ExportSelection &selection, const QString &batchNumber,
                    const QString &moneyFormat, QWidget *parent = nullptr);

    QTableView *gInvoices;
    QPushButton *bSelectAll;
    QPushButton *bSelectNone;
    QPushButton *bClose;
    QLabel *lTicked;

    TExpInvSelectModel *model() const { return FModel; }

    // Shows the dialog modally over the selection.
    static void Select(ExportSelection &selection, const QString &batchNumber,
                       const QString &moneyFormat, QWidget *parent = nullptr);

private:
    void showTicked();

    ExportSelection &FSelection;
    QString FMoneyFormat;
    TExpInvSelectModel *FModel;
};
