#pragma once
#include "core/api/GameSetup.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class ChatOutput;
class clsCRC32;

// One installed pack: the .kaf file name as listed (with extension, without
// folder; a host file name, so that it opens again exactly as listed) and its
// crc8.
struct InstalledPack
{
    QString FileName;
    QByteArray Crc;

    // The name shown in the pack lists: FileName without its ".kaf".
    QString DisplayName() const { return FileName.left(FileName.size() - 4); }
};

// The installed map and mod packs, built at start-up and after downloads.
// Plain data: entry i of InstalledMappacks is row i of the lobby window's map
// pack box (the tables start at 0, not 1). The window refills its lists on
// MappacksChanged/ModpacksChanged.
//
// A scan lists <folder>/*.kaf (any case) sorted by name without regard to
// case, and checksums each file through the .kaf.crc cache. A pack that
// cannot be read is left out, with a status line, rather than listed with a
// made-up identity.
//
// A scan lets the window's events run now and then (a large pack without a
// checksum cache takes a while), so lobby messages, clicks and transfers run
// in the middle of it. It therefore builds its list apart and puts it in
// whole when done: until then every reader sees the list before. A rescan
// asked for while one of the same kind runs follows that one (it is never
// dropped); the map and the mod scans are independent of each other. A
// pointer into a list (findMappack) is good only until the next event run.
// The owner may be destroyed in one of those runs: its scans then end
// without touching it again.
class InstalledPacks : public QObject
{
    Q_OBJECT
public:
    InstalledPacks(const GameSetup &setup, ChatOutput &chat, QObject *parent = nullptr);
    ~InstalledPacks() override;

    QList<InstalledPack> InstalledMappacks;
    QList<InstalledPack> InstalledModpacks;

    qint32 InstalledMappackCount() const { return qint32(InstalledMappacks.size()); }
    qint32 InstalledModpackCount() const { return qint32(InstalledModpacks.size()); }

    // Rescan MappacksFolder / ModpacksFolder: at once when no scan of that
    // kind runs (returning once its list is in), else right after the
    // running one (returning at once).
    void BuildMappackCrcList();
    void BuildModpackCrcList();

    // `then` runs once no scan of that kind runs or waits to run: at once
    // when none does, else right after the last one has put its list in. A
    // caller that asked for a rescan after writing a pack file finds that
    // pack then. Nothing runs when `context` is gone by then.
    void whenMappacksScanned(QObject *context, std::function<void()> then);
    void whenModpacksScanned(QObject *context, std::function<void()> then);

    bool scanningMappacks() const { return m_map.running; }
    bool scanningModpacks() const { return m_mod.running; }

    // Tests: runs before each pack of a scan, where the window's events may
    // run, with the pack's file name.
    void setBeforeEachPack(std::function<void(const QString &name)> f) { m_beforeEachPack = std::move(f); }

    // The last entry with that crc8 (exact comparison), or nullptr.
    const InstalledPack *findMappack(const QByteArray &crc) const;
    const InstalledPack *findModpack(const QByteArray &crc) const;
    // The row of the last entry with that crc8, or -1 (so that a box stays
    // on its pack through a rescan; with duplicates the last one).
    static int lastRowOf(const QList<InstalledPack> &table, const QByteArray &crc);

    // The scan itself, for a folder (used by both builds and by tests).
    // `betweenPacks` runs before each pack; a false answer ends the scan
    // (its result is then incomplete and not to be used). `calculator` must
    // outlive the call, whatever `betweenPacks` destroys.
    static QList<InstalledPack> ScanFolder(const QString &folder, clsCRC32 &calculator,
                                           QList<QString> *unreadable,
                                           const std::function<bool(const QString &name)> &betweenPacks = {});

Q_SIGNALS:
    void MappacksChanged();
    void ModpacksChanged();

private:
    struct Waiter
    {
        QPointer<QObject> context;
        bool bound = false;   // dropped once `context` is gone
        std::function<void()> then;
    };
    struct Scan
    {
        bool running = false;
        bool again = false;
        // One each: a map and a mod scan may nest. Shared with the running
        // scan, which may outlive its owner (destroyed in an event run).
        std::shared_ptr<clsCRC32> calculator;
        QList<Waiter> waiting;
    };

    void build(bool map);
    void whenScanned(Scan &scan, QObject *context, std::function<void()> then);

    const GameSetup &Setup;
    ChatOutput &Chat;
    Scan m_map;
    Scan m_mod;
    std::function<void(const QString &)> m_beforeEachPack;
};
