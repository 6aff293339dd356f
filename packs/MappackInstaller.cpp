/*
 * Installs a map pack for one game and journals every game file it touches. InstallMappack first
 * replays pending map backups, then checks the pack id, the game folder and the journals before
 * running install through installOrUndo. installOrUndo is given an undo callback keyed by the map
 * journal length that install records. install opens the pack, reads its manifest, resolves and
 * empties the lobby slots, backs up large language files, copies the pack's level files into the
 * slots and patches the first language file. Changes go through the map journal and Ops, with the
 * mod journal passed along so the files it already covers are backed up with it in view.
 */
#include "packs/MappackInstaller.h"

#include "core/api/ChatOutput.h"
#include "core/api/CommandSink.h"
#include "core/util/AtomicFile.h"
#include "core/util/CodePage.h"
#include "core/util/Files.h"
#include "core/util/WinPath.h"
#include "packs/BackupJournal.h"
#include "packs/CRC32.h"
#include "packs/ConfinedPath.h"
#include "packs/GameFileOperations.h"
#include "packs/GameFileRestore.h"
#include "packs/InstalledPacks.h"
#include "packs/KAFHandler.h"
#include "packs/LangFile.h"
#include "packs/LobbyLevels.h"
#include "packs/PackInstallSteps.h"
#include "packs/PackManifest.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Language files above this size are backed up before every map install.
constexpr qint64 LargeLanguageFile = 100000;

} // namespace

// Resolves a Windows-style name under the game folder into `path`, then fails, filling `error`
// when one is given, if LocateGameFile rejects that path.
bool MappackInstaller::gameFile(const QByteArray &windowsName, QString *path,
                                QString *error) const
{
    *path = GameFolder::resolve(Setup.GamePath, windowsName);
    return PackInstallSteps::LocateGameFile(Setup.GamePath, *path, error);
}

bool MappackInstaller::InstallMappack(const QByteArray &crc)
{
    // The restore runs before the no-pack check, so a pending map backup is replayed even when no
    // pack is wanted; its result decides below whether held journals block the install.
    const bool restored = Restore.RestoreMapBackup();
    if (IsNoPack(crc))
        return false;
    Chat.AddSystemMessage("Installing mappack...");
    if (Setup.GamePath.isEmpty() || !QFileInfo(Setup.GamePath).isDir()) {
        Chat.AddSystemMessage("The game folder was not found; the game starts without the mappack.");
        return false;
    }
    // The restore above has just tried the saved palette files.
    QString why;
    // Held journals block the install only when the restore just tried did not succeed; nothing
    // has been changed yet when it returns here.
    if (!restored && Restore.JournalsHeld(&why)) {
        PackInstallSteps::ReportJournalsWait("mappack", why, Chat);
        return false;
    }
    const InstalledPack *pack = Packs.findMappack(crc);
    if (!pack) {
        Chat.AddSystemMessage("Mappack " + crc
                              + " is not installed here; the game starts without it.");
        return false;
    }
    // install stores the map journal's length before its first write, and the undo lambda receives
    // that length, so an undo reaches only the records this install added.
    const bool installed = installOrUndo(
        "mappack", [&](qsizetype *firstRecord, QString *error) { return install(*pack, firstRecord, error); },
        [this](qsizetype firstRecord) { Restore.UndoMapInstall(firstRecord); });
    if (!installed)
        return false;
    Chat.AddSystemMessage("Done! launching...");
    return true;
}

