#pragma once
// Header only, beside the whole-client tests that share it: a client's
// program folder and the pages a client asks for on its way to the login.
#include "core/util/Ini.h"
#include "tests/fixtures/TestFiles.h"
#include "tests/fixtures/WebHost.h"

#include <QByteArray>
#include <QTemporaryDir>

// A client's program folder: a temporary folder that fill() gives the
// shipped skins and a qx.ini naming the lobby web host.
struct ClientFolder : QTemporaryDir
{
    void fill(const QByteArray &webHost)
    {
        copyTree(QStringLiteral(ZORBEL_SOURCE_DIR "/assets/skins"), filePath(QStringLiteral("skins")));
        Ini::WriteIni(filePath(QStringLiteral("qx.ini")), "general", "webhost", webHost);
    }
};

// The version page: the client is up to date.
inline void serveUpToDate(WebHost &web)
{
    web.serve("/updates/version.php", "gatherhall\r\n1.0.0\r\nhttp://x/a.zip\r\n");
}

// The version page, and a server list with the one lobby at 127.0.0.1:`lobbyPort`.
inline void serveLoginPages(WebHost &web, quint16 lobbyPort)
{
    serveUpToDate(web);
    web.serve("/qxserver/list.php", "newserver\nLocal lobby\n127.0.0.1\n" + QByteArray::number(lobbyPort) + "\n");
}
