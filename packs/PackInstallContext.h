#pragma once
#include "core/api/GameSetup.h"

#include <QByteArray>
#include <QString>

#include <functional>

class ChatOutput;
class CommandSink;
class GameFileOperations;
class GameFileRestore;
class InstalledPacks;

// What the map and the mod pack install of one game work with: the setup,
// the packs installed here, the lobby (told each step), the status lines,
// the file operations and the restore that undoes a failed install.
class PackInstallContext
{
public:
    PackInstallContext(const GameSetup &setup, const InstalledPacks &packs, CommandSink &commands,
                       ChatOutput &chat, GameFileOperations &ops, GameFileRestore &restore);

protected:
    // `install` says through `firstRecord` how long its journal was before
    // it wrote to it (left at -1 while it wrote nothing). A failure is told
    // ("Could not install the <kind>: ...", then that the game starts without
    // it) and undone from that record by `undo`. True when it installed.
    using Install = std::function<bool(qsizetype *firstRecord, QString *error)>;
    using Undo = std::function<void(qsizetype firstRecord)>;
    bool installOrUndo(const QByteArray &kind, const Install &install, const Undo &undo);

    const GameSetup &Setup;
    const InstalledPacks &Packs;
    CommandSink &Commands;
    ChatOutput &Chat;
    GameFileOperations &Ops;
    GameFileRestore &Restore;
};
