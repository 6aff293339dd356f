#pragma once
// What the tests of a whole hut game (host, join, launch, restore) share
// besides the game files and packs of InstallTest (writeHutGameFiles,
// addHutPacks): the packs handed from one client to the other, and what each
// client sends for its game.
#include "core/util/WinPath.h"
#include "tests/packs/InstallFixture.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QtTest>

namespace HutGameFlow {

// Copies a pack of one client into the other's pack folder (same bytes, same crc8).
inline void sharePack(const InstallTest::Fixture &from, InstallTest::Fixture &to, const QString &subfolder,
                      const QString &name)
{
    QVERIFY(QFile::copy(WinPath::join(WinPath::join(from.setup.ProgramFolder, subfolder), name),
                        WinPath::join(WinPath::join(to.setup.ProgramFolder, subfolder), name)));
}

// The game part of what a client sent: the words of the launch and the
// watch, variable ones reduced to their word.
inline QList<QByteArray> gameMessages(const QList<QByteArray> &all)
{
    static const QList<QByteArray> words{"PATH", "APPPATH", "INSTALLING!", "BACKUP", "INSTALL", "LANGUAGE",
                                         "MODBACKUP", "MODINSTALL", "BEGAMING", "EXEFILE", "RUNCOMM",
                                         "POPULOUS", "JOINSUCCESS", "JOINFAILED", "BEIDLE", "POINTREPORT"};
    QList<QByteArray> out;
    for (const QByteArray &m : all) {
        const QByteArray word = m.left(m.indexOf(' ') < 0 ? m.size() : m.indexOf(' '));
        if (!words.contains(word))
            continue;
        if (word == "PATH" || word == "APPPATH" || word == "EXEFILE" || word == "RUNCOMM"
            || (word == "POINTREPORT" && m != "POINTREPORT NO"))
            out.append(word);
        else
            out.append(m);
    }
    return out;
}

// What a host sends for a game with both packs, from its launch to its end.
inline QList<QByteArray> hostGameMessages()
{
    return {"PATH",     "APPPATH", "INSTALLING!", "BACKUP",      "INSTALL", "LANGUAGE",
            "MODBACKUP", "MODINSTALL", "BEGAMING", "EXEFILE",    "RUNCOMM", "POPULOUS ON",
            "JOINSUCCESS", "BEIDLE", "POINTREPORT", "POPULOUS OFF"};
}

// The same for a joiner, which does not announce the install.
inline QList<QByteArray> joinGameMessages()
{
    QList<QByteArray> messages = hostGameMessages();
    messages.removeAll("INSTALLING!");
    return messages;
}

// The first message that starts with `prefix`, or "".
inline QByteArray firstWith(const QList<QByteArray> &messages, const QByteArray &prefix)
{
    for (const QByteArray &m : messages) {
        if (m.startsWith(prefix))
            return m;
    }
    return {};
}

} // namespace HutGameFlow
