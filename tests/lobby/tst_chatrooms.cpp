/*
 * Tests of the lobby's room list and per-room chat logs, run through a Lobby fixture built on
 * ChatRig. Lobby sets up the current user in slot 1 and resets the room list, and announce() fills
 * a RoomRecord and emits roomAnnounced as the server handler would. Each test then clicks rows,
 * creates or closes rooms and sends messages. It compares row texts, RoomFocus, shownRoom,
 * captions, the commands sent and the dialog questions. Every test builds its own Lobby, so no
 * state carries from one test to the next. Password prompts are answered from dialogs.inputs, and
 * onQuestion can run code while a prompt is open.
 */
#include "ChatRig.h"
#include "lobby/ChatLog.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Fixture where the current user is "me" with rank "user" in slot 1, and the room list holds only
// the Main row (room 0).
struct Lobby : ChatRig
{
    Lobby()
    {
        addUser(1, "me", "user");
        state.CurrentUser.OwnSlot = 1;
        // Reset after the user is set up, so that the list starts with just "Main", as
        // announcedRoomsGetRowsAndLogs checks first.
        chat.rooms().ResetRoomList();
    }

    // What the "NWROOM" handler does before it announces the room.
    void announce(qint16 n, const QByteArray &name, const QByteArray &creator = "someone",
                  const QByteArray &password = "NONE")
    {
        RoomRecord *r = state.Rooms.entry(n);
        r->Name = name;
        r->Creator = creator;
        r->Password = password;
        // Any password other than "NONE" makes the room passworded, so the default arguments
        // announce an open room.
        r->Passworded = password != "NONE";
        // Emitted last, so the handler sees the name, creator and password already in place.
        Q_EMIT events.roomAnnounced(n);
    }

    ChatRooms &rooms() { return chat.rooms(); }
    RoomList &list() { return chat.rooms().lstRooms(); }
    ChatLogs &logs() { return chat.logs(); }
    // Row texts in display order, with Main first and closed rooms shown as "<Free>".
    QList<QByteArray> rowTexts()
    {
        QList<QByteArray> texts;
        for (const RoomList::Row &r : list().rows())
            texts << r.text;
        return texts;
    }
};

} // namespace

