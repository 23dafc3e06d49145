/*
 * Builds old-style spreadsheet bytes in memory for tests. A little-endian byte builder frames each
 * record as its type, a 16-bit body length and the body, and two writers turn rows of cells into
 * record streams. Versions 2 to 4 come back as the bare stream. Versions 5, 7 and 8 build a
 * globals part and a sheet part, patch the sheet's offset into the globals, and are wrapped by
 * compoundDocument into a fixed layout: a header, one allocation-table sector, one directory
 * sector, then the stream's sectors.
 */
#include "BiffWriter.h"

#include <QString>
#include <QtEndian>
#include <cstring>
#include <stdexcept>

namespace biff {

namespace {

// Appends little-endian values to a growing byte array; each method returns the builder so calls
// chain, and the bytes are read back only through data and size.
class Bytes {
public:
    Bytes &u8(quint8 value)
    {
        FData.append(char(value));
        return *this;
    }
    Bytes &u16(quint16 value)
    {
        char raw[2];
        qToLittleEndian(value, raw);
        FData.append(raw, 2);
        return *this;
    }
    Bytes &u32(quint32 value)
    {
        char raw[4];
        qToLittleEndian(value, raw);
        FData.append(raw, 4);
        return *this;
    }
    Bytes &f64(double value)
    {
        // The double's bit pattern is copied into an integer so its eight bytes can be put in
        // little-endian order like any other integer.
        quint64 bits;
        std::memcpy(&bits, &value, sizeof bits);
        char raw[8];
        qToLittleEndian(bits, raw);
        FData.append(raw, 8);
        return *this;
    }
    Bytes &raw(const QByteArray &bytes)
    {
        FData.append(bytes);
        return *this;
    }
    Bytes &record(quint16 type, const Bytes &body)
    {
        // The length is the body's byte count, written before the body itself; an empty body gives
        // just the four bytes of type and zero length.
        return u16(type).u16(quint16(body.FData.size())).raw(body.FData);
    }
    const QByteArray &data() const { return FData; }
    qsizetype size() const { return FData.size(); }

private:
    QByteArray FData;
};

// The widest row and column, as the dimensions record gives them (one past the last).
std::pair<int, int> extent(const Rows &rows)
{
    // Rows of 2 and 3 cells give {2, 3}; invalid cells still count toward a row's width, so
    // trailing empty cells widen the sheet.
    int columns = 0;
    for (const QVariantList &row : rows)
        columns = std::max(columns, int(row.size()));
    return {int(rows.size()), columns};
}

// A version 2 to 4 sheet: a stream of its own, no workbook around it.
QByteArray oldSheet(int version, const Rows &rows)
{
    Bytes out;
    const auto [rowCount, columnCount] = extent(rows);
    if (version == 2) {
        out.record(0x0009, Bytes().u16(0x0002).u16(0x0010));
        out.record(0x0000, Bytes().u16(0).u16(quint16(rowCount)).u16(0).u16(quint16(columnCount)));
    } else {
        const quint16 bof = version == 3 ? 0x0209 : 0x0409;
        out.record(bof, Bytes().u16(quint16(version * 0x100)).u16(0x0010).u16(0));
        out.record(0x0200,
                   Bytes().u16(0).u16(quint16(rowCount)).u16(0).u16(quint16(columnCount)).u16(0));
    }
    // Code page 1252, which the labels below are written in.
    out.record(0x0042, Bytes().u16(0x04E4));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            const QVariant &cell = rows[r][c];
            if (!cell.isValid())
                continue;
            Bytes body;
            body.u16(quint16(r)).u16(quint16(c));
            // After row and column, version 2 cells carry three single zero bytes and later
            // versions one zero 16-bit field.
            if (version == 2)
                body.u8(0).u8(0).u8(0);
            else
                body.u16(0);
            if (cell.typeId() == QMetaType::Double) {
                body.f64(cell.toDouble());
                out.record(version == 2 ? 0x0003 : 0x0203, body);
            } else {
                // Characters outside Latin-1 do not survive toLatin1; only version 8 keeps them,
                // through the string table.
                const QByteArray text = cell.toString().toLatin1();
                if (version == 2)
                    body.u8(quint8(text.size()));
                else
                    body.u16(quint16(text.size()));
                body.raw(text);
                out.record(version == 2 ? 0x0004 : 0x0204, body);
            }
        }
    }
    // An empty record closes the stream.
    out.record(0x000A, Bytes());
    return out.data();
}

