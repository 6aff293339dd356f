/*
 * Reads and writes KAF pack archives, which hold a little-endian int32 with the last record index,
 * then a table of fixed-width records (name, date, time, 1-based data offset, size), then the
 * stored files' bytes. OpenFile checks the whole table before loading it into Records. Name
 * look-ups go through a lower-cased index that is rebuilt lazily, so every change to Records must
 * clear IndexValid. Writers need an archive opened or created first; they patch the file's bytes
 * in memory, replace the file with AtomicFile::write, and put Records back if that write fails.
 * Data is only appended, so replaced or deleted bytes stay as dead space until Reorganise copies
 * the live files into a fresh archive.
 */
#include "packs/KAFHandler.h"

#include "core/util/AtomicFile.h"
#include "core/util/CodePage.h"
#include "core/util/Files.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTime>
#include <QtEndian>

#include <cstring>
#include <limits>

namespace {

// Cuts text to width bytes or pads it with pad, so each table field keeps its fixed width; e.g.
// "ab" at width 4 with ' ' gives "ab  ", and "abcdef" gives "abcd".
QByteArray fixedField(const QByteArray &text, int width, char pad)
{
    QByteArray out = text.left(width);
    if (out.size() < width)
        out.append(width - out.size(), pad);
    return out;
}

// Table integers are little-endian whatever the host's byte order.
qint32 readInt32(const char *p)
{
    return qFromLittleEndian<qint32>(p);
}

void appendInt32(QByteArray &out, qint32 v)
{
    char b[4];
    qToLittleEndian<qint32>(v, b);
    out.append(b, 4);
}

// A free record with name, date and time filled with pad, while offset and size keep KafFileInfo's
// defaults. '\0' gives the bytes of a slot never written and ' ' gives the blanks DeleteFile
// leaves; TrimFixedString reads both as an empty name.
KafFileInfo emptyRecord(char pad)
{
    KafFileInfo r;
    r.FileName = QByteArray(KafFileInfo::FileNameWidth, pad);
    r.DateAdded = QByteArray(KafFileInfo::DateWidth, pad);
    r.TimeAdded = QByteArray(KafFileInfo::TimeWidth, pad);
    return r;
}

// The date in the system locale's short form, encoded in the code page, then padded or cut to the
// date field.
QByteArray todayText()
{
    return fixedField(CodePage::fromUnicode(QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat)),
                      KafFileInfo::DateWidth, ' ');
}

QByteArray nowText()
{
    return fixedField(CodePage::fromUnicode(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))),
                      KafFileInfo::TimeWidth, ' ');
}

} // namespace

// Drops the trailing NUL and space bytes that pad table fields; a field of only padding gives an
// empty array, which the look-ups treat as a free record. Leading and inner blanks stay.
QByteArray KAFHandler::TrimFixedString(const QByteArray &text)
{
    qsizetype end = text.size();
    while (end > 0 && (text.at(end - 1) == '\0' || text.at(end - 1) == ' '))
        --end;
    return text.left(end);
}

// Refuses names that are empty, longer than the name field, hold control bytes, DEL, '\\', '/' or
// ':', or consist only of dots and spaces (".", "..", " . "), so a stored name is one plain file
// name with no folder or drive part. Bytes of 0x80 and above pass.
bool KAFHandler::IsSafeStoredName(const QByteArray &name)
{
    if (name.isEmpty() || name.size() > KafFileInfo::FileNameWidth)
        return false;
    bool onlyDots = true;
    for (char c : name) {
        const uchar u = uchar(c);
        if (u < 0x20 || u == 0x7F || c == '\\' || c == '/' || c == ':')
            return false;
        if (c != '.' && c != ' ')
            onlyDots = false;
    }
    return !onlyDots;
}

// Keeps only the part after the last '/' or '\\', encoded in the code page: "maps/sub\\x.kaf"
// gives "x.kaf", and a name ending in a separator gives an empty array.
QByteArray KAFHandler::getRealFileName(const QString &FN)
{
    QString name = FN;
    name.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return CodePage::fromUnicode(name.mid(name.lastIndexOf(QLatin1Char('\\')) + 1));
}