class tst_ChatRooms : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Announcing rooms 1 and 2 appends their rows after Main and registers their logs, while focus
    // and the shown room stay on 0. Re-announcing 2 renames its row instead of adding a third one.
    void announcedRoomsGetRowsAndLogs()
    {
        Lobby lobby;
        QCOMPARE(lobby.rowTexts(), QList<QByteArray>{"Main"});
        QCOMPARE(lobby.logs().RoomFocus(), qint16(0));
        lobby.announce(1, "one");
        lobby.announce(2, "two");
        QCOMPARE(lobby.rowTexts(), (QList<QByteArray>{"Main", "one", "two"}));
        QVERIFY(lobby.logs().hasRoom(1));
        QVERIFY(lobby.logs().hasRoom(2));
        QCOMPARE(lobby.logs().shownRoom(), qint16(0));

        lobby.announce(2, "renamed");   // the same room again keeps its row
        QCOMPARE(lobby.rowTexts(), (QList<QByteArray>{"Main", "one", "renamed"}));
    }

    // A document is made when a room is shown or written to, never for an
    // announcement alone: a server may announce every room number.
    void logsAreMadeWhenShownOrWritten()
    {
        // Only Main's document exists at first. Announcing all MaxRoom rooms adds MaxRoom rows
        // (plus Main) but no documents: hasRoom is true while log() is still null.
        Lobby lobby;
        QCOMPARE(lobby.logs().documentCount(), qsizetype(1));
        for (qint32 n = 1; n <= RoomTable::MaxRoom; ++n)
            lobby.announce(qint16(n), "room_" + QByteArray::number(n));
        QCOMPARE(lobby.list().rows().size(), RoomTable::MaxRoom + 1);
        QCOMPARE(lobby.logs().documentCount(), qsizetype(1));
        QVERIFY(lobby.logs().hasRoom(RoomTable::MaxRoom));
        QVERIFY(!lobby.logs().log(7));

        // A message for room 7 creates its log, with the line "someone | hello", which makes the
        // document count 2.
        lobby.send("MSG someone hello 0 7");
        QVERIFY(lobby.logs().log(7));
        QVERIFY(lobby.logs().log(7)->plainText().endsWith(QStringLiteral("someone | hello\n")));
        QCOMPARE(lobby.logs().documentCount(), qsizetype(2));

        // Showing room 9 by clicking its row creates a third document.
        lobby.rooms().lstRooms_Click(lobby.list().rowOf(9));
        QCOMPARE(lobby.logs().shownRoom(), qint16(9));
        QVERIFY(lobby.logs().log(9));
        QCOMPARE(lobby.logs().documentCount(), qsizetype(3));

        lobby.send("MSG someone lost 0 -5");   // never announced: dropped, no document
        QCOMPARE(lobby.logs().documentCount(), qsizetype(3));
    }

    // Past room 32767 the next number would wrap to -32768 on the wire.
    void creatingPastTheHighestNumberIsRefused()
    {
        Lobby lobby;
        // With room MaxRoom taken, creating is refused: no command goes out and the reason is
        // written to Main's log.
        lobby.announce(RoomTable::MaxRoom, "last");
        lobby.commands.clear();
        QVERIFY(!lobby.rooms().cmdCreateRoom_Click("more", QByteArray()));
        QVERIFY(lobby.commands.commands.isEmpty());
        QVERIFY(lobby.logs().log(0)->plainText().endsWith(
            QStringLiteral("No room can be created: every room number is in use.\n")));

        // Adding a row for MaxRoom - 1 after the MaxRoom row still leaves creation refused, with
        // nothing sent.
        lobby.announce(RoomTable::MaxRoom - 1, "before");
        QVERIFY(!lobby.rooms().cmdCreateRoom_Click("more", QByteArray()));
        QVERIFY(lobby.commands.commands.isEmpty());
    }

    // Rows map to room numbers, not to their index: row 1 is room 5 and row 2 is room 32767. The
    // logs list the rooms in the same order, with Main as 0.
    void rowsCarryTheirRoomNumber()
    {
        Lobby lobby;
        lobby.announce(5, "five");
        lobby.announce(32767, "last");
        QCOMPARE(lobby.list().roomAt(1), qint16(5));
        QCOMPARE(lobby.list().roomAt(2), qint16(32767));
        QCOMPARE(lobby.logs().rooms(), (QList<qint16>{0, 5, 32767}));
        // A click on row 2 focuses and shows room 32767, and the caption becomes that room's name.
        lobby.rooms().lstRooms_Click(2);
        QCOMPARE(lobby.logs().RoomFocus(), qint16(32767));
        QCOMPARE(lobby.logs().shownRoom(), qint16(32767));
        QCOMPARE(lobby.rooms().caption(), QByteArray("last"));
    }

    // Each real switch emits captionChanged once. A click on row 9, when only rows 0 and 1 exist,
    // leaves the focus alone and opens no dialog.
    void switching()
    {
        Lobby lobby;
        lobby.announce(1, "one");
        QSignalSpy captions(&lobby.rooms(), &ChatRooms::captionChanged);
        lobby.rooms().lstRooms_Click(1);
        QCOMPARE(lobby.logs().RoomFocus(), qint16(1));
        QCOMPARE(lobby.logs().shownRoom(), qint16(1));
        QCOMPARE(captions.count(), 1);
        lobby.rooms().lstRooms_Click(0);
        QCOMPARE(lobby.logs().RoomFocus(), qint16(0));
        QCOMPARE(lobby.logs().shownRoom(), qint16(0));
        QCOMPARE(lobby.rooms().caption(), QByteArray("Main"));
        lobby.rooms().lstRooms_Click(9);   // no such row
        QCOMPARE(lobby.logs().RoomFocus(), qint16(0));
        QVERIFY(lobby.dialogs.questions.isEmpty());
    }

    // The stored password is "se_cret", so the answer "se cret" matches, which fits the
    // blanks-to-underscores rule in creating. The comparison is case-sensitive, and a cancelled
    // prompt (an empty optional) never enters.
    void passwordedRoom_data()
    {
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<bool>("enters");
        QTest::newRow("right") << std::optional<QString>(QStringLiteral("se cret")) << true;
        QTest::newRow("wrong case") << std::optional<QString>(QStringLiteral("Se cret")) << false;
        QTest::newRow("cancelled") << std::optional<QString>() << false;
    }

    void passwordedRoom()
    {
        QFETCH(std::optional<QString>, answer);
        QFETCH(bool, enters);
        Lobby lobby;
        lobby.announce(1, "open");
        lobby.announce(2, "closed", "someone", "se_cret");
        lobby.rooms().lstRooms_Click(1);
        // One answer is queued for the single password prompt.
        lobby.dialogs.inputs = {answer};
        lobby.rooms().lstRooms_Click(2);
        // A refusal shows two dialogs, the prompt and then "Password is incorrect!", and focus
        // stays on room 1, which was entered before.
        QCOMPARE(lobby.dialogs.questions.size(), enters ? 1 : 2);
        QCOMPARE(lobby.dialogs.questions[0].text,
                 QStringLiteral("This room is passworded, please specify the password to enter."));
        QCOMPARE(lobby.dialogs.questions[0].title, QStringLiteral("Passworded Room"));
        const qint16 expected = enters ? 2 : 1;
        QCOMPARE(lobby.logs().RoomFocus(), expected);
        QCOMPARE(lobby.logs().shownRoom(), expected);
        if (!enters)
            QCOMPARE(lobby.dialogs.questions[1].text, QStringLiteral("Password is incorrect!"));
    }

    // The room's password box lets events run: another click on the room
    // meanwhile starts no second switch, and a table cleared meanwhile (a
    // new login) leaves nothing to enter.
    void passwordBoxUnderEvents_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<int>("questions");
        QTest::addColumn<qint16>("focus");
        QTest::newRow("another click") << "click" << 1 << qint16(2);
        QTest::newRow("the room table cleared") << "clear" << 1 << qint16(1);
        QTest::newRow("the room closed") << "free" << 1 << qint16(1);
    }
    // onQuestion runs while the prompt is open. Two answers are queued so that a second prompt
    // could be answered if one were opened, yet every row expects exactly one question. Only
    // "click" ends in room 2; after the table is cleared or the row is freed, focus stays on 1.
    void passwordBoxUnderEvents()
    {
        QFETCH(QString, meanwhile);
        QFETCH(int, questions);
        QFETCH(qint16, focus);
        Lobby lobby;
        lobby.announce(1, "open");
        lobby.announce(2, "closed", "someone", "pw");
        lobby.rooms().lstRooms_Click(1);
        lobby.dialogs.inputs = {QStringLiteral("pw"), QStringLiteral("pw")};
        lobby.dialogs.onQuestion = [&](const FakeDialogs::Question &) {
            if (meanwhile == QLatin1String("click"))
                lobby.rooms().lstRooms_Click(lobby.list().rowOf(2));
            else if (meanwhile == QLatin1String("clear"))
                lobby.state.Rooms.clear();
            else
                lobby.list().setText(lobby.list().rowOf(2), RoomList::FreeText);
        };
        lobby.rooms().lstRooms_Click(lobby.list().rowOf(2));
        QCOMPARE(lobby.dialogs.questions.size(), questions);
        QCOMPARE(lobby.logs().RoomFocus(), focus);
        QCOMPARE(lobby.logs().shownRoom(), focus);
    }

    // After an admin closes room 1, its row reads "<Free>". Clicking that row moves RoomFocus to
    // 1, but the screen and caption stay on Main.
    void freeRowFocusesWithoutShowing()
    {
        Lobby lobby;
        lobby.state.own()->Rank = "admin";
        lobby.announce(1, "one");
        lobby.rooms().lstRooms_Click(1);
        lobby.rooms().cmdRoomClose_Click();
        QCOMPARE(lobby.rowTexts(), (QList<QByteArray>{"Main", "<Free>"}));
        lobby.rooms().lstRooms_Click(1);
        QCOMPARE(lobby.logs().RoomFocus(), qint16(1));
        QCOMPARE(lobby.logs().shownRoom(), qint16(0));
        QCOMPARE(lobby.rooms().caption(), QByteArray("Main"));
    }

    void creating_data()
    {
        QTest::addColumn<QList<QByteArray>>("rows");   // after Main; "<Free>" for closed ones
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("sent");
        // Rows a, b and c fill rooms 1–3, so the new room takes 4. With rows 2 and 3 free, the
        // first free one (2) is used. An empty password goes out as "NONE", and blanks in the name
        // or password become "_".
        QTest::newRow("no free row") << QList<QByteArray>{"a", "b", "c"} << QByteArray("d") << QByteArray()
                                     << QByteArray("NWROOM d 4 me NONE");
        QTest::newRow("first free row") << QList<QByteArray>{"a", "<Free>", "<Free>"} << QByteArray("x")
                                        << QByteArray("pw") << QByteArray("NWROOM x 2 me pw");
        QTest::newRow("blanks as _") << QList<QByteArray>{} << QByteArray("my room") << QByteArray("a b")
                                     << QByteArray("NWROOM my_room 1 me a_b");
        // An empty name is refused and nothing is sent.
        QTest::newRow("empty name refused") << QList<QByteArray>{} << QByteArray() << QByteArray("pw")
                                            << QByteArray();
    }

    void creating()
    {
        QFETCH(QList<QByteArray>, rows);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, sent);
        Lobby lobby;
        // Rank "mod" lets the test close the "<Free>" rooms it builds below.
        lobby.state.own()->Rank = "mod";
        for (int i = 0; i < rows.size(); ++i)
            lobby.announce(qint16(i + 1), rows[i] == "<Free>" ? QByteArray("gone") : rows[i]);
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i] == "<Free>") {
                lobby.rooms().lstRooms_Click(i + 1);
                lobby.rooms().cmdRoomClose_Click();
            }
        }
        // Commands are cleared so that only the create command is compared.
        lobby.commands.clear();
        const bool accepted = lobby.rooms().cmdCreateRoom_Click(name, password);
        QCOMPARE(accepted, !sent.isEmpty());
        QCOMPARE(lobby.commands.commands, sent.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{sent});
    }

    void announcedOnAFreeRowReusesIt()
    {
        Lobby lobby;
        lobby.state.own()->Rank = "admin";
        lobby.announce(1, "one");
        lobby.announce(2, "two");
        lobby.rooms().lstRooms_Click(1);
        lobby.rooms().cmdRoomClose_Click();
        lobby.rooms().lstRooms_Click(2);
        QCOMPARE(lobby.logs().shownRoom(), qint16(2));
        // Announcing room 1 again puts "again" back into its old row, not a new one. Even though
        // room 2 was on screen, focus and the shown room both return to Main.
        lobby.announce(1, "again");
        QCOMPARE(lobby.rowTexts(), (QList<QByteArray>{"Main", "again", "two"}));
        QCOMPARE(lobby.logs().shownRoom(), qint16(0));
        QCOMPARE(lobby.logs().RoomFocus(), qint16(0));
    }

    void closing_data()
    {
        QTest::addColumn<QByteArray>("rank");
        QTest::addColumn<QByteArray>("creator");
        QTest::addColumn<QByteArray>("sent");
        // A user may close only a room whose creator is exactly "me". Rank "mod" or "admin" closes
        // any room, in any letter case. KILLROOM carries the room number, the user's name and the
        // rank.
        QTest::newRow("creator") << QByteArray("user") << QByteArray("me") << QByteArray("KILLROOM 1 me user");
        QTest::newRow("Mod with capital") << QByteArray("Mod") << QByteArray("x") << QByteArray("KILLROOM 1 me Mod");
        QTest::newRow("ADMIN") << QByteArray("ADMIN") << QByteArray("x") << QByteArray("KILLROOM 1 me ADMIN");
        // The creator "Me" differs from "me" only in case, and with rank "user" that is enough to
        // refuse.
        QTest::newRow("someone else's") << QByteArray("user") << QByteArray("Me") << QByteArray();
    }

    void closing()
    {
        QFETCH(QByteArray, rank);
        QFETCH(QByteArray, creator);
        QFETCH(QByteArray, sent);
        Lobby lobby;
        lobby.state.own()->Rank = rank;
        lobby.announce(1, "room", creator);
        lobby.rooms().lstRooms_Click(1);
        lobby.rooms().cmdRoomClose_Click();
        // A refusal sends nothing, shows one message and leaves room 1 focused and shown.
        if (sent.isEmpty()) {
            QVERIFY(lobby.commands.commands.isEmpty());
            QCOMPARE(lobby.dialogs.messages().size(), 1);
            QCOMPARE(lobby.dialogs.messages()[0].text, QStringLiteral("Only the creator of the room can end the cession!"));
            QCOMPARE(lobby.logs().RoomFocus(), qint16(1));
            QCOMPARE(lobby.logs().shownRoom(), qint16(1));
            return;
        }
        QCOMPARE(lobby.commands.commands, QList<QByteArray>{sent});
        // A closed room's row becomes "<Free>", and focus, the shown room and the caption all
        // return to Main.
        QCOMPARE(lobby.rowTexts(), (QList<QByteArray>{"Main", "<Free>"}));
        QCOMPARE(lobby.logs().RoomFocus(), qint16(0));
        QCOMPARE(lobby.logs().shownRoom(), qint16(0));   // Main really on screen again
        QCOMPARE(lobby.rooms().caption(), QByteArray("Main"));
    }

    // Main (room 0) is never closed, not even by an admin: no command and no dialog.
    void mainCannotBeClosed()
    {
        Lobby lobby;
        lobby.state.own()->Rank = "admin";
        lobby.rooms().cmdRoomClose_Click();
        QVERIFY(lobby.commands.commands.isEmpty());
        QVERIFY(lobby.dialogs.questions.isEmpty());
    }

    // ResetRoomList cuts the list back to Main and resets focus and the shown room to 0. After
    // that, room 1 can be announced again and takes row 1.
    void resetAfterASecondLogin()
    {
        Lobby lobby;
        lobby.announce(1, "one");
        lobby.rooms().lstRooms_Click(1);
        lobby.rooms().ResetRoomList();
        QCOMPARE(lobby.rowTexts(), QList<QByteArray>{"Main"});
        QCOMPARE(lobby.logs().RoomFocus(), qint16(0));
        QCOMPARE(lobby.logs().shownRoom(), qint16(0));
        lobby.announce(1, "one");
        QCOMPARE(lobby.rowTexts(), (QList<QByteArray>{"Main", "one"}));
    }
};

QTEST_MAIN(tst_ChatRooms)
#include "tst_chatrooms.moc"