// A version 5, 7 or 8 workbook stream: the workbook's globals, then its one sheet.
QByteArray workbookStream(int version, const Rows &rows)
{
    const bool v8 = version == 8;
    const QByteArray sheetName("Vendors");
    auto bof = [v8](quint16 type) {
        Bytes body;
        body.u16(v8 ? 0x0600 : 0x0500).u16(type).u16(0x0DBB).u16(0x07CC);
        if (v8)
            body.u32(0).u32(0x0006);
        return body;
    };
    // Labels of a version 8 file are kept once in the shared-string table.
    QStringList strings;
    // stringUses counts every label cell, while strings holds each distinct label once in order of
    // first use: labels A, B, A give 3 uses and 2 strings, with A at index 0.
    int stringUses = 0;
    for (const QVariantList &row : rows)
        for (const QVariant &cell : row)
            if (cell.isValid() && cell.typeId() != QMetaType::Double) {
                ++stringUses;
                if (!strings.contains(cell.toString()))
                    strings << cell.toString();
            }

    Bytes globals;
    globals.record(0x0809, bof(0x0005));
    globals.record(0x0042, Bytes().u16(v8 ? 0x04B0 : 0x04E4));
    // Where the bound-sheet record starts, since its offset field can only be filled once the
    // globals' full size is known; the leading u32 below is the placeholder.
    const qsizetype boundSheetAt = globals.size();
    Bytes boundSheet;
    boundSheet.u32(0).u8(0).u8(0).u8(quint8(sheetName.size()));
    if (v8)
        boundSheet.u8(0);
    boundSheet.raw(sheetName);
    globals.record(0x0085, boundSheet);
    if (v8) {
        Bytes sst;
        sst.u32(quint32(stringUses)).u32(quint32(strings.size()));
        for (const QString &text : strings) {
            // Stored as 16-bit characters, so any letter survives.
            sst.u16(quint16(text.size())).u8(0x01);
            for (QChar ch : text)
                sst.u16(ch.unicode());
        }
        globals.record(0x00FC, sst);
    }
    globals.record(0x000A, Bytes());

    Bytes sheet;
    const auto [rowCount, columnCount] = extent(rows);
    sheet.record(0x0809, bof(0x0010));
    Bytes dimensions;
    if (v8)
        dimensions.u32(0).u32(quint32(rowCount));
    else
        dimensions.u16(0).u16(quint16(rowCount));
    dimensions.u16(0).u16(quint16(columnCount)).u16(0);
    sheet.record(0x0200, dimensions);
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            const QVariant &cell = rows[r][c];
            if (!cell.isValid())
                continue;
            Bytes body;
            body.u16(quint16(r)).u16(quint16(c)).u16(0);
            if (cell.typeId() == QMetaType::Double) {
                body.f64(cell.toDouble());
                sheet.record(0x0203, body);
            } else if (v8) {
                // A label cell refers to its string's position in the table written into the
                // globals.
                body.u32(quint32(strings.indexOf(cell.toString())));
                sheet.record(0x00FD, body);
            } else {
                const QByteArray text = cell.toString().toLatin1();
                body.u16(quint16(text.size())).raw(text);
                sheet.record(0x0204, body);
            }
        }
    }
    sheet.record(0x000A, Bytes());

    QByteArray stream = globals.data() + sheet.data();
    // The sheet's offset in the stream, patched into its bound-sheet record.
    qToLittleEndian(quint32(globals.size()), stream.data() + boundSheetAt + 4);
    return stream;
}

// Overwrites bytes at a fixed position; the array must already be long enough.
void put16(QByteArray &to, qsizetype at, quint16 value)
{
    qToLittleEndian(value, to.data() + at);
}

void put32(QByteArray &to, qsizetype at, quint32 value)
{
    qToLittleEndian(value, to.data() + at);
}

} // namespace

QByteArray workbook(int version, const Rows &rows)
{
    // Version 6 or any other value throws invalid_argument.
    switch (version) {
    case 2:
    case 3:
    case 4:
        return oldSheet(version, rows);
    case 5:
    case 7:
        return compoundDocument(QStringLiteral("Book"), workbookStream(version, rows));
    case 8:
        return compoundDocument(QStringLiteral("Workbook"), workbookStream(version, rows));
    default:
        throw std::invalid_argument("no such spreadsheet version");
    }
}

