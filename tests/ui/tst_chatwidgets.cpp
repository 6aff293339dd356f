/*
 * Exercises the lobby chat widgets inside a real LobbyForm, over the state, events, commands and
 * dispatcher that ChatRig provides. Window builds the form and a ChatWidgets, places the widgets
 * into the form and shows it, with two users whose slot 1 is the own one. LoggedInWindow also
 * registers the protocol and user-state handlers on the dispatcher, so server lines given to
 * send() run through the same handlers the client uses. Each test drives the widgets with QTest
 * key and mouse events, then checks the recorded commands, the view's document and text, and the
 * flood lock.
 */
#include "tests/lobby/ChatRig.h"

#include "core/LobbyConnection.h"
#include "core/LobbyProtocol.h"
#include "core/UserStateHandlers.h"
#include "core/util/Text.h"
#include "lobby/ChatLog.h"
#include "lobby/ui/ChatButtons.h"
#include "lobby/ui/ChatInputLine.h"
#include "lobby/ui/ChatTabs.h"
#include "lobby/ui/ChatView.h"
#include "lobby/ui/ChatWidgets.h"
#include "lobby/ui/CreateRoomPanel.h"
#include "lobby/ui/FrmLanguageList.h"
#include "lobby/ui/LobbyForm.h"
#include "lobby/ui/RoomListView.h"
#include "lobby/ui/frmSmileys.h"
#include "tests/fixtures/FakeMacAddress.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

struct Window : ChatRig
{
    // Built from the rig's state, events and commands; members are built in declaration order, so
    // the form exists before widgets and before the constructor body places the widgets into it.
    LobbyForm form{state, events, commands};
    ChatWidgets widgets{chat, state};

    // The marker folder is passed straight to ChatRig; only the flood-lock test gives one, either
    // a temporary folder or a path that cannot be created.
    explicit Window(const QString &markerFolder = QString())
        : ChatRig(markerFolder)
    {
        // With time stamps off, every view line is exactly "name | text\n", which is what the
        // plain-text comparisons below expect.
        state.Options.TimeStamps = false;
        addUser(1, "me", "user");
        addUser(2, "big_bob");
        // Slot 1 ("me") becomes the own user, which is why the sent commands carry "me", as in
        // "KILLROOM 1 me user".
        state.CurrentUser.OwnSlot = 1;
        // Placing happens before show(), so form.placed() already returns these widgets when the
        // form first appears.
        widgets.placeInto(form);
        // The create-room test checks that the panel lies inside this 950×740 window.
        form.resize(950, 740);
        form.show();
    }

    // Fills room n's record, then emits roomAnnounced so the room list and tabs can pick up the
    // new name.
    void announce(qint16 n, const QByteArray &name)
    {
        // entry() returns a pointer that is used here without a null check.
        RoomRecord *r = state.Rooms.entry(n);
        r->Name = name;
        r->Creator = "me";
        // "NONE" is the same word the create-room panel sends when no password is typed.
        r->Password = "NONE";
        Q_EMIT events.roomAnnounced(n);
    }
};

// The window with the lobby's own login and user handlers, as the client
// wires them; the connection is never opened, so what they send goes nowhere.
struct LoggedInWindow : Window
{
    // Never opened; it is declared before protocol because protocol is built from it.
    LobbyConnection connection{state, dispatcher};
    FakeMacAddress mac;
    LobbyProtocol protocol{state, connection, mac};
    // Declared last so that state, commands and events already exist when it is built.
    UserStateHandlers userState{state, commands, events};

    explicit LoggedInWindow(const QString &markerFolder) : Window(markerFolder)
    {
        // Both register on the rig's dispatcher, so each send() line reaches the login and the
        // user handlers.
        protocol.registerHandlers(dispatcher);
        userState.registerHandlers(dispatcher);
        // A new LOGIN calls this to clear the user state; the flood test relies on own() being
        // null right after "LOGIN 1 1".
        protocol.setResetForNewLogin([this] { userState.resetForNewLogin(); });
        // Gives the own slot its record through the handlers; this runs after registration, so the
        // USER line is not lost.
        send("USER 1 me 127.0.0.1 user 17 00-00-00-00-00-01");
    }

    // Types into the input line and presses Return, the same path a user takes.
    void say(const QString &text)
    {
        QTest::keyClicks(widgets.inputLine(), text);
        QTest::keyClick(widgets.inputLine(), Qt::Key_Return);
    }
};

