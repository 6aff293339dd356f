#include "packs/InstalledPacks.h"

#include "core/api/ChatOutput.h"
#include "core/util/CodePage.h"
#include "packs/CRC32.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>

#include <utility>

namespace {

// Milliseconds between two rounds of window events during a scan.
constexpr qint64 EventInterval = 25;

} // namespace

InstalledPacks::InstalledPacks(const GameSetup &setup, ChatOutput &chat, QObject *parent)
    : QObject(parent)
    , Setup(setup)
    , Chat(chat)
{
}

InstalledPacks::~InstalledPacks() = default;

QList<InstalledPack> InstalledPacks::ScanFolder(const QString &folder, clsCRC32 &calculator,
                                                QList<QString> *unreadable,
                                                const std::function<bool(const QString &name)> &betweenPacks)
{
    const QDir dir(folder);
    // System: a broken link or special file named *.kaf is reported, not skipped silently.
    QStringList names;
    QDirIterator entries(folder, QDir::Files | QDir::Hidden | QDir::System);
    while (entries.hasNext()) {
        entries.next();
        const QString name = entries.fileName();
        if (name.endsWith(QLatin1String(".kaf"), Qt::CaseInsensitive))
            names.append(name);
    }
    // Sorted without case; two names that differ only in case keep a fixed
    // order between them.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });

    QList<InstalledPack> out;
    const clsCRC32::FolderScan scan(calculator, folder);
    for (const QString &name : names) {
        if (betweenPacks && !betweenPacks(name))
            return out;
        quint32 crc = 0;
        if (!calculator.Checksum(dir.filePath(name), true, &crc)) {
            if (unreadable)
                unreadable->append(name);
            continue;
        }
        out.append(InstalledPack{name, crc8(crc)});
    }
    return out;
}

void InstalledPacks::build(bool map)
{
    Scan &scan = map ? m_map : m_mod;
    if (scan.running) {
        // The running scan may have listed the folder before the caller's
        // change: one more follows it.
        scan.again = true;
        return;
    }
    scan.running = true;
    if (!scan.calculator)
        scan.calculator = std::make_shared<clsCRC32>();
    // The scan holds its own calculator: when the owner goes in one of its
    // event runs, the scan ends on the calculator it started with.
    const std::shared_ptr<clsCRC32> calculator = scan.calculator;
    const QPointer<InstalledPacks> self(this);
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    // The scan may take a while over many packs or large ones without a
    // checksum cache; keep the window alive, without paying for a round of
    // events on every pack. Whatever runs then sees the list before.
    const auto betweenPacks = [&](const QString &name) {
        if (m_beforeEachPack)
            m_beforeEachPack(name);
        if (self && sinceEvents.elapsed() >= EventInterval && QCoreApplication::instance()) {
            QCoreApplication::processEvents();
            sinceEvents.restart();
        }
        return !self.isNull();
    };
    do {
        scan.again = false;
        QList<QString> unreadable;
        QList<InstalledPack> fresh = ScanFolder(map ? Setup.MappacksFolder : Setup.ModpacksFolder,
                                                *calculator, &unreadable, betweenPacks);
        if (!self)
            return;   // the client ended meanwhile
        (map ? InstalledMappacks : InstalledModpacks) = std::move(fresh);
        const QByteArray kind = map ? "mappack" : "modpack";
        for (const QString &name : unreadable)
            Chat.AddSystemMessage("Could not read " + kind + " " + CodePage::fromUnicode(name) + ", it is left out.");
        if (map)
            Q_EMIT MappacksChanged();
        else
            Q_EMIT ModpacksChanged();
        if (!self)
            return;
    } while (scan.again);
    scan.running = false;

    // Those waiting for the list run once it is current, each once; one may
    // ask for another rescan, which then runs here and now.
    const auto waiting = std::exchange(scan.waiting, {});
    for (const Waiter &w : waiting) {
        if ((!w.bound || w.context) && w.then)
            w.then();
        if (!self)
            return;
    }
}

void InstalledPacks::BuildMappackCrcList()
{
    build(true);
}

void InstalledPacks::BuildModpackCrcList()
{
    build(false);
}

void InstalledPacks::whenScanned(Scan &scan, QObject *context, std::function<void()> then)
{
    if (!scan.running) {
        if (then)
            then();
        return;
    }
    scan.waiting.append(Waiter{QPointer<QObject>(context), context != nullptr, std::move(then)});
}

void InstalledPacks::whenMappacksScanned(QObject *context, std::function<void()> then)
{
    whenScanned(m_map, context, std::move(then));
}

void InstalledPacks::whenModpacksScanned(QObject *context, std::function<void()> then)
{
    whenScanned(m_mod, context, std::move(then));
}

int InstalledPacks::lastRowOf(const QList<InstalledPack> &table, const QByteArray &crc)
{
    int row = -1;
    if (crc.isEmpty())
        return row;
    for (int i = 0; i < table.size(); ++i) {
        if (table.at(i).Crc == crc)
            row = i;   // with duplicates the last one
    }
    return row;
}

const InstalledPack *InstalledPacks::findMappack(const QByteArray &crc) const
{
    const int row = lastRowOf(InstalledMappacks, crc);
    return row < 0 ? nullptr : &InstalledMappacks.at(row);
}

const InstalledPack *InstalledPacks::findModpack(const QByteArray &crc) const
{
    const int row = lastRowOf(InstalledModpacks, crc);
    return row < 0 ? nullptr : &InstalledModpacks.at(row);
}