// Stores the reason for the caller and returns false, so each failure path reads "return
// fail(...)".
bool KAFHandler::fail(const QString &why)
{
    LastError = why;
    return false;
}

// The table holds NumFI + 1 records because NumFI is the last index: NumFI 9 means ten records.
qint64 KAFHandler::dataStart() const
{
    return HeaderSize + (qint64(NumFI) + 1) * RecordSize; // bytes before the data area
}

// Offsets are 1-based, so data at Offset starts at byte Offset - 1. With dataStart() 1000 the
// first file gets 1001 (byte 1000); a 50-byte file fills bytes 1000..1049, the next gets 1052
// (byte 1051), and byte 1050 stays unused.
qint64 KAFHandler::nextDataPosition() const
{
    // One past the first free position: each file leaves a one-byte gap after
    // the previous one, as the format has always been written.
    qint64 pos = dataStart() + 1;
    for (const KafFileInfo &r : Records)
        pos = qMax(pos, qint64(r.Offset) + qint64(r.Size) + 1);
    return pos;
}

// Writes NumFI and then each record's fields in file order; the result is dataStart() bytes long
// when Records holds NumFI + 1 records with full-width fields, as emptyRecord, fixedField and
// OpenFile make them.
QByteArray KAFHandler::tableBytes() const
{
    QByteArray out;
    out.reserve(qsizetype(dataStart()));
    appendInt32(out, NumFI);
    for (const KafFileInfo &r : Records) {
        out += r.FileName;
        out += r.DateAdded;
        out += r.TimeAdded;
        appendInt32(out, r.Offset);
        appendInt32(out, r.Size);
    }
    return out;
}

// lowerName must already be lower-cased in the code page. An empty name asks for the first free
// record, which a plain walk finds without the index.
int KAFHandler::findRecord(const QByteArray &lowerName) const
{
    if (lowerName.isEmpty()) {
        for (int i = 0; i < Records.size(); ++i) {
            if (TrimFixedString(Records.at(i).FileName).isEmpty())
                return i;
        }
        return -1;
    }
    // A look-up per member of a large table would read every record each
    // time; the first record of each name is indexed once per table.
    if (!IndexValid) {
        Index.clear();
        Index.reserve(Records.size());
        for (int i = 0; i < Records.size(); ++i) {
            const QByteArray name = TrimFixedString(Records.at(i).FileName);
            if (name.isEmpty())
                continue;
            const QByteArray lower = CodePage::toLower(name);
            if (!Index.contains(lower))
                Index.insert(lower, i); // the first of a name wins
        }
        IndexValid = true;
    }
    return Index.value(lowerName, -1);
}

// Trims padding and lower-cases first, so "Map.BMP  " finds "map.bmp"; a blank name gives -1
// rather than a free record.
int KAFHandler::IndexOf(const QByteArray &FileNameInKaf) const
{
    const QByteArray lower = CodePage::toLower(TrimFixedString(FileNameInKaf));
    return lower.isEmpty() ? -1 : findRecord(lower);
}

