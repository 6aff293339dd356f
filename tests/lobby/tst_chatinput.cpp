/*
 * Drives the lobby's chat input through a ChatRig holding two users and checks, for each typed
 * line, what reaches the server, what is left in the input box and what is echoed into the room
 * logs. Lobby fixes the log clock and the own slot so echoes read the same on every run, and
 * enter() types a line and sends it as the user would. The flood tests call FloodLock's timer
 * handler by hand to step through the counting window and the countdown; one test runs the real
 * timer sped up instead. A marker file in a shared folder carries a lock from one Lobby to the
 * next, and the last tests cover how that file is written and read.
 */
#include "ChatLogRuns.h"

#include "ChatRig.h"

#include "core/util/Text.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A chat rig with the own user "me" in slot 1 and "big_bob" in slot 2, so private messages and
// echoes have a known peer.
struct Lobby : ChatRig
{
    explicit Lobby(const QString &markerFolder = QString())
        : ChatRig(markerFolder)
    {
        // A fixed clock makes every timestamp in the logs read 21:30, which privateEcho compares
        // against literally.
        chat.logs().setClock([] { return QTime(21, 30, 2); });
        addUser(1, "me");
        addUser(2, "big_bob");
        state.CurrentUser.OwnSlot = 1;
    }

    ChatInput &input() { return chat.input(); }
    // Puts the line in the input box, then sends it, so the input's own parsing of commands and
    // private prefixes runs exactly as for typed text.
    void enter(const QByteArray &line)
    {
        input().setText(line);
        input().SendChatLine();
    }
    // Room 0 is the default, and privateEcho reads the private echo from it.
    QString shown(qint16 room = 0) { return shownText(chat.logs().log(room)); }
    UserRecord &own() { return *state.own(); }
};

// Expected wire form of a chat line: the line goes through Text::EncodeText and is followed by the
// room number, so "Hello :)" in room 2 becomes "SENDMSG <encoded> 2".
QByteArray sendmsg(const QByteArray &line, int room = 0)
{
    return "SENDMSG " + Text::EncodeText(line) + " " + QByteArray::number(room);
}

} // namespace

