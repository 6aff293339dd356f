#pragma once
#include "core/api/GameSetup.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

class Dialogs;

// The pack information pages of the lobby web host (getmappack.php,
// getmodpack.php), which PackInfoLookUp asks: the page for `crc` (an empty
// URL when it is no crc8: nothing else ever goes into the query), the file
// its answer is saved in (mappack.txt / modpack.txt in the program folder),
// and the download address in an answer (its first line).
QUrl PackInfoUrl(const GameSetup &setup, bool mappack, const QByteArray &crc);
QString PackInfoFile(const GameSetup &setup, bool mappack);
QByteArray PackInfoAddress(const QByteArray &answer);

// Unpacks a downloaded pack zip into `folder` (the program folder), keeping
// the zip's folders. A pack zip may only hold mappacks/<name>.kaf or
// modpacks/<name>.kaf (and those folders, named in any letter case): any
// other entry refuses the whole zip. A failure is shown with the extraction's
// last message in an OK box that nothing waits for, or, when `failure` is
// given, put there instead of a box.
// True when the zip was unpacked.
bool UnzipPack(const QString &zip, const QString &folder, Dialogs &dialogs, QString *failure = nullptr);

// Every '/' of `path` turned into '\' (in place), and the part after the last
// '\' returned: the file name of a path or URL. Without any separator, the
// whole text.
QByteArray NormalizePath(QByteArray &path);