bool MappackInstaller::install(const InstalledPack &pack, qsizetype *firstRecord, QString *error)
{
    KAFHandler kaf;
    QByteArray manifestBytes;
    // The manifest mappack.txt is read out of the pack first; a pack that cannot be opened or an
    // invalid manifest stops the install before any journal is loaded.
    if (!PackInstallSteps::OpenPack(kaf, Setup.MappacksFolder, pack.FileName, "mappack.txt",
                                    &manifestBytes, error))
        return false;
    const MappackInstallManifest manifest = ReadMappackManifestForInstall(manifestBytes);
    if (!manifest.Valid)
        return failWith(error, QStringLiteral("mappack.txt: ") + CodePage::toUnicode(manifest.Error));

    const QList<QByteArray> slots = LobbyLevels::Load(Setup.ProgramFolder);
    BackupJournal journal(Setup.ProgramFolder, GameFileRestore::MapBackupFolder, Ops);
    // A mod journal left by a failed restore still holds older copies; a file
    // it covers must not get a newer copy here, which the replay would put
    // back last.
    BackupJournal modJournal(Setup.ProgramFolder, GameFileRestore::ModBackupFolder, Ops);
    // Both journals must load before any record is taken; a read failure stops the install with
    // nothing changed.
    if (!journal.Load() || !modJournal.Load())
        return failWith(error, QStringLiteral("cannot read the backup journals"));
    *firstRecord = journal.Records().size();

    // The slot files are looked up before they are removed, so that a level
    // goes back under the spelling the game folder had.
    QList<std::pair<QString, QString>> slotFiles;
    // The .dat and .hdr names of every slot must resolve, or the install stops before any slot
    // file is removed.
    for (const QByteArray &slot : slots) {
        QString dat;
        QString hdr;
        if (!gameFile(LobbyLevels::SlotFileName(slot, ".dat"), &dat, error)
            || !gameFile(LobbyLevels::SlotFileName(slot, ".hdr"), &hdr, error))
            return false;
        slotFiles.append({dat, hdr});
    }

    if (!BackupAndRemovePackLevels(journal, modJournal, slots, error))
        return false;
    // Every large language file is backed up here, before any level copy, even though only
    // LANG00.DAT is patched later.
    if (!ListLanguageFiles(journal, modJournal, error))
        return false;

    QList<PackInstallSteps::FileCopy> pairs;
    // Levels beyond the slot count are dropped, and slots beyond the level count stay empty: five
    // manifest levels and three slots install levels 0 to 2.
    const qsizetype levels = qMin(manifest.Levels.size(), slots.size());
    for (qsizetype k = 0; k < levels; ++k) {
        const MappackLevel &level = manifest.Levels[k];
        const std::pair<QByteArray, QString> files[] = {{level.DatFile, slotFiles[k].first},
                                                        {level.HdrFile, slotFiles[k].second}};
        for (const auto &[member, target] : files) {
            // A file the pack lacks is not installed; its slot stays empty.
            if (member.isEmpty() || !kaf.Contains(member))
                continue;
            pairs.append({member, target});
        }
    }

    // The level copies go through the map journal with the mod journal in view, as the removals
    // above did; BACKUP and INSTALL are the command labels this step uses.
    if (!PackInstallSteps::BackupAndCopyFiles(kaf, pairs, journal, &modJournal, Commands, "BACKUP",
                                              "INSTALL", Ops, error))
        return false;

    // LANGUAGE is sent before the language file is patched, even when the manifest has no entries.
    Commands.SendCommand("LANGUAGE");
    return patchLanguageFile(journal, modJournal, manifest.LanguageEntries, error);
}

bool MappackInstaller::BackupAndRemovePackLevels(BackupJournal &journal,
                                                 const BackupJournal &modJournal,
                                                 const QList<QByteArray> &slots, QString *error)
{
    for (const QByteArray &slot : slots) {
        if (!BackupAndRemoveLevelFiles(journal, modJournal, slot, error))
            return false;
    }
    return true;
}

bool MappackInstaller::BackupAndRemoveLevelFiles(BackupJournal &journal,
                                                 const BackupJournal &modJournal,
                                                 const QByteArray &slot, QString *error)
{
    for (const char *extension : {".dat", ".hdr"}) {
        QString path;
        if (!gameFile(LobbyLevels::SlotFileName(slot, extension), &path, error))
            return false;
        const QFileInfo info(path);
        // A dangling symlink reports exists() as false but isSymLink() as true, so it is backed up
        // and removed like any other file; only a name with nothing behind it is skipped.
        if (!info.exists() && !info.isSymLink())
            continue;
        // The backup comes before the removal, so a failing backup leaves the level file in place.
        if (!journal.BackupFile(path, error, &modJournal) || !Ops.remove(path, error))
            return false;
    }
    return true;
}