QByteArray compoundDocument(const QString &streamName, const QByteArray &stream)
{
    constexpr quint32 FreeSector = 0xFFFFFFFF;
    constexpr quint32 EndOfChain = 0xFFFFFFFE;
    constexpr quint32 FatSector = 0xFFFFFFFD;
    constexpr qsizetype Sector = 512;
    // Streams shorter than this would live in the mini stream; padding the one stream
    // with zeros, as old writers did, keeps it in ordinary sectors.
    constexpr qsizetype MiniCutoff = 4096;
    // A 100-byte stream is padded to 4096 bytes and takes 8 sectors; a 5000-byte stream is not
    // padded and takes 10 sectors, filled with zeros to 5120 bytes.
    QByteArray body = stream;
    if (body.size() < MiniCutoff)
        body.append(QByteArray(MiniCutoff - body.size(), '\0'));
    // The one table sector has 512 / 4 = 128 entries, so at most 126 stream sectors, 64512 bytes,
    // fit beside the table and directory sectors.
    const qsizetype streamSectors = (body.size() + Sector - 1) / Sector;
    // One allocation-table sector: itself, the directory and the stream.
    if (streamSectors + 2 > Sector / 4)
        throw std::invalid_argument("stream too long for one allocation sector");
    body.append(QByteArray(streamSectors * Sector - body.size(), '\0'));

    QByteArray header(Sector, '\0');
    const char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    std::memcpy(header.data(), signature, 8);
    put16(header, 24, 0x003E);
    put16(header, 26, 0x0003);
    put16(header, 28, 0xFFFE);
    put16(header, 30, 9);
    put16(header, 32, 6);
    put32(header, 44, 1);          // allocation-table sectors
    put32(header, 48, 1);          // first directory sector
    put32(header, 56, MiniCutoff); // mini stream cut-off
    put32(header, 60, EndOfChain); // no mini allocation table
    put32(header, 68, EndOfChain); // no further allocation-table list
    // Of the header's 109 allocation-table slots, the first names sector 0 and the rest are marked
    // free.
    put32(header, 76, 0);          // the allocation table is sector 0
    for (int i = 1; i < 109; ++i)
        put32(header, 76 + i * 4, FreeSector);

    // Every entry starts free; sector 0 is the table itself, sector 1 the one-sector directory,
    // and the stream chain runs from sector 2: with 10 stream sectors, entry 2 points to 3 and so
    // on until entry 11 ends the chain.
    QByteArray fat(Sector, '\xFF');
    put32(fat, 0, FatSector);
    put32(fat, 4, EndOfChain);
    for (qsizetype i = 0; i < streamSectors; ++i)
        put32(fat, (2 + i) * 4, i + 1 < streamSectors ? quint32(3 + i) : EndOfChain);

    QByteArray directory(Sector, '\0');
    auto entry = [&directory](int index, const QString &name, quint8 type, quint32 child,
                              quint32 start, quint32 size) {
        const qsizetype at = index * 128;
        for (int i = 0; i < name.size(); ++i)
            put16(directory, at + i * 2, name[i].unicode());
        // The name length counts the terminating null, in bytes: "Workbook" has 8 characters and
        // gives 18; an unnamed entry gives 0.
        put16(directory, at + 64, quint16(name.isEmpty() ? 0 : (name.size() + 1) * 2));
        directory[at + 66] = char(type);
        directory[at + 67] = 1; // black
        put32(directory, at + 68, FreeSector);
        put32(directory, at + 72, FreeSector);
        put32(directory, at + 76, child);
        put32(directory, at + 116, start);
        put32(directory, at + 120, size);
    };
    entry(0, QStringLiteral("Root Entry"), 5, 1, EndOfChain, 0);
    // The recorded size is never below the cut-off, so a short stream's padding counts as part of
    // it and the stream stays in ordinary sectors.
    entry(1, streamName, 2, FreeSector, 2, quint32(std::max(stream.size(), MiniCutoff)));
    entry(2, QString(), 0, FreeSector, 0, 0);
    entry(3, QString(), 0, FreeSector, 0, 0);

    // Sector n begins at byte (n + 1) * 512, right after the header.
    return header + fat + directory + body;
}

} // namespace biff