// State is cleared first, so a failed open leaves no archive open (CurrentFile empty, NumFI -1)
// and the reason in LastError.
bool KAFHandler::OpenFile(const QString &KAFFile)
{
    Records.clear();
    IndexValid = false;
    NumFI = -1;
    CurrentFile.clear();
    LastError.clear();

    QFile file;
    QString why;
    if (!Files::OpenPlain(file, KAFFile, QIODevice::ReadOnly, &why))
        return fail(KAFFile + QStringLiteral(": ") + why);
    const qint64 length = file.size();
    const QByteArray head = file.read(HeaderSize);
    if (head.size() != HeaderSize)
        return fail(KAFFile + QStringLiteral(": too short for a pack archive"));
    // The first int32 is the last record index, not the count, so 0 means one record.
    const qint32 upper = readInt32(head.constData());
    if (upper < 0)
        return fail(KAFFile + QStringLiteral(": the record table bound is negative"));
    // The bound CreateFile keeps: a larger table is refused before any of it
    // is read, whatever the file's size allows.
    if (upper > MaxNumFI)
        return fail(KAFFile + QStringLiteral(": a table of ") + QString::number(qint64(upper) + 1)
                    + QStringLiteral(" records is refused"));
    const qint64 tableEnd = HeaderSize + (qint64(upper) + 1) * RecordSize;
    if (tableEnd > length)
        return fail(KAFFile + QStringLiteral(": the record table does not fit the file"));
    const QByteArray table = file.read(tableEnd - HeaderSize);
    if (table.size() != tableEnd - HeaderSize)
        return fail(KAFFile + QStringLiteral(": cannot read the record table"));

    QList<KafFileInfo> records;
    records.reserve(upper + 1);
    // Slots never written are all zero bytes; they share one record instead
    // of three allocations each, which is most of the cost of a large table.
    static const char zeros[RecordSize] = {};
    const KafFileInfo neverWritten = emptyRecord('\0');
    for (qint64 i = 0; i <= upper; ++i) {
        const char *p = table.constData() + i * RecordSize;
        if (std::memcmp(p, zeros, RecordSize) == 0) {
            records.append(neverWritten);
            continue;
        }
        KafFileInfo r;
        // Field positions within a record: the name from byte 0, the date at 255, the time at 265,
        // the offset at 273 and the size at 277.
        r.FileName = QByteArray(p, KafFileInfo::FileNameWidth);
        r.DateAdded = QByteArray(p + 255, KafFileInfo::DateWidth);
        r.TimeAdded = QByteArray(p + 265, KafFileInfo::TimeWidth);
        r.Offset = readInt32(p + 273);
        r.Size = readInt32(p + 277);
        const QByteArray name = TrimFixedString(r.FileName);
        const QString where = KAFFile + QStringLiteral(": record ") + QString::number(i);
        // A blank name marks a free slot and is accepted; any other name must pass
        // IsSafeStoredName.
        if (!name.isEmpty() && !IsSafeStoredName(name))
            return fail(where + QStringLiteral(" has a name that is not a plain file name"));
        if (r.Size < 0)
            return fail(where + QStringLiteral(" has a negative size"));
        // A non-empty record must lie wholly past the table, with its first byte Offset - 1 at or
        // after tableEnd and its last byte Offset + Size - 2 inside the file. An empty record has
        // no bytes, so only its position is checked, from 0 up to one past the file's end.
        if (r.Size > 0) {
            if (r.Offset <= tableEnd || qint64(r.Offset) - 1 + qint64(r.Size) > length)
                return fail(where + QStringLiteral(" has data outside the file"));
        } else if (r.Offset < 0 || r.Offset > length + 1) {
            return fail(where + QStringLiteral(" has a position outside the file"));
        }
        records.append(r);
    }
    // Records is replaced only once every record has passed, so a rejected table is never half
    // loaded.
    Records = records;
    IndexValid = false;
    NumFI = upper;
    CurrentFile = KAFFile;
    return true;
}

// NumFINeeded is the last index, so the new table gets NumFINeeded + 1 free records. Each failure
// path restores the previous table, leaving the handler as it was.
bool KAFHandler::CreateFile(const QString &FileName, qint32 NumFINeeded)
{
    LastError.clear();
    if (NumFINeeded < 0 || NumFINeeded > MaxNumFI)
        return fail(FileName + QStringLiteral(": a table of ") + QString::number(qint64(NumFINeeded) + 1)
                    + QStringLiteral(" records is refused"));
    QList<KafFileInfo> records(NumFINeeded + 1, emptyRecord('\0'));
    const QList<KafFileInfo> oldRecords = Records;
    const qint32 oldNumFI = NumFI;
    Records = records;
    IndexValid = false;
    NumFI = NumFINeeded;
    // The table is written over the start of the file; anything beyond it in
    // an existing file stays (as dead space).
    QByteArray contents = tableBytes();
    // Only the first contents.size() bytes of an existing file are replaced; a shorter existing
    // file is overwritten whole.
    if (QFileInfo::exists(FileName)) {
        bool ok = false;
        QFile old;
        QByteArray existing;
        if (Files::OpenPlain(old, FileName, QIODevice::ReadOnly)) {
            existing = old.readAll();
            ok = old.error() == QFileDevice::NoError;
        }
        if (!ok) {
            Records = oldRecords;
            IndexValid = false;
            NumFI = oldNumFI;
            return fail(FileName + QStringLiteral(": ") + old.errorString());
        }
        if (existing.size() > contents.size())
            contents += existing.mid(contents.size());
    }
    QString error;
    // The target is replaced only when the whole contents have been written.
    if (!AtomicFile::write(FileName, contents, &error)) {
        Records = oldRecords;
        IndexValid = false;
        NumFI = oldNumFI;
        return fail(error);
    }
    CurrentFile = FileName;
    return true;
}