class tst_ChatInput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Sets the C locale as the default so that any locale-aware formatting in the chat code
    // matches the expected strings on any host.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void sendChatLine_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QList<QByteArray>>("sent");
        QTest::addColumn<QByteArray>("inputAfter");
        QTest::addColumn<bool>("smileys");

        // Plain chat is sent to the focused room (2) and is not echoed locally, which is why the
        // log still shows only "old".
        QTest::newRow("chat line") << QByteArray("Hello :)") << QList<QByteArray>{sendmsg("Hello :)", 2)}
                                   << QByteArray() << false;
        // An empty line is still sent: encoding nothing leaves two blanks between SENDMSG and the
        // room.
        QTest::newRow("empty line") << QByteArray() << QList<QByteArray>{"SENDMSG  2"} << QByteArray() << false;
        QTest::newRow("status") << QByteArray("!gone fishing") << QList<QByteArray>{"SETSTATUS gone fishing"}
                                << QByteArray() << false;
        QTest::newRow("smileys") << QByteArray("!smileys") << QList<QByteArray>{} << QByteArray() << true;
        // Only the lower-case "/clear" is a command; the next row shows that "/Clear" goes out as
        // ordinary chat.
        QTest::newRow("clear") << QByteArray("/clear") << QList<QByteArray>{} << QByteArray() << false;
        QTest::newRow("Clear is chat") << QByteArray("/Clear") << QList<QByteArray>{sendmsg("/Clear", 2)}
                                       << QByteArray() << false;
        QTest::newRow("debug") << QByteArray("/debug") << QList<QByteArray>{} << QByteArray() << false;
        // The trailing blank makes this a status line rather than the smiley command.
        QTest::newRow("smileys with blank is status") << QByteArray("!smileys ")
                                                      << QList<QByteArray>{"SETSTATUS smileys "} << QByteArray() << false;
        // These rows pin when the input keeps only the "/PVT name: " prefix after sending and when
        // the whole line stays in the box.
        QTest::newRow("private, echoed, prefix kept")
            << QByteArray("/PVT big_bob: hi there") << QList<QByteArray>{sendmsg("/PVT big_bob: hi there", 2)}
            << QByteArray("/PVT big_bob: ") << false;
        QTest::newRow("private, one character, kept")
            << QByteArray("/PVT big_bob: x") << QList<QByteArray>{sendmsg("/PVT big_bob: x", 2)}
            << QByteArray("/PVT big_bob: x") << false;
        QTest::newRow("private, short name, kept")
            << QByteArray("/PVT bo: hi") << QList<QByteArray>{sendmsg("/PVT bo: hi", 2)}
            << QByteArray("/PVT bo: hi") << false;
        QTest::newRow("bare /PVT") << QByteArray("/PVT") << QList<QByteArray>{sendmsg("/PVT", 2)}
                                   << QByteArray() << false;
        QTest::newRow("/PVT and a blank") << QByteArray("/PVT ") << QList<QByteArray>{sendmsg("/PVT ", 2)}
                                          << QByteArray() << false;
        QTest::newRow("two blanks") << QByteArray("/PVT  hello there")
                                    << QList<QByteArray>{sendmsg("/PVT  hello there", 2)}
                                    << QByteArray("/PVT  ") << false;
        QTest::newRow("pvt lower case is chat") << QByteArray("/pvt big_bob: hi")
                                                << QList<QByteArray>{sendmsg("/pvt big_bob: hi", 2)}
                                                << QByteArray() << false;
    }

    void sendChatLine()
    {
        QFETCH(QByteArray, line);
        QFETCH(QList<QByteArray>, sent);
        QFETCH(QByteArray, inputAfter);
        QFETCH(bool, smileys);

        // Room 2 is focused and already holds "old", so the checks below can tell a cleared log
        // from one that was left untouched.
        Lobby lobby;
        lobby.chat.logs().ensureLog(2);
        lobby.chat.logs().setRoomFocus(2);
        lobby.chat.logs().AddLogRTF("old\r\n", 2);
        lobby.input().startPrivateMessage(2, "big_bob");
        QSignalSpy smileySpy(&lobby.input(), &ChatInput::showSmileysRequested);
        lobby.enter(line);
        QCOMPARE(lobby.commands.commands, sent);
        QCOMPARE(lobby.input().text(), inputAfter);
        QCOMPARE(smileySpy.count(), smileys ? 1 : 0);
        if (line == "/clear")
            QCOMPARE(lobby.shown(2), QString());
        else if (!line.startsWith("/PVT"))
            QCOMPARE(lobby.shown(2), QStringLiteral("old\n"));
        // Every row counts once towards the flood limit, whether the line was sent, handled as a
        // command or ignored.
        QCOMPARE(lobby.own().RecentLines, qint16(1));
    }

    void privateEcho()
    {
        Lobby lobby;
        lobby.input().startPrivateMessage(2, "big_bob");
        QCOMPARE(lobby.input().text(), QByteArray("/PVT big_bob: "));
        lobby.enter("/PVT big_bob: see <b>you</b>");
        // The underscore in the user name is shown as a blank, and the markup in the text is shown
        // as typed rather than rendered.
        QCOMPARE(lobby.shown(), QStringLiteral("21:30 >> big bob | see <b>you</b>\n"));
        // The echo is made of five coloured runs, and the last run is bold red.
        const QList<LogRun> runs = logRuns(lobby.chat.logs().log(0)->document());
        QCOMPARE(runs[0].colour, QColor(128, 128, 128));
        QCOMPARE(runs[1].colour, QColor(200, 200, 200));
        QCOMPARE(runs[2].colour, QColor(0, 153, 255));
        QCOMPARE(runs[3].colour, QColor(230, 230, 230));
        QCOMPARE(runs[4].colour, QColor(204, 0, 0));
        QVERIFY(runs[4].bold);

        lobby.state.Options.TimeStamps = false;
        lobby.chat.logs().clearLog(0);
        lobby.enter("/PVT big_bob: again");
        // With timestamps off, the time is dropped but its following blank stays, so the echo
        // starts with " >>".
        QCOMPARE(lobby.shown(), QStringLiteral(" >> big bob | again\n"));
    }

    void privateEchoWithoutAKnownUserNeverCrashes()
    {
        Lobby lobby;
        // User 999 is never added, so the echo has no user record to draw on; these odd lines must
        // still all be sent.
        lobby.input().startPrivateMessage(999, "ghost");
        for (const QByteArray &line : {QByteArray("/PVT  xy"), QByteArray("/PVT      "), QByteArray("/PVT:"),
                                       QByteArray("/PVT a b c"), QByteArray("/PVT\xFF\xFF \xFF")}) {
            // Clearing the count before each line keeps the flood lock from refusing any of the
            // five sends.
            lobby.own().RecentLines = 0;
            lobby.enter(line);
        }
        QCOMPARE(lobby.commands.commands.size(), 5);
    }

    void sentLineIsNotFiltered()
    {
        Lobby lobby;
        lobby.chat.badWords().setWords({"ass"});
        lobby.state.Options.ForceLowCase = true;
        lobby.enter("ClASSic");
        // The line goes out unfiltered and in its own case, while the incoming copy below is
        // masked and shown in lower case.
        QCOMPARE(lobby.commands.last(), sendmsg("ClASSic"));
        lobby.dispatcher.dispatch(LobbyMessage("MSG me ClASSic x 0"));
        QVERIFY(lobby.shown().endsWith(QStringLiteral("me | cl****ic\n")));
    }

    void floodLockSequence()
    {
        Lobby lobby;
        FloodLock &flood = lobby.chat.flood();
        QTimer &timer = flood.tmrMsgDisable();
        QSignalSpy readOnly(&lobby.input(), &ChatInput::readOnlyChanged);
        // A MOTD line starts the 9-second counting window.
        lobby.dispatcher.dispatch(LobbyMessage("MOTDLINE hi"));
        QVERIFY(timer.isActive());
        QCOMPARE(timer.interval(), 9000);

        for (int i = 1; i <= 7; ++i)
            lobby.enter("line " + QByteArray::number(i));
        QVERIFY(!lobby.own().SendLocked);
        // Seven lines fit in a window; the eighth is sent, then locks sending for 10 seconds and
        // writes that count to the marker.
        lobby.enter("line 8");   // sets off the lock and is still sent
        QCOMPARE(lobby.commands.commands.size(), 8);
        QVERIFY(lobby.own().SendLocked);
        QCOMPARE(lobby.own().LockSeconds, 10);
        QVERIFY(lobby.input().readOnly());
        QCOMPARE(readOnly.count(), 1);
        QFile marker(flood.marker().path());
        QVERIFY(marker.open(QIODevice::ReadOnly));
        QCOMPARE(marker.readAll(), QByteArray(" 10 \r\n"));
        marker.close();

        lobby.input().setText("typed anyway");
        // While locked, a send is refused and the typed text is left in place.
        lobby.input().SendChatLine();
        QCOMPARE(lobby.commands.commands.size(), 8);
        QCOMPARE(lobby.input().text(), QByteArray("typed anyway"));

        // The 9-second window ends: the countdown starts.
        flood.tmrMsgDisable_Timer();
        // The first tick after a lock swaps the 9-second window for a 1-second countdown that
        // starts at 9, so ten ticks in all end a 10-second lock.
        QCOMPARE(lobby.input().text(), QByteArray("[Send Messages Disabled: 9 ] - Don't Spam!"));
        QCOMPARE(timer.interval(), 1000);
        for (int left = 8; left >= 1; --left) {
            flood.tmrMsgDisable_Timer();
            QCOMPARE(lobby.input().text(), "[Send Messages Disabled: " + QByteArray::number(left) + " ] - Don't Spam!");
            QVERIFY(lobby.own().SendLocked);
        }
        QVERIFY(QFile::exists(marker.fileName()));
        // The tenth tick unlocks, clears the box and the count, and deletes the marker.
        flood.tmrMsgDisable_Timer();
        QVERIFY(!lobby.own().SendLocked);
        QCOMPARE(lobby.input().text(), QByteArray());
        QVERIFY(!lobby.input().readOnly());
        QCOMPARE(lobby.own().RecentLines, qint16(0));
        QVERIFY(!QFile::exists(marker.fileName()));
        // The next tick puts the timer back on its 9-second window.
        flood.tmrMsgDisable_Timer();
        QCOMPARE(timer.interval(), 9000);

        // Lines spread over two windows do not lock.
        for (int i = 0; i < 5; ++i)
            lobby.enter("a");
        // The tick between the two batches resets the count, so 5 lines followed by 7 stay under
        // the limit.
        flood.tmrMsgDisable_Timer();
        for (int i = 0; i < 7; ++i)
            lobby.enter("b");
        QVERIFY(!lobby.own().SendLocked);

        // The second lock of the run lasts 20 seconds.
        lobby.enter("b");
        QVERIFY(lobby.own().SendLocked);
        // The second offence doubles the lock, and the marker holds the new count.
        QCOMPARE(lobby.own().LockSeconds, 20);
        QCOMPARE(lobby.own().Offences, 2);
        QVERIFY(marker.open(QIODevice::ReadOnly));
        QCOMPARE(marker.readAll(), QByteArray(" 20 \r\n"));
    }

    void commandsCountTowardsTheLimit()
    {
        Lobby lobby;
        // Commands count towards the limit even though none of them sends anything.
        for (int i = 0; i < 8; ++i)
            lobby.enter("/debug");
        QVERIFY(lobby.own().SendLocked);
        QVERIFY(lobby.commands.commands.isEmpty());
    }

    void lockSurvivesARestart()
    {
        QTemporaryDir shared;
        {
            Lobby first(shared.path());
            for (int i = 0; i < 8; ++i)
                first.enter("spam");
            QVERIFY(first.own().SendLocked);
        }
        // The first Lobby has gone, but its marker stays in the shared folder.
        Lobby second(shared.path());
        // The marker is read only when the MOTD arrives, so this line is still sent.
        second.enter("before motd");
        QCOMPARE(second.commands.commands.size(), 1);
        second.dispatcher.dispatch(LobbyMessage("MOTDLINE hello"));
        QVERIFY(second.own().SendLocked);
        QCOMPARE(second.own().LockSeconds, 10);
        // The box does not become read-only here, yet sends are still refused.
        QVERIFY(!second.input().readOnly());   // refused all the same
        second.enter("after motd");
        QCOMPARE(second.commands.commands.size(), 1);
        // Ten ticks run the inherited 10-second lock down to zero.
        for (int i = 0; i < 10; ++i)
            second.chat.flood().tmrMsgDisable_Timer();
        QVERIFY(!second.own().SendLocked);
        QVERIFY(!second.chat.flood().marker().exists());
        second.enter("free again");
        QCOMPARE(second.commands.commands.size(), 2);
    }

    // Whatever number a marker holds, the countdown ends: the lowest one too,
    // which must not wrap round to the highest.
    void markerAtTheEdges_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("lowest") << QByteArray(" -2147483648 \r\n");
        QTest::newRow("negative") << QByteArray(" -5 \r\n");
        QTest::newRow("zero") << QByteArray(" 0 \r\n");
        QTest::newRow("one") << QByteArray(" 1 \r\n");
    }

    // Whatever the marker holds, the lock is applied on the MOTD and ends on the very next tick.
    void markerAtTheEdges()
    {
        QFETCH(QByteArray, contents);
        QTemporaryDir shared;
        QFile file(FloodLockMarker(shared.path()).path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();
        Lobby lobby(shared.path());
        lobby.send("MOTDLINE hello");
        QVERIFY(lobby.own().SendLocked);
        lobby.chat.flood().tmrMsgDisable_Timer();
        QVERIFY(!lobby.own().SendLocked);
        QCOMPARE(lobby.input().text(), QByteArray());
        QVERIFY(!QFile::exists(file.fileName()));
    }

    void timerTicksEndTheCountingWindow()
    {
        Lobby lobby;
        QTimer &timer = lobby.chat.flood().tmrMsgDisable();
        for (int i = 0; i < 3; ++i)
            lobby.enter("x");
        QCOMPARE(lobby.own().RecentLines, qint16(3));
        // Only the interval is changed, so the timeout signal reaches the real handler.
        timer.setInterval(1);   // the real timer, sped up
        lobby.chat.flood().enableTimer();
        QTRY_COMPARE_WITH_TIMEOUT(lobby.own().RecentLines, qint16(0), 5000);
        // The tick that ends the window also leaves the timer on its 9-second interval.
        QCOMPARE(timer.interval(), 9000);
    }

    void markerFormat()
    {
        // format() pads the count with one blank on each side and ends it with CRLF.
        QCOMPARE(FloodLockMarker::format(30), QByteArray(" 30 \r\n"));
        QCOMPARE(FloodLockMarker::parse(" 30 \r\n"), std::optional<qint32>(30));
        QCOMPARE(FloodLockMarker::parse("-4"), std::optional<qint32>(-4));
        // parse() accepts surrounding blanks and a sign, but rejects a blank inside the number and
        // any value outside the qint32 range.
        QCOMPARE(FloodLockMarker::parse("3 0"), std::optional<qint32>());
        QCOMPARE(FloodLockMarker::parse("99999999999"), std::optional<qint32>());
    }
};

QTEST_MAIN(tst_ChatInput)
#include "tst_chatinput.moc"
