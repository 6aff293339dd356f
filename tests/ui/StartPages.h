#pragma once
// Header only: the lobby server and web host a whole client starts against,
// and either of the start's two pages (the version page, the server list)
// made to hang or to come slowly.
#include "tests/fixtures/LobbyServer.h"
#include "tests/fixtures/WebHost.h"

struct StartPages
{
    static constexpr char Version[] = "/updates/version.php";
    static constexpr char Servers[] = "/qxserver/list.php";

    LobbyServer lobby;   // accepts any login
    WebHost web;

    // Both listen; the version page (no newer release) and a server list
    // naming the lobby are served.
    bool open()
    {
        if (!lobby.listen() || !web.listen())
            return false;
        lobby.actAsSimpleLobby();
        web.serve(Version, versionPage());
        web.serve(Servers, serverList());
        return true;
    }

    static QByteArray versionPage() { return "gatherhall\r\n1.0.0\r\nhttp://x/a.zip\r\n"; }
    QByteArray serverList() const
    {
        return "newserver\nLocal lobby\n127.0.0.1\n" + QByteArray::number(lobby.port()) + "\n";
    }

    // `page` (Version or Servers) never answered, or, when `late`, sent a
    // byte at a time: whole after some seconds, within the page bound.
    void holdUp(const QByteArray &page, bool late)
    {
        if (!late) {
            web.stall(page);
            return;
        }
        WebHost::Answer slow;
        slow.body = page == Version ? versionPage() : serverList();
        slow.chunkBytes = 1;
        slow.chunkIntervalMs = 250;
        web.serve(page, slow);
    }
};
