#include "core/util/WriteLeftovers.h"

#include "core/util/AtomicFile.h"

#include <QDir>

namespace {

// Set once by the sweep of the program folder, which runs alone.
bool g_sweptAlone = false;

} // namespace

namespace WriteLeftovers {

const QStringList &programFolderFiles()
{
    static const QStringList names{
        QStringLiteral("update-journal.txt"), QStringLiteral("update-failed.txt"),
        QStringLiteral("updater.cfg"), QStringLiteral("qx.ini"), QStringLiteral("langlist.dat"),
        QStringLiteral("version.txt"), QStringLiteral("servers.txt"), QStringLiteral("mappacks.txt"),
        QStringLiteral("modpacks.txt"), QStringLiteral("pal.dat"), QStringLiteral("points.txt"),
        QStringLiteral("langin.dat"), QStringLiteral("langout.dat"), QStringLiteral("mappack.txt"),
        QStringLiteral("modpack.txt"), QStringLiteral("sysisso.txt"),
    };
    return names;
}

void removeFromProgramFolder(const QString &programFolder)
{
    // The client's own folders hold nothing of the player's; elsewhere only
    // the temporaries of the files named above, or of a file that is there.
    static const QStringList ownFolders{QStringLiteral("mappacks"), QStringLiteral("modpacks"),
                                        QStringLiteral("backup"), QStringLiteral("modbackup"),
                                        QStringLiteral("palbackup")};
    AtomicFile::removeLeftovers(programFolder, true, [](const QString &folder, const QString &name) {
        return folder.isEmpty() ? programFolderFiles().contains(name)
                                : ownFolders.contains(folder.section(QLatin1Char('/'), 0, 0));
    });
    // The updater's download, which goes when no install needs it.
    AtomicFile::removeLeftoversOf(QDir(programFolder).filePath(QStringLiteral("install.zip")));
    g_sweptAlone = true;
}

void removeFromGameFolder(const QString &gamePath)
{
    if (g_sweptAlone && !gamePath.isEmpty())
        AtomicFile::removeLeftovers(gamePath, true);
}

} // namespace WriteLeftovers
