#pragma once
#include <QString>
#include <QStringList>

// The start-up sweep of what killed writes left: the marked temporaries of
// AtomicFile wherever the programs write, and nothing else.
namespace WriteLeftovers {

// The files written through a temporary in the program folder itself.
const QStringList &programFolderFiles();

// The program folder and the folders below it (and, for a link there at a
// file the programs write, the folder of what it leads to). Run under the
// folder's exclusive hold, when no other client or updater of it runs (the
// start's recovery, the updater's start).
void removeFromProgramFolder(const QString &programFolder);

// The game folder and the folders below it: the client writes anywhere
// there (packs, levels, language, palettes, the executable). Only the
// temporaries of files that are there are taken (beside a link there, those
// beside the file it leads to); those of files a pack adds go with the pack
// journal's restore. Only in a process whose start swept
// its program folder alone: a start beside a running client leaves the game
// folder to the start that had it alone.
void removeFromGameFolder(const QString &gamePath);

} // namespace WriteLeftovers