// Which way the flood-lock test replaces the own record: by a new login or by a USER line renaming
// slot 1.
enum class Replaced { NewLogin, OwnSlotRenamed };

} // namespace

// Required so that QTest::addColumn<Replaced> and QFETCH can carry the enum as a data column.
Q_DECLARE_METATYPE(Replaced)

class tst_ChatWidgets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void widgetsSitInTheirPlaces()
    {
        Window w;
        // placed() returns a QWidget*, so each widget pointer is cast to that type for QCOMPARE.
        QCOMPARE(w.form.placed(LobbyForm::Place::ChatView), static_cast<QWidget *>(w.widgets.view()));
        QCOMPARE(w.form.placed(LobbyForm::Place::ChatInput), static_cast<QWidget *>(w.widgets.inputLine()));
        QCOMPARE(w.form.placed(LobbyForm::Place::RoomList), static_cast<QWidget *>(w.widgets.roomList()));
        QVERIFY(w.widgets.view()->isVisible());
        // The view shows the document of log 0, the Main room's log.
        QCOMPARE(w.widgets.view()->document(), w.chat.logs().log(0)->document());
        QCOMPARE(w.widgets.tabs()->lblmain->text(), QStringLiteral("Main"));
    }

    void typingAndEnterSends()
    {
        Window w;
        ChatInputLine *line = w.widgets.inputLine();
        QTest::keyClicks(line, QStringLiteral("hi :)"));
        QTest::keyClick(line, Qt::Key_Return);
        // The text is encoded before sending and followed by room 0; once the line is sent the
        // input is emptied.
        QCOMPARE(w.commands.commands, QList<QByteArray>{"SENDMSG " + Text::EncodeText("hi :)") + " 0"});
        QCOMPARE(line->text(), QString());
    }

    void messagesShowAsPlainText()
    {
        Window w;
        // 0xFF separates words and is shown as a space, "big_bob" is shown as "big bob", markup
        // stays literal text, ":)" becomes one picture (the object replacement character) and the
        // trailing "x 0" is not shown.
        w.dispatcher.dispatch(LobbyMessage("MSG big_bob <b>x</b>\xFF<img\xFFsrc=a>\xFF&amp;\xFF:) x 0"));
        QCOMPARE(w.widgets.view()->toPlainText(),
                 QStringLiteral("big bob | <b>x</b> <img src=a> &amp; ") + QChar(QChar::ObjectReplacementCharacter) + "\n");
    }

    // The longest line the connection lets through, all smileys, while the log is on screen.
    void longLineOfSmileysOnScreen()
    {
        Window w;
        QByteArray text;
        // Adds two bytes per pass, so the loop stops at exactly 60000 bytes, which is 30000
        // smileys and 30000 pictures.
        while (text.size() < 60000)
            text += ":)";
        w.dispatcher.dispatch(LobbyMessage("MSG big_bob " + text + " x 0"));
        // Lets the on-screen log lay out and paint the pictures before they are counted.
        QCoreApplication::processEvents();
        QCOMPARE(w.chat.logs().log(0)->pictureCount(), 30000);
    }

    void smileyPicker()
    {
        Window w;
        ChatInputLine *line = w.widgets.inputLine();
        QTest::keyClicks(line, QStringLiteral("!smileys"));
        QTest::keyClick(line, Qt::Key_Return);
        // "!smileys" is handled on the client: it opens the picker and sends no command.
        QVERIFY(w.commands.commands.isEmpty());
        frmSmileys *picker = w.widgets.smileyPicker();
        QVERIFY(picker);
        QVERIFY(picker->isVisible());
        QCOMPARE(picker->smils.size(), 49);
        // The smiley button's "pickerOpen" property follows the picker's state, false again once
        // it closes.
        QVERIFY(w.widgets.buttons()->bttnSmileys->property("pickerOpen").toBool());

        QTest::keyClicks(line, QStringLiteral("look "));
        QTest::mouseClick(picker->smils[46], Qt::LeftButton);
        QTest::mouseClick(picker->smils[5], Qt::LeftButton);
        // smils[46] inserts ":)" and smils[5] inserts ">:(", each appended after the text already
        // typed; the picker stays open between clicks.
        QCOMPARE(line->text(), QStringLiteral("look :)>:("));
        QVERIFY(picker->isVisible());

        picker->close();
        // The picker pointer only turns null on a later pass of the event loop, so QTRY polls for
        // it.
        QTRY_VERIFY(!w.widgets.smileyPicker());
        QVERIFY(!w.widgets.buttons()->bttnSmileys->property("pickerOpen").toBool());
        // The button opens a new picker after the old one is gone.
        w.widgets.buttons()->bttnSmileys->click();
        QVERIFY(w.widgets.smileyPicker());
        QVERIFY(w.widgets.smileyPicker()->isVisible());
    }

    void roomsSwitchTheView()
    {
        Window w;
        w.announce(1, "one");
        RoomListView *list = w.widgets.roomList();
        // Row 0 is Main and row 1 is the room that was announced.
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(1)->text(), QStringLiteral("one"));
        // Clicks the centre of row 1's rectangle on the viewport, where the list receives mouse
        // input.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        QCOMPARE(w.chat.logs().RoomFocus(), qint16(1));
        QCOMPARE(w.widgets.view()->document(), w.chat.logs().log(1)->document());
        QCOMPARE(w.widgets.tabs()->Label1->text(), QStringLiteral("one"));

        w.widgets.tabs()->cmdRoomClose->click();
        // Closing sends KILLROOM with the room number, the own name and the own level; the row
        // becomes "<Free>" again and the view returns to Main.
        QCOMPARE(w.commands.last(), QByteArray("KILLROOM 1 me user"));
        QCOMPARE(list->item(1)->text(), QStringLiteral("<Free>"));
        QCOMPARE(w.widgets.view()->document(), w.chat.logs().log(0)->document());
        QCOMPARE(w.widgets.tabs()->lblmain->text(), QStringLiteral("Main"));
    }

    void createRoomPanel()
    {
        Window w;
        CreateRoomPanel *panel = w.widgets.createRoomPanel();
        QVERIFY(panel->isHidden());
        // Waits until the form is exposed, so the click lands and mapTo() returns real positions.
        QVERIFY(QTest::qWaitForWindowExposed(&w.form));
        QPushButton *open = w.widgets.buttons()->cmdShowRoomT;
        QTest::mouseClick(open, Qt::LeftButton, {}, open->rect().center());
        QTRY_VERIFY(panel->isVisible());
        // Create stays disabled until a room name is typed.
        QVERIFY(!panel->cmdCreateRoom->isEnabled());
        // Both boxes show a room name or password of some sixteen characters,
        // and the whole panel lies inside the window, standing on its button.
        const int sixteen = panel->fontMetrics().horizontalAdvance(QStringLiteral("abcdefghijklmnop"));
        QVERIFY2(panel->txtRoomName->width() >= sixteen, qPrintable(QString::number(panel->txtRoomName->width())));
        QVERIFY(panel->txtRoomPW->width() >= sixteen);
        const QRect inWindow(panel->mapTo(&w.form, QPoint()), panel->size());
        QVERIFY(w.form.rect().contains(inWindow));
        // bottom() + 1 is the first pixel row below the panel; it must be within one pixel of the
        // button's top edge.
        QVERIFY(qAbs(inWindow.bottom() + 1 - open->mapTo(&w.form, QPoint()).y()) <= 1);
        QTest::keyClicks(panel->txtRoomName, QStringLiteral("fun room"));
        QVERIFY(panel->cmdCreateRoom->isEnabled());
        panel->cmdCreateRoom->click();
        // The space in "fun room" is sent as "_", and NONE stands for the empty password.
        QCOMPARE(w.commands.last(), QByteArray("NWROOM fun_room 1 me NONE"));
        // After a create the panel hides and both boxes are emptied.
        QVERIFY(panel->isHidden());
        QCOMPARE(panel->txtRoomName->text(), QString());
        QCOMPARE(panel->txtRoomPW->text(), QString());
    }

    void privateMessageFromTheUserList()
    {
        Window w;
        Q_EMIT w.form.privateMessageRequested(2, "big_bob");
        // A request from the user list fills the input with the "/PVT name: " prefix.
        QCOMPARE(w.widgets.inputLine()->text(), QStringLiteral("/PVT big_bob: "));
        QTest::keyClicks(w.widgets.inputLine(), QStringLiteral("hello"));
        QTest::keyClick(w.widgets.inputLine(), Qt::Key_Return);
        // The prefix is put back after sending, so the next line goes to the same user; the own
        // view echoes it with " >> ".
        QCOMPARE(w.widgets.inputLine()->text(), QStringLiteral("/PVT big_bob: "));
        QCOMPARE(w.widgets.view()->toPlainText(), QStringLiteral(" >> big bob | hello\n"));
    }

    void floodLockMakesTheLineReadOnly()
    {
        Window w;
        ChatInputLine *line = w.widgets.inputLine();
        // Eight quick lines lock the input.
        for (int i = 0; i < 8; ++i) {
            QTest::keyClicks(line, QStringLiteral("x"));
            QTest::keyClick(line, Qt::Key_Return);
        }
        QVERIFY(line->isReadOnly());
        // One tick of the countdown timer writes the remaining seconds, 9 here, into the read-only
        // line.
        w.chat.flood().tmrMsgDisable_Timer();
        QCOMPARE(line->text(), QStringLiteral("[Send Messages Disabled: 9 ] - Don't Spam!"));
    }

    // A flood lock, then the own record replaced; every lock then ends by
    // itself, and the input takes typing again.
    void floodLockFollowsTheOwnRecord_data()
    {
        // Each row names how the record is replaced and whether a second MOTDLINE follows, the
        // marker folder can be written, and the countdown already shows.
        QTest::addColumn<Replaced>("replaced");
        QTest::addColumn<bool>("motdAfter");       // the new login's server sends a MOTDLINE
        QTest::addColumn<bool>("markerWritable");
        QTest::addColumn<bool>("countingDown");    // the countdown already shows

        const auto login = Replaced::NewLogin;
        const auto renamed = Replaced::OwnSlotRenamed;
        QTest::newRow("new login") << login << false << true << false;
        QTest::newRow("new login, countdown shown") << login << false << true << true;
        QTest::newRow("new login, MOTDLINE") << login << true << true << false;
        QTest::newRow("new login, MOTDLINE, countdown shown") << login << true << true << true;
        QTest::newRow("new login, no marker") << login << false << false << false;
        QTest::newRow("new login, no marker, countdown shown") << login << false << false << true;
        // With no marker, a MOTDLINE cannot restore a lock, so this row is expected to end
        // unlocked.
        QTest::newRow("new login, MOTDLINE, no marker") << login << true << false << true;
        QTest::newRow("own slot renamed") << renamed << false << true << false;
        QTest::newRow("own slot renamed, countdown shown") << renamed << false << true << true;
        QTest::newRow("own slot renamed, no marker") << renamed << false << false << true;
    }

    void floodLockFollowsTheOwnRecord()
    {
        QFETCH(Replaced, replaced);
        QFETCH(bool, motdAfter);
        QFETCH(bool, markerWritable);
        QFETCH(bool, countingDown);

        // The QTemporaryDir removes the marker folder, or the blocking file, when the test ends.
        QTemporaryDir dir;
        QString markerFolder = dir.path();
        if (!markerWritable) {
            // A folder that cannot be made, for root too: a file stands in its way.
            QFile blocker(dir.filePath(QStringLiteral("file")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            // "file" is a regular file, so a folder path beneath it can never be created.
            markerFolder = dir.filePath(QStringLiteral("file/data"));
        }
        LoggedInWindow w(markerFolder);
        FloodLock &flood = w.chat.flood();
        ChatInputLine *line = w.widgets.inputLine();
        QVERIFY(line->isVisible());
        // The first message of the day arrives before the flood, as it does after a real login.
        w.send("MOTDLINE hi");

        for (int i = 0; i < 8; ++i)
            w.say(QStringLiteral("spam"));
        // All eight lines go out; the lock takes effect only after the eighth.
        QCOMPARE(w.commands.commands.size(), 8);
        QVERIFY(line->isReadOnly());
        // The lock marker is written only where its folder can be created.
        QCOMPARE(flood.marker().exists(), markerWritable);
        if (countingDown) {
            flood.tmrMsgDisable_Timer();
            QCOMPARE(line->text(), QStringLiteral("[Send Messages Disabled: 9 ] - Don't Spam!"));
        }
        // Locked, Enter sends nothing, not even an empty line.
        QTest::keyClick(line, Qt::Key_Return);
        QCOMPARE(w.commands.commands.size(), 8);

        if (replaced == Replaced::NewLogin) {
            // LOGIN starts a new session, which clears the user state through the reset hook set
            // up in LoggedInWindow.
            w.send("LOGIN 1 1");
            // Cleared, before the user list comes: nothing holds a lock now.
            QVERIFY(!w.state.own());
            QVERIFY(!line->isReadOnly());
            // The new session's user list gives slot 1 its record again.
            w.send("USER 1 me 127.0.0.1 user 17 00-00-00-00-00-01");
        } else {
            // The same slot under a new name replaces the own record without a LOGIN.
            w.send("USER 1 alice_renamed 127.0.0.1 user 18 00-00-00-00-00-01");
        }
        // The new record holds no lock: the input is given back at once.
        QVERIFY(!flood.isLocked());
        QVERIFY(!line->isReadOnly());
        QCOMPARE(line->text(), QString());

        // A lock the marker still holds comes back with the message of the
        // day, refusing lines until its own countdown ends.
        if (motdAfter)
            w.send("MOTDLINE again");
        // A lock comes back only when a message of the day arrives and the marker still exists to
        // carry it.
        const bool relocked = motdAfter && markerWritable;
        QCOMPARE(flood.isLocked(), relocked);
        const qsizetype sent = w.commands.commands.size();
        if (relocked) {
            w.say(QStringLiteral("too soon"));
            QCOMPARE(w.commands.commands.size(), sent);
            // While locked, Enter leaves the typed text in the line and sends nothing.
            QCOMPARE(line->text(), QStringLiteral("too soon"));
        }

        // The clock runs past the lock's end.
        for (int tick = 0; tick < 100 && flood.isLocked(); ++tick)
            flood.tmrMsgDisable_Timer();
        // One more tick after the lock has ended; it must neither lock again nor write a countdown
        // into the line.
        flood.tmrMsgDisable_Timer();
        QVERIFY(!flood.isLocked());
        QVERIFY(!line->isReadOnly());
        QCOMPARE(line->text(), QString());
        // Only the end of a countdown takes the marker away.
        QCOMPARE(flood.marker().exists(), markerWritable && !relocked);

        w.say(QStringLiteral("free again"));
        QCOMPARE(w.commands.commands.size(), sent + 1);
        // The first line after the lock goes out like any other and empties the input.
        QCOMPARE(w.commands.last(), "SENDMSG " + Text::EncodeText("free again") + " 0");
        QCOMPARE(line->text(), QString());
    }

    void badWordEditor()
    {
        Window w;
        // Opens the bad-word editor that languageList() then returns.
        w.widgets.showLanguageList();
        FrmLanguageList *editor = w.widgets.languageList();
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->windowTitle(), QStringLiteral("Bad Words List.."));
        QTest::keyClicks(editor->txtWordAdd, QStringLiteral("heck"));
        editor->cmdAddWord->click();
        editor->cmdAddWord->click();   // empty: nothing added
        // "heck" is added once; the second click with an empty box adds nothing.
        QCOMPARE(editor->lstDirtyWords->count(), 1);
        QCOMPARE(editor->txtWordAdd->text(), QString());
        w.dispatcher.dispatch(LobbyMessage("MSG big_bob what\xFFthe\xFFHECK x 0"));
        // The word is matched regardless of case: "HECK" shows as four asterisks, one for each
        // letter.
        QCOMPARE(w.widgets.view()->toPlainText(), QStringLiteral("big bob | what the ****\n"));

        QListWidgetItem *item = editor->lstDirtyWords->item(0);
        const QRect r = editor->lstDirtyWords->visualItemRect(item);
        QTest::mouseClick(editor->lstDirtyWords->viewport(), Qt::LeftButton, {}, r.center());
        // A click selects the row and a double click removes it, both from the list and from the
        // chat's bad-word set.
        QTest::mouseDClick(editor->lstDirtyWords->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(editor->lstDirtyWords->count(), 0);
        QVERIFY(w.chat.badWords().words().isEmpty());
        editor->cmdDone->click();
        // Done hides the editor.
        QVERIFY(editor->isHidden());
    }
};

// Creates the application object and runs every private slot as a test.
QTEST_MAIN(tst_ChatWidgets)
#include "tst_chatwidgets.moc"
