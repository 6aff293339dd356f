/*
 * Keeps the references one game's map and mod pack install share, and runs an install step that is
 * reported and undone when it fails.
 */
#include "packs/PackInstallContext.h"

#include "core/api/ChatOutput.h"
#include "core/util/CodePage.h"

PackInstallContext::PackInstallContext(const GameSetup &setup, const InstalledPacks &packs,
                                       CommandSink &commands, ChatOutput &chat, GameFileOperations &ops,
                                       GameFileRestore &restore)
    : Setup(setup)
    , Packs(packs)
    , Commands(commands)
    , Chat(chat)
    , Ops(ops)
    , Restore(restore)
{
}

bool PackInstallContext::installOrUndo(const QByteArray &kind, const Install &install, const Undo &undo)
{
    QString error;
    qsizetype firstRecord = -1;
    if (install(&firstRecord, &error))
        return true;
    Chat.AddSystemMessage("Could not install the " + kind + ": " + CodePage::fromUnicode(error));
    // The install leaves firstRecord at -1 when it wrote nothing to its journal, so undo runs only
    // when there is something to roll back from that record.
    if (firstRecord >= 0)
        undo(firstRecord);
    Chat.AddSystemMessage("The game starts without the " + kind + ".");
    return false;
}
