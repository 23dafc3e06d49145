/*
 * Writes the rows of an item model to a file, as CSV through a QSaveFile or as an xlsx sheet
 * through XlsxWriter. It also adds an export command to a column list box, which picks one of the
 * two writers by the file's extension. Both writers put the horizontal header captions in the
 * first row and each cell's display text below them. A CSV write failure is raised as
 * FileWriteFailure, which the command catches and shows as a warning.
 */
#include "ListExport.h"

#include "ColumnListBox.h"
#include "PivotModel.h"
#include "base/FileWriteFailure.h"
#include "base/Seam.h"
#include "base/XlsxWriter.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>

namespace kit {

void exportListCsv(const QAbstractItemModel &model, const QString &fileName)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw FileWriteFailure(fileName, file.errorString());
    const QByteArray bytes = tableText(model, u',', QStringLiteral("\r\n")).toUtf8();
    // A short write or a failed commit leaves any existing file as it was, because QSaveFile
    // replaces the target only on commit.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw FileWriteFailure(fileName, file.errorString());
}

void exportListXlsx(const QAbstractItemModel &model, const QString &fileName,
                    const QString &sheetName)
{
    XlsxWriter out(fileName, sheetName);
    const int columns = model.columnCount();
    for (int c = 0; c < columns; ++c) {
        out.text(0, c, model.headerData(c, Qt::Horizontal).toString(), true);
        // Every column gets the same fixed width, whatever its contents.
        out.setColumnWidth(c, 24);
    }
    // The lists hold order and invoice numbers: kept as the texts they are, so that
    // leading zeros and letters stay.
    for (int r = 0; r < model.rowCount(); ++r)
        for (int c = 0; c < columns; ++c)
            out.text(r + 1, c, model.index(r, c).data().toString());
    out.close();
}

QAction *addListExport(TColumnListBox *list, const QString &sheetName)
{
    auto *action =
        new QAction(QCoreApplication::translate("kit::ListExport", "Export List..."), list);
    action->setObjectName(QStringLiteral("acExportList"));
    list->addAction(action);
    list->setContextMenuPolicy(Qt::ActionsContextMenu);
    QObject::connect(action, &QAction::triggered, list, [list, sheetName] {
        QString fileName = Seam::instance().saveFileName(
            QCoreApplication::translate("kit::ListExport", "Export List"), QString(),
            QCoreApplication::translate("kit::ListExport",
                                        "CSV files (*.csv)|*.csv|Excel workbook (*.xlsx)|*.xlsx"));
        // An empty name means the file dialog was cancelled.
        if (fileName.isEmpty())
            return;
        // A name without an extension, e.g. "orders", is saved as orders.csv. Any extension other
        // than xlsx, in any letter case, also gives CSV.
        if (QFileInfo(fileName).suffix().isEmpty())
            fileName += QStringLiteral(".csv");
        try {
            if (QFileInfo(fileName).suffix().compare(u"xlsx", Qt::CaseInsensitive) == 0)
                exportListXlsx(*list->model(), fileName, sheetName);
            else
                exportListCsv(*list->model(), fileName);
        } catch (const FileWriteFailure &e) {
            showWarning(e.message());
        }
    });
    return action;
}

} // namespace kit