// Reuses the record of the same name (case-insensitive, the first of any duplicates), else the
// first free record, else compacts to get one. The data always goes at nextDataPosition, so a
// replaced file's old bytes stay as dead space. It returns false with LastError empty when the
// source is missing or empty.
bool KAFHandler::AddFile(const QString &FileName)
{
    LastError.clear();
    if (CurrentFile.isEmpty())
        return fail(QStringLiteral("no archive is open"));
    // Trailing blanks are padding in the table: the name is stored as it
    // will read back, so that it finds (and replaces) the record of that name.
    const QByteArray storedName = TrimFixedString(getRealFileName(FileName));
    if (!IsSafeStoredName(storedName))
        return fail(FileName + QStringLiteral(": not a name that can be stored"));

    QFile source;
    if (!Files::OpenPlain(source, FileName, QIODevice::ReadOnly) || source.size() == 0)
        return false; // a missing or empty source changes nothing
    // Offsets and sizes are stored as int32, so a larger file cannot be described.
    if (source.size() > std::numeric_limits<qint32>::max())
        return fail(FileName + QStringLiteral(": too large for a pack archive"));
    const QByteArray data = source.readAll();
    source.close();
    if (data.isEmpty())
        return false;

    const QByteArray lower = CodePage::toLower(storedName);
    int slot = findRecord(lower);
    if (slot < 0)
        slot = findRecord(QByteArray());
    if (slot < 0) {
        // Reorganise rewrites and reopens the archive with live + 11 records, so it leaves at
        // least eleven free.
        if (!Reorganise())
            return false;
        slot = findRecord(QByteArray());
        if (slot < 0)
            return fail(CurrentFile + QStringLiteral(": no free record after compacting"));
    }

    // The test uses the last byte's position, position - 1 + size, which must still fit an int32
    // offset.
    const qint64 position = nextDataPosition();
    if (position - 1 + data.size() > std::numeric_limits<qint32>::max())
        return fail(CurrentFile + QStringLiteral(": the archive would grow beyond 2 GiB"));

    bool ok = false;
    QFile archive;
    QByteArray contents;
    // The whole archive is read so that the new table and data go out in one atomic write.
    if (Files::OpenPlain(archive, CurrentFile, QIODevice::ReadOnly)) {
        contents = archive.readAll();
        ok = archive.error() == QFileDevice::NoError;
    }
    if (!ok)
        return fail(CurrentFile + QStringLiteral(": ") + archive.errorString());
    archive.close();

    // Keeps the old record so that a failed write can put it back.
    const KafFileInfo before = Records.at(slot);
    KafFileInfo &r = Records[slot];
    r.FileName = fixedField(storedName, KafFileInfo::FileNameWidth, ' ');
    r.DateAdded = todayText();
    r.TimeAdded = nowText();
    r.Offset = qint32(position);
    r.Size = qint32(data.size());
    IndexValid = false;

    const QByteArray table = tableBytes();
    // When the new data lies past the current end, the file grows; both the gap byte and the space
    // are filled with NULs.
    const qint64 end = qMax<qint64>(contents.size(), position - 1 + data.size());
    contents.resize(qsizetype(end), '\0');
    std::copy(data.cbegin(), data.cend(), contents.begin() + (position - 1));
    // The table is copied after the data, over the file's first bytes, and it already holds the
    // new record.
    std::copy(table.cbegin(), table.cend(), contents.begin());
    QString error;
    if (!AtomicFile::write(CurrentFile, contents, &error)) {
        Records[slot] = before;
        IndexValid = false;
        return fail(error);
    }
    return true;
}

