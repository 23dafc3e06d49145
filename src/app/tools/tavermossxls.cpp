// tavermoss-xls FILE MAXROWS MAXCOLUMNS: reads the first sheet of an old-format Excel
// file through FreeXL and writes its cells to standard output. The program reads such
// files through this one, each in a process of its own with limits on its time and
// memory, so that a damaged or hostile file can only bring this process down, never the
// program the user works in.
//
// What it writes: "sheet ROWS COLUMNS\n" (the size the file claims), then for each cell
// with something in it "KIND ROW COLUMN LENGTH\n" followed by LENGTH bytes, rows and
// columns from 0; KIND is i (a whole number in decimal), d (a number as the 16 hex
// digits of its IEEE bits, so nothing is lost in between) or t (text in UTF-8); then
// "end\n". Exit status 0 when the sheet was read, 1 when FreeXL refuses the file or it
// claims more rows than MAXROWS (after the header, so that the reader can say so),
// 2 for a wrong command line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <freexl.h>
#include <string_view>

namespace {

void writeCell(char kind, unsigned int row, unsigned short column, std::string_view value)
{
    std::printf("%c %u %u %zu\n", kind, row, unsigned(column), value.size());
    std::fwrite(value.data(), 1, value.size(), stdout);
}

int readSheet(const void *handle, unsigned long maxRows, unsigned long maxColumns)
{
    unsigned int version = 0;
    unsigned int password = 0;
    unsigned int sheets = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_VERSION, &version) != FREEXL_OK ||
        freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &password) != FREEXL_OK ||
        freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK)
        return 1;
    switch (version) {
    case FREEXL_BIFF_VER_2:
    case FREEXL_BIFF_VER_3:
    case FREEXL_BIFF_VER_4:
    case FREEXL_BIFF_VER_5:
    case FREEXL_BIFF_VER_8:
        break;
    default:
        return 1;
    }
    // A file locked with a password cannot be read as the sheet it holds.
    if (password == FREEXL_BIFF_OBFUSCATED || sheets == 0)
        return 1;
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(handle, 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK)
        return 1;
    std::printf("sheet %u %u\n", rows, unsigned(columns));
    if (rows > maxRows)
        return 1;
    const unsigned short lastColumn = columns < maxColumns ? columns : (unsigned short)maxColumns;
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < lastColumn; ++c) {
            FreeXL_CellValue cell{};
            if (freexl_get_cell_value(handle, r, c, &cell) != FREEXL_OK)
                return 1;
            switch (cell.type) {
            case FREEXL_CELL_INT: {
                char text[32];
                const int length = std::snprintf(text, sizeof text, "%d", cell.value.int_value);
                writeCell('i', r, c, std::string_view(text, size_t(length)));
                break;
            }
            case FREEXL_CELL_DOUBLE: {
                std::uint64_t bits = 0;
                std::memcpy(&bits, &cell.value.double_value, sizeof bits);
                char text[17];
                std::snprintf(text, sizeof text, "%016llx", (unsigned long long)bits);
                writeCell('d', r, c, std::string_view(text, 16));
                break;
            }
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                if (cell.value.text_value != nullptr && *cell.value.text_value != '\0')
                    writeCell('t', r, c, cell.value.text_value);
                break;
            default:
                break;
            }
        }
    }
    std::fputs("end\n", stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fputs("usage: tavermoss-xls FILE MAXROWS MAXCOLUMNS\n", stderr);
        return 2;
    }
    const unsigned long maxRows = std::strtoul(argv[2], nullptr, 10);
    const unsigned long maxColumns = std::strtoul(argv[3], nullptr, 10);
    if (maxRows == 0 || maxColumns == 0 || maxColumns > 65535) {
        std::fputs("tavermoss-xls: the limits must be whole numbers above 0\n", stderr);
        return 2;
    }
    const void *handle = nullptr;
    if (freexl_open(argv[1], &handle) != FREEXL_OK) {
        if (handle != nullptr)
            freexl_close(handle);
        return 1;
    }
    const int status = readSheet(handle, maxRows, maxColumns);
    freexl_close(handle);
    if (std::fflush(stdout) != 0)
        return 1;
    return status;
}
