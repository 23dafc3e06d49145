#pragma once

#include <QString>

class QAction;
class QAbstractItemModel;

namespace kit {

class TColumnListBox;

// Export of a screen's result list to a file: the list's pop-up menu (right click,
// or the Menu key / Shift+F10 on the list) gets "Export List...", which asks for a
// file and writes the list's captions and rows as a CSV file or, for a name ending
// .xlsx, as an Excel workbook titled sheetName. Returns the command.
QAction *addListExport(TColumnListBox *list, const QString &sheetName);

// Raise FileWriteFailure when the file cannot be written.
void exportListCsv(const QAbstractItemModel &model, const QString &fileName);
void exportListXlsx(const QAbstractItemModel &model, const QString &fileName,
                    const QString &sheetName);

} // namespace kit