// Blanks every record of that name, duplicates included, with spaces; their bytes stay as dead
// space. The table is rewritten even when nothing matched, and the result says whether anything
// did, with LastError empty when nothing matched.
bool KAFHandler::DeleteFile(const QByteArray &FileNameInKaf)
{
    LastError.clear();
    if (CurrentFile.isEmpty())
        return fail(QStringLiteral("no archive is open"));
    const QByteArray lower = CodePage::toLower(TrimFixedString(FileNameInKaf));
    const QList<KafFileInfo> before = Records;
    bool matched = false;
    for (KafFileInfo &r : Records) {
        if (!lower.isEmpty() && CodePage::toLower(TrimFixedString(r.FileName)) == lower) {
            r = emptyRecord(' ');
            matched = true;
        }
    }
    IndexValid = false;
    QFile archive;
    QByteArray contents;
    bool ok = false;
    if (Files::OpenPlain(archive, CurrentFile, QIODevice::ReadOnly)) {
        contents = archive.readAll();
        ok = archive.error() == QFileDevice::NoError;
    }
    if (!ok) {
        Records = before;
        IndexValid = false;
        return fail(CurrentFile + QStringLiteral(": ") + archive.errorString());
    }
    archive.close();
    const QByteArray table = tableBytes();
    // Grows a file shorter than the table so that the copy fits.
    if (contents.size() < table.size())
        contents.resize(table.size(), '\0');
    std::copy(table.cbegin(), table.cend(), contents.begin());
    QString error;
    if (!AtomicFile::write(CurrentFile, contents, &error)) {
        Records = before;
        IndexValid = false;
        return fail(error);
    }
    return matched;
}

// Extracts the first record of that name, the same one findRecord gives to AddFile.
bool KAFHandler::ExtractFile(const QByteArray &FileNameInKaf, const QString &ExtractFileName)
{
    LastError.clear();
    const int i = findRecord(CodePage::toLower(TrimFixedString(FileNameInKaf)));
    // findRecord of an empty name returns a free slot, so a blank name is refused here, after the
    // look-up.
    if (i < 0 || TrimFixedString(FileNameInKaf).isEmpty())
        return false;
    const KafFileInfo &r = Records.at(i);
    if (r.Size <= 0)
        return false;
    QFile archive;
    QString why;
    // CurrentFile is opened afresh on each call; with no archive open, this open fails.
    if (!Files::OpenPlain(archive, CurrentFile, QIODevice::ReadOnly, &why))
        return fail(CurrentFile + QStringLiteral(": ") + why);
    // The archive may have changed since it was opened: check again.
    if (qint64(r.Offset) - 1 + r.Size > archive.size() || !archive.seek(qint64(r.Offset) - 1))
        return fail(CurrentFile + QStringLiteral(": the data of ") + QString::fromLatin1(TrimFixedString(r.FileName))
                    + QStringLiteral(" lies outside the file"));
    const QByteArray data = archive.read(r.Size);
    archive.close();
    if (data.size() != r.Size)
        return fail(CurrentFile + QStringLiteral(": cannot read the stored file"));
    QString error;
    if (!AtomicFile::write(ExtractFileName, data, &error))
        return fail(error);
    return true;
}

