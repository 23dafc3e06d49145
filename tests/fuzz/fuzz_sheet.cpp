// The spreadsheet readers over any bytes: a file named as each kind the vendor import
// takes is read into rows or refused with a message, never crashes, hangs or grows
// past the reader's limits, and what is read keeps the shape the import relies on. An
// .xls file is read by the tavermoss-xls process here too, so an input that brings
// FreeXL down checks that the program is refused the file and goes on.
#include "FuzzCheck.h"
#include "base/SheetReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>

namespace {

QTemporaryDir *folder()
{
    static std::unique_ptr<QTemporaryDir> dir;
    if (!dir)
        dir = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                              QStringLiteral("/fuzz-sheet-XXXXXX"));
    return dir.get();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the name the file gets: the kind the user said it was.
    static const char *const names[] = {"in.xls", "in.xlsx", "in.ods", "in.dat"};
    const QString path = folder()->filePath(QString::fromLatin1(names[data[0] % 4]));
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1)) ==
                   qint64(size - 1));
    }
    try {
        const std::vector<kit::SheetRow> rows = kit::SheetReader::read(path);
        qint64 last = 0;
        for (const kit::SheetRow &row : rows) {
            FUZZ_CHECK(row.number > last);
            FUZZ_CHECK(row.number <= kit::SheetReader::MaxRows);
            FUZZ_CHECK(!row.cells.isEmpty());
            FUZZ_CHECK(row.cells.size() <= kit::SheetReader::MaxColumns);
            // A row is kept for what is in it: its last cell is never empty.
            FUZZ_CHECK(!row.cells.last().isEmpty());
            last = row.number;
        }
    } catch (const kit::SheetFailure &failure) {
        FUZZ_CHECK(!failure.message().isEmpty());
        // Old-format files go through the reader process, as in the program: a harness
        // that could not start it would refuse every one and find nothing.
        FUZZ_CHECK(!failure.message().contains(QStringLiteral("cannot be started")));
    }
    QFile::remove(path);
    return 0;
}
