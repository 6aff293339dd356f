/*
 * Reads members out of a KAF pack and shapes pack text for display. ReadPackFile takes a member's
 * offset and size from KAFHandler and reads the bytes straight from the pack file, and
 * ReadSmallPackFile adds a size ceiling on top of it. PackText trims or wraps lines. KeptPack
 * keeps one opened KAFHandler and reopens it only when the file on disk changes.
 */
#include "packs/PackFileReader.h"

#include "core/util/CodePage.h"
#include "core/util/Files.h"
#include "packs/KAFHandler.h"

#include <QFile>
#include <QFileInfo>

bool ReadPackFile(const KAFHandler &kaf, const QByteArray &name, QByteArray *bytes,
                  QString *error, qint64 limit)
{
    // The first record of that name, as ExtractFile picks it.
    const qint32 i = kaf.IndexOf(name);
    if (i >= 0) {
        const qint32 offset = kaf.getOffset(i);
        const qint32 size = kaf.getSize(i);
        // Offsets are 1-based, as the seek to offset - 1 shows: offset 1 with size 10 reads the
        // first 10 bytes. A zero offset or a size that is not positive counts as empty.
        if (size <= 0 || offset < 1) {
            if (error)
                *error = CodePage::toUnicode(name) + QStringLiteral(": empty in the pack");
            return false;
        }
        QFile file;
        if (!Files::OpenPlain(file, kaf.getCurrentFile(), QIODevice::ReadOnly) || !file.seek(offset - 1)) {
            if (error)
                *error = kaf.getCurrentFile() + QStringLiteral(": ") + file.errorString();
            return false;
        }
        // A negative limit reads the whole member; otherwise at most `limit` bytes are read.
        const qint64 wanted = limit >= 0 ? qMin<qint64>(size, limit) : size;
        *bytes = file.read(wanted);
        if (bytes->size() != wanted) {
            if (error)
                *error = kaf.getCurrentFile() + QStringLiteral(": the pack is cut short");
            return false;
        }
        return true;
    }
    if (error)
        *error = CodePage::toUnicode(name) + QStringLiteral(": not in the pack");
    return false;
}

QByteArray ReadSmallPackFile(const KAFHandler &kaf, const QByteArray &name, qint64 limit)
{
    QByteArray bytes;
    // Reading one byte past the limit tells an oversize member from one that fits exactly: with a
    // limit of 4096, getting 4097 bytes means too large, and the result is empty.
    if (!ReadPackFile(kaf, name, &bytes, nullptr, limit + 1) || bytes.size() > limit)
        return QByteArray();
    return bytes;
}

QByteArray PackText::cutLine(const QByteArray &text)
{
    return text.size() > MaxLineChars ? text.left(MaxLineChars) : text;
}

QByteArray PackText::breakLongLines(const QByteArray &text)
{
    QByteArray out;
    // Reserves two extra bytes for each DisplayLineChars chunk, room for the line ends inserted
    // between chunks.
    out.reserve(text.size() + text.size() / DisplayLineChars * 2);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        const bool last = end < 0;
        if (last)
            end = text.size();
        qsizetype body = end;
        // The line's own ending, LF or CR LF, is kept and reused between its chunks; the last line
        // has none, so CR LF goes between its chunks.
        if (!last && body > start && text.at(body - 1) == '\r')
            --body;
        const QByteArray lineEnd = last ? QByteArray() : text.mid(body, end + 1 - body);
        // A line of n characters is written as ceil(n / DisplayLineChars) chunks, the last one
        // possibly shorter; an empty line writes only its ending.
        for (qsizetype at = start; at < body; at += DisplayLineChars) {
            const qsizetype n = qMin(DisplayLineChars, body - at);
            out.append(text.constData() + at, n);
            if (at + n < body)
                out += lineEnd.isEmpty() ? QByteArray("\r\n") : lineEnd;
        }
        out += lineEnd;
        start = end + 1;
    }
    return out;
}

const KAFHandler *KeptPack::open(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        forget();
        return nullptr;
    }
    const qint64 size = info.size();
    const QDateTime modified = info.lastModified();
    // The pack is reopened only when the path, size or modification time differ, and m_reads
    // counts each reopen. A failed open is remembered, so an unchanged file is not tried again.
    if (path != m_path || size != m_size || modified != m_modified) {
        m_path = path;
        m_size = size;
        m_modified = modified;
        m_ok = m_kaf.OpenFile(path);
        ++m_reads;
    }
    return m_ok ? &m_kaf : nullptr;
}

void KeptPack::forget()
{
    m_path.clear();
    // A size of -1 matches no real file, so the next open reopens the pack.
    m_size = -1;
    m_modified = QDateTime();
    m_ok = false;
}