// Copies each live file in table order into a new archive with one-byte gaps, dropping dead space,
// empty records and later duplicates of a name, then reopens the result. Dates and times are set
// to now.
bool KAFHandler::Reorganise()
{
    LastError.clear();
    if (CurrentFile.isEmpty())
        return fail(QStringLiteral("no archive is open"));
    // A copy is needed because OpenFile clears CurrentFile before it uses its argument, so passing
    // CurrentFile itself would open an empty name.
    const QString kept = CurrentFile;
    QFile archive;
    QString why;
    if (!Files::OpenPlain(archive, kept, QIODevice::ReadOnly, &why))
        return fail(kept + QStringLiteral(": ") + why);

    // Live records in table order; a name stored twice keeps the first one's
    // data, which is what extracting by that name gives.
    QList<KafFileInfo> live;
    QList<QByteArray> seen;
    for (const KafFileInfo &r : Records) {
        const QByteArray name = TrimFixedString(r.FileName);
        const QByteArray lower = CodePage::toLower(name);
        if (name.isEmpty() || seen.contains(lower))
            continue;
        seen.append(lower);
        live.append(r);
    }

    KAFHandler packed;
    // Ten spare records plus the table's own + 1: live + 11 records in all.
    packed.NumFI = qint32(live.size()) + 10;
    packed.Records = QList<KafFileInfo>(packed.NumFI + 1, emptyRecord('\0'));
    QByteArray data;
    // The same first position nextDataPosition gives for a table with no data.
    qint64 position = packed.dataStart() + 1;
    int next = 0;
    for (int k = 0; k < live.size(); ++k) {
        const KafFileInfo &r = live.at(k);
        QByteArray bytes;
        if (r.Size > 0) {
            if (!archive.seek(qint64(r.Offset) - 1) || (bytes = archive.read(r.Size)).size() != r.Size)
                return fail(kept + QStringLiteral(": cannot read a stored file while compacting"));
        }
        if (bytes.isEmpty())
            continue; // an empty record is dropped, as adding an empty file does
        if (position - 1 + bytes.size() > std::numeric_limits<qint32>::max())
            return fail(kept + QStringLiteral(": too large to compact"));
        KafFileInfo &slot = packed.Records[next++];
        slot.FileName = fixedField(TrimFixedString(r.FileName), KafFileInfo::FileNameWidth, ' ');
        slot.DateAdded = todayText();
        slot.TimeAdded = nowText();
        slot.Offset = qint32(position);
        slot.Size = qint32(bytes.size());
        // The first file gets gap 0; after a 50-byte file, position grows by 51, so the next gap
        // is 1, the NUL byte between files.
        const qint64 gap = position - 1 - packed.dataStart() - data.size();
        if (gap > 0)
            data.append(qsizetype(gap), '\0');
        data += bytes;
        position += bytes.size() + 1;
    }
    archive.close();
    QString error;
    // The table and data are written together, so nothing past the last file survives.
    if (!AtomicFile::write(kept, packed.tableBytes() + data, &error))
        return fail(error);
    // Reloading validates the new file and takes Records and NumFI from it.
    return OpenFile(kept);
}

// Adds the regular files, hidden ones included, in name order and skips symlinks. AddFile's result
// is ignored, so one failing file does not stop the rest; names that differ only in case share one
// record, and the later one replaces the earlier.
void KAFHandler::AddDirectory(const QString &DirName)
{
    const QDir dir(DirName);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QString &name : names)
        AddFile(dir.filePath(name));
}

// Out-of-range indexes give an empty name here and empty text or 0 in the getters below.
QByteArray KAFHandler::GetFileName(qint32 index) const
{
    return index >= 0 && index < Records.size() ? TrimFixedString(Records.at(index).FileName) : QByteArray();
}

QByteArray KAFHandler::getDateAdded(qint32 index) const
{
    return index >= 0 && index < Records.size() ? TrimFixedString(Records.at(index).DateAdded) : QByteArray();
}

QByteArray KAFHandler::getTimeAdded(qint32 index) const
{
    return index >= 0 && index < Records.size() ? TrimFixedString(Records.at(index).TimeAdded) : QByteArray();
}

qint32 KAFHandler::getOffset(qint32 index) const
{
    return index >= 0 && index < Records.size() ? Records.at(index).Offset : 0;
}

qint32 KAFHandler::getSize(qint32 index) const
{
    return index >= 0 && index < Records.size() ? Records.at(index).Size : 0;
}

// Names come in table order, each duplicate listed again.
QList<QByteArray> KAFHandler::FileNames() const
{
    QList<QByteArray> out;
    for (const KafFileInfo &r : Records) {
        const QByteArray name = TrimFixedString(r.FileName);
        if (!name.isEmpty())
            out.append(name);
    }
    return out;
}

// Uses the same trimming and lower-casing as IndexOf, so a blank name is never reported as
// contained.
bool KAFHandler::Contains(const QByteArray &FileNameInKaf) const
{
    const QByteArray lower = CodePage::toLower(TrimFixedString(FileNameInKaf));
    return !lower.isEmpty() && findRecord(lower) >= 0;
}