bool MappackInstaller::ListLanguageFiles(BackupJournal &journal, const BackupJournal &modJournal,
                                         QString *error)
{
    const QString folder = GameFolder::resolve(Setup.GamePath, QByteArray("language"));
    // A missing language folder means there is nothing to back up, and this counts as success.
    if (!QFileInfo(folder).isDir())
        return true;
    // The pattern lang*.dat also matches hidden and system files, and the name order keeps the
    // backups in a stable order.
    const QStringList names =
        QDir(folder).entryList({QStringLiteral("lang*.dat")},
                               QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &name : names) {
        const QString path = WinPath::join(folder, name);
        // Only files longer than LargeLanguageFile (100000 bytes) are backed up; symlinks and
        // files that resolve outside the game folder are skipped without an error.
        if (QFileInfo(path).isSymLink() || Files::FileLength(path) <= LargeLanguageFile)
            continue;
        if (ConfinedPath::locate(Setup.GamePath, path) != ConfinedPath::Where::Inside)
            continue;
        if (!journal.BackupFile(path, error, &modJournal))
            return false;
    }
    return true;
}

bool MappackInstaller::patchLanguageFile(BackupJournal &journal, const BackupJournal &modJournal,
                                         const QList<LanguageEntry> &entries, QString *error)
{
    // The pack's texts always go into the first language's file, whatever
    // language the player uses.
    QString path;
    // No entries, a name that does not resolve or a missing LANG00.DAT are not failures: the
    // install goes on with the language file untouched. The lookup passes no error pointer, so its
    // message is not kept.
    if (entries.isEmpty() || !gameFile(QByteArray("language\\LANG00.DAT"), &path, nullptr)
        || !QFileInfo(path).isFile())
        return true;
    // The backup is taken before the file is read, so it holds the original even when a later step
    // fails.
    if (!journal.BackupFile(path, error, &modJournal))
        return false;
    bool ok = false;
    const QByteArray original = Files::ReadAll(path, &ok);
    if (!ok)
        return failWith(error, path + QStringLiteral(": cannot be read"));

    // clsLangFile saves over the file it loaded, so it works on a copy in the
    // program folder; the result reaches the game through Ops like every
    // other game file.
    const QString work = WinPath::join(Setup.ProgramFolder, QByteArray("langin.dat"));
    if (!AtomicFile::write(work, original, error))
        return false;
    clsLangFile lang(Setup.ProgramFolder);
    // Each entry is applied through SetLine, which skips a LineNr that is negative or above the
    // loaded Count.
    if (!lang.LoadFile(work))
        return failWith(error, path + QStringLiteral(": cannot be loaded"));
    for (const LanguageEntry &entry : entries)
        lang.SetLine(entry.LineNr, entry.Text);
    // SaveLang writes langout.dat and copies it back over langin.dat, which is read again below.
    if (!lang.SaveLang())
        return failWith(error, path + QStringLiteral(": cannot be saved"));
    const QByteArray patched = Files::ReadAll(work, &ok);
    if (!ok)
        return failWith(error, work + QStringLiteral(": cannot be read"));
    // When the patch changes no byte, the game file is not rewritten.
    if (patched == original)
        return true;
    return Ops.writeFile(path, patched, error);
}

bool MappackInstaller::BackupPackLevelHeaders()
{
    // While the journals wait for the palette files this launch installed no
    // pack, and nothing is added to them.
    if (Setup.GamePath.isEmpty() || !QFileInfo(Setup.GamePath).isDir() || Restore.JournalsHeld())
        return true;
    BackupJournal journal(Setup.ProgramFolder, GameFileRestore::MapBackupFolder, Ops);
    BackupJournal modJournal(Setup.ProgramFolder, GameFileRestore::ModBackupFolder, Ops);
    QString error;
    // A journal that cannot load stops the loop before any header is backed up, and the error is
    // reported below.
    bool ok = journal.Load() && modJournal.Load();
    if (!ok)
        error = QStringLiteral("cannot read the backup journals");
    for (const QByteArray &slot : LobbyLevels::Load(Setup.ProgramFolder)) {
        // The loop stops at the first failed backup, so later headers get no copy.
        if (!ok)
            break;
        QString header;
        // A slot whose header does not resolve or is not a regular file is skipped and not counted
        // as a failure.
        if (!gameFile(LobbyLevels::SlotFileName(slot, ".hdr"), &header, nullptr)
            || !QFileInfo(header).isFile())
            continue;
        // The mod install backed up (and changed) the headers before this
        // runs; its copies are the game's own and must stay the last word.
        ok = journal.BackupFile(header, &error, &modJournal);
    }
    if (!ok)
        Chat.AddSystemMessage("Could not back up the level headers: "
                              + CodePage::fromUnicode(error));
    return ok;
}
