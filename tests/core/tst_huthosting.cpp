/*
 * Drives the hut hosting actions through a HutTestClient against a local LobbyServer: hosting, the
 * create panel, joining by double-click, leaving, the tribe arrow and the password box. Each test
 * sets the client's state, connects, calls one click handler on client.hosting, and then compares
 * the commands the server got after the version line, the chat runs, the dialogs asked and the
 * panel state. init gives every test function a new listening server, so commands from one test
 * never show in another. installGame, called before connecting, puts the game settings in place
 * and creates or removes the executable in the shared temporary folder.
 */
#include "tests/core/HutTestClient.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using Commands = QList<QByteArray>;

class tst_HutHosting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void hosting_data();
    void hosting();
    void createHutPanel();
    void joining_data();
    void joining();
    void leaving();
    void tribeArrow();
    void passwordBoxUnderEvents_data();
    void passwordBoxUnderEvents();

private:
    void installGame(HutTestClient &client, const QByteArray &exeName, bool exeExists);

    // The server is parented to the test object; init deletes and replaces it before each test
    // function.
    LobbyServer *m_server = nullptr;
    // One folder serves all tests; installGame resets the executable in it on each call.
    QTemporaryDir m_gameDir;
};

void tst_HutHosting::init()
{
    // Deleting a null pointer on the first run does nothing; later runs drop the previous server
    // and its recorded commands.
    delete m_server;
    m_server = new LobbyServer(this);
    QVERIFY(m_server->listen());
}

void tst_HutHosting::installGame(HutTestClient &client, const QByteArray &exeName, bool exeExists)
{
    QVERIFY(m_gameDir.isValid());
    // The file is removed first so that a row with exeExists false does not find the file an
    // earlier row wrote.
    QFile::remove(m_gameDir.filePath("POPTB.EXE"));
    if (exeExists) {
        // Spelt as a Windows install may spell it; the lookup ignores case.
        QFile exe(m_gameDir.filePath("POPTB.EXE"));
        QVERIFY(exe.open(QIODevice::WriteOnly));
        exe.write("MZ");
    }
    // GamePathWindows, not GamePath, is the folder named in the missing-executable chat line,
    // joined to the executable name with a backslash.
    client.state.Setup.GameInstalled = true;
    client.state.Setup.GamePath = m_gameDir.path();
    client.state.Setup.GamePathWindows = "C:\\Games\\Populous";
    client.state.Setup.GameExeName = exeName;
}

void tst_HutHosting::hosting_data()
{
    QTest::addColumn<QByteArray>("ownState");
    QTest::addColumn<bool>("gameRunning");
    QTest::addColumn<QByteArray>("gameRole");
    QTest::addColumn<QByteArray>("exeName");
    QTest::addColumn<bool>("exeExists");
    QTest::addColumn<int>("player");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<Commands>("expected");
    QTest::addColumn<QByteArray>("chatLine");   // a run that must be in the log ("" none)
    QTest::addColumn<QString>("dialog");        // a message box that must be shown ("" none)

    // The name is lower case while the file is written in upper case, so every row that has the
    // file relies on the case-blind lookup.
    const QByteArray exe = "poptb.exe";
    // The player column is an index, and the host count sent is player + 2: 0 gives BEHOST 2, 1
    // gives 3 and 2 gives 4. An empty password goes out as NONE.
    QTest::newRow("idle, three players, no password")
        << QByteArray() << false << QByteArray() << exe << true << 1 << QByteArray()
        << Commands{"BEHOST 3 NONE"} << QByteArray() << QString();
    QTest::newRow("idle, two players")
        << QByteArray() << false << QByteArray() << exe << true << 0 << QByteArray()
        << Commands{"BEHOST 2 NONE"} << QByteArray() << QString();
    // The password is sent with its letter case unchanged.
    QTest::newRow("idle, four players, password as typed")
        << QByteArray() << false << QByteArray() << exe << true << 2 << QByteArray("SeCret")
        << Commands{"BEHOST 4 SeCret"} << QByteArray() << QString();
    // With a running game in the HOST role, the command becomes BEWARPHOST; its last word is the
    // own Mappack, which hosting() sets to OFF.
    QTest::newRow("hosting a running game")
        << QByteArray("GAMING") << true << QByteArray("HOST") << exe << true << 1 << QByteArray()
        << Commands{"BEWARPHOST 3 NONE OFF"} << QByteArray() << QString();
    // In a running client role, the click sends nothing and only writes a chat line.
    QTest::newRow("running as a client")
        << QByteArray("GAMING") << true << QByteArray("CLIENT") << exe << true << 1 << QByteArray()
        << Commands{} << QByteArray("You can't host while being client in populous!") << QString();
    // A user who is already a client in a hut only leaves it with BEIDLE; no BEHOST follows.
    QTest::newRow("already a client in a hut")
        << QByteArray("CLIENT") << false << QByteArray() << exe << true << 1 << QByteArray()
        << Commands{"BEIDLE"} << QByteArray() << QString();
    // A warp host with the game running sends GAMING instead of a host command.
    QTest::newRow("already hosting, game running")
        << QByteArray("WARPHOST") << true << QByteArray("HOST") << exe << true << 1 << QByteArray()
        << Commands{"GAMING"} << QByteArray() << QString();
    // No file means no command, only the chat line with the configured Windows path.
    QTest::newRow("no executable")
        << QByteArray() << false << QByteArray() << exe << false << 1 << QByteArray()
        << Commands{} << QByteArray("Populous executable currently set to: C:\\Games\\Populous\\poptb.exe\r\n")
        << QString();
    QTest::newRow("quoted executable path")
        << QByteArray() << false << QByteArray() << QByteArray("\"poptb.exe\"") << true << 1 << QByteArray()
        << Commands{"BEHOST 3 NONE"} << QByteArray() << QString();
    // Quotes around the name are dropped both for the lookup (the previous row hosts) and in the
    // chat line.
    QTest::newRow("quoted executable path, missing: shown without quotes")
        << QByteArray() << false << QByteArray() << QByteArray("\"poptb.exe\"") << false << 1 << QByteArray()
        << Commands{} << QByteArray("Populous executable currently set to: C:\\Games\\Populous\\poptb.exe\r\n")
        << QString();
    // A blank in the password sends nothing and asks a message box matched by the word "blank".
    QTest::newRow("blank in the password")
        << QByteArray() << false << QByteArray() << exe << true << 1 << QByteArray("my hut")
        << Commands{} << QByteArray() << QString("blank");
    // Byte 0xFF in the password is refused in the same way as a space.
    QTest::newRow("wire blank in the password")
        << QByteArray() << false << QByteArray() << exe << true << 1 << QByteArray("my\xFFhut")
        << Commands{} << QByteArray() << QString("blank");
}

void tst_HutHosting::hosting()
{
    QFETCH(QByteArray, ownState);
    QFETCH(bool, gameRunning);
    QFETCH(QByteArray, gameRole);
    QFETCH(QByteArray, exeName);
    QFETCH(bool, exeExists);
    QFETCH(int, player);
    QFETCH(QByteArray, password);
    QFETCH(Commands, expected);
    QFETCH(QByteArray, chatLine);
    QFETCH(QString, dialog);

    HutTestClient client;
    installGame(client, exeName, exeExists);
    // The own user sits at slot 5 in the row's state.
    client.setOwn(5, ownState);
    // OFF becomes the last word of the BEWARPHOST command.
    client.state.own()->Mappack = "OFF";
    // Calling begin and then started marks the session as a running game in the row's role.
    if (gameRunning) {
        client.state.Game.Session.begin(gameRole);
        client.state.Game.Session.started();
    }
    // The tribe starts non-zero so the check after the click shows that every row resets it to 0.
    client.state.Hut.SelectedTribe = 3;
    // The create panel starts open; every row expects the click to close it, whether or not a
    // command was sent.
    client.panels.toggleCreateHut();
    QVERIFY(client.connectTo(*m_server));

    client.hosting.Player_Click(player, password);

    // Only commands after the VERSION line count; an empty list means the click sent nothing.
    QCOMPARE(sentAfterVersion(*m_server, client), expected);
    QCOMPARE(client.state.Hut.SelectedTribe, qint16(0));
    QVERIFY(!client.panels.state().fraCreateHutVisible);
    if (!chatLine.isEmpty()) {
        bool found = false;
        // A run matches when it equals chatLine or begins with it.
        for (const auto &run : client.chat.runs)
            found = found || run.text == chatLine || run.text.startsWith(chatLine);
        // On failure, the message shows the chat log.
        QVERIFY2(found, client.chat.logText(0).constData());
    } else {
        // Rows without a chat line must write nothing to the chat at all.
        QVERIFY(client.chat.runs.isEmpty());
    }
    if (!dialog.isEmpty())
        QVERIFY(client.dialogs.asked(dialog));
    else
        QVERIFY(client.dialogs.questions.isEmpty());
}

void tst_HutHosting::createHutPanel()
{
    HutTestClient client;
    QVERIFY(client.connectTo(*m_server));

    // Without the game: a message box, no panel.
    client.hosting.cmdHost_Click();
    // Without GameInstalled, the click only asks a message box and the panel stays hidden.
    QVERIFY(client.dialogs.asked("You cant host without the game installed!"));
    QVERIFY(!client.panels.state().fraCreateHutVisible);

    installGame(client, "poptb.exe", true);
    client.setOwn(5, QByteArray());
    // The click toggles the panel: the first click shows it and the second hides it.
    client.hosting.cmdHost_Click();
    QVERIFY(client.panels.state().fraCreateHutVisible);
    client.hosting.cmdHost_Click();
    QVERIFY(!client.panels.state().fraCreateHutVisible);

    // A host cannot open it; a warp host can.
    client.state.own()->State = "HOST";
    client.hosting.cmdHost_Click();
    QVERIFY(!client.panels.state().fraCreateHutVisible);
    client.state.own()->State = "WARPHOST";
    client.hosting.cmdHost_Click();
    QVERIFY(client.panels.state().fraCreateHutVisible);
    // None of these clicks sends a command.
    QCOMPARE(sentAfterVersion(*m_server, client), Commands{});
}

void tst_HutHosting::joining_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QByteArray>("hutPassword");
    QTest::addColumn<bool>("hasNode");
    QTest::addColumn<bool>("hasChildren");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("parentKey");
    QTest::addColumn<QByteArray>("tag");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<Commands>("expected");
    QTest::addColumn<bool>("askedPassword");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<qint16>("tribe");

    // NONE as a hut password marks an open hut, which the rows expect to join without a password
    // box.
    const QByteArray open = "NONE";
    // Key empty3_2 under parent h3 with tag 2 is an empty place in the hut of slot 3; the join
    // sends BECLIENT with host slot 3 and tribe 2, and SelectedTribe becomes 2.
    QTest::newRow("open hut")
        << true << open << true << false << QByteArray("empty3_2") << QByteArray("h3") << QByteArray("2")
        << false << QString() << Commands{"BECLIENT 3 2"} << false << QString() << qint16(2);
    // The password check ignores letter case: "sECRET" matches "Secret".
    QTest::newRow("password in another letter case")
        << true << QByteArray("Secret") << true << false << QByteArray("empty3_1") << QByteArray("h3")
        << QByteArray("1") << false << QString("sECRET") << Commands{"BECLIENT 3 1"} << true << QString()
        << qint16(1);
    QTest::newRow("wrong password")
        << true << QByteArray("Secret") << true << false << QByteArray("empty3_1") << QByteArray("h3")
        << QByteArray("1") << false << QString("guess") << Commands{} << true << QString("Wrong password!")
        << qint16(-1);
    // A blank is not stripped: "Sec ret" is refused as a wrong password.
    QTest::newRow("blank in the password")
        << true << QByteArray("Secret") << true << false << QByteArray("empty3_1") << QByteArray("h3")
        << QByteArray("1") << false << QString("Sec ret") << Commands{} << true << QString("Wrong password!")
        << qint16(-1);
    // Cancel queues no answer value, so the box returns nothing and no command or message follows.
    QTest::newRow("cancel")
        << true << QByteArray("Secret") << true << false << QByteArray("empty3_1") << QByteArray("h3")
        << QByteArray("1") << true << QString() << Commands{} << true << QString() << qint16(-1);
    // An empty answer leads neither to a join nor to a wrong-password message.
    QTest::newRow("empty answer")
        << true << QByteArray("Secret") << true << false << QByteArray("empty3_1") << QByteArray("h3")
        << QByteArray("1") << false << QString("") << Commands{} << true << QString() << qint16(-1);
    // Places under h5 belong to the own hut (own slot 5), so the double-click sends nothing.
    QTest::newRow("own hut")
        << true << open << true << false << QByteArray("empty5_1") << QByteArray("h5") << QByteArray("1")
        << false << QString() << Commands{} << false << QString() << qint16(-1);
    // A host node with children is not a place to join.
    QTest::newRow("host node")
        << true << open << true << true << QByteArray("h3") << QByteArray() << QByteArray()
        << false << QString() << Commands{} << false << QString() << qint16(-1);
    // A place keyed u7 is occupied, so nothing is sent and no box is shown.
    QTest::newRow("occupied place")
        << true << open << true << false << QByteArray("u7") << QByteArray("h3") << QByteArray("1")
        << false << QString() << Commands{} << false << QString() << qint16(-1);
    // Without a valid node, the double-click does nothing.
    QTest::newRow("no node selected")
        << true << open << false << false << QByteArray() << QByteArray() << QByteArray()
        << false << QString() << Commands{} << false << QString() << qint16(-1);
    // When the game is not installed, only the message box appears and the tribe stays at -1.
    QTest::newRow("game not installed")
        << false << open << true << false << QByteArray("empty3_2") << QByteArray("h3") << QByteArray("2")
        << false << QString() << Commands{} << false
        << QString("You cant join games without the game installed!") << qint16(-1);
}

void tst_HutHosting::joining()
{
    QFETCH(bool, installed);
    QFETCH(QByteArray, hutPassword);
    QFETCH(bool, hasNode);
    QFETCH(bool, hasChildren);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, parentKey);
    QFETCH(QByteArray, tag);
    QFETCH(bool, cancel);
    QFETCH(QString, answer);
    QFETCH(Commands, expected);
    QFETCH(bool, askedPassword);
    QFETCH(QString, dialog);
    QFETCH(qint16, tribe);

    HutTestClient client;
    installGame(client, "poptb.exe", true);
    // This overrides the flag installGame set, for the not-installed row.
    client.state.Setup.GameInstalled = installed;
    client.setOwn(5, QByteArray());
    // Slot 3 is the host that the h3 keys point at; its HOST state and its password decide the
    // join.
    UserRecord *host = client.state.Users.at(3);
    host->Name = "host";
    host->State = "HOST";
    host->HutPassword = hutPassword;
    // Starting at -1 lets the tribe column show whether a join set it; an expected -1 means
    // untouched.
    client.state.Hut.SelectedTribe = -1;
    // Cancel queues nullopt, and a null answer queues nothing. QString("") in the empty-answer row
    // is not null, so it is queued as an empty string.
    if (cancel)
        client.dialogs.inputs.append(std::nullopt);
    else if (!answer.isNull())
        client.dialogs.inputs.append(answer);
    QVERIFY(client.connectTo(*m_server));

    HutHosting::HutNode node;
    node.valid = hasNode;
    node.hasChildren = hasChildren;
    node.key = key;
    node.parentKey = parentKey;
    node.tag = tag;
    // The node is filled by hand with the row's fields and then double-clicked.
    client.hosting.lstHuts_DblClick(node);

    QCOMPARE(sentAfterVersion(*m_server, client), expected);
    bool asked = false;
    // Any input question must be the password box with this title and text; asked records whether
    // one came.
    for (const auto &q : client.dialogs.questions) {
        if (q.kind == FakeDialogs::Question::Kind::Input) {
            asked = true;
            QCOMPARE(q.title, QString("Join Hut: Password Needed"));
            QCOMPARE(q.text, QString("A password is required to join this hut!\r\n\r\nGive password:"));
        }
    }
    QCOMPARE(asked, askedPassword);
    // messages() leaves out the input box, so the cancel and empty-answer rows pass with a
    // password asked and no message.
    if (dialog.isEmpty())
        QVERIFY(client.dialogs.messages().isEmpty());
    else
        QVERIFY(client.dialogs.asked(dialog));
    QCOMPARE(client.state.Hut.SelectedTribe, tribe);
}

void tst_HutHosting::leaving()
{
    HutTestClient client;
    client.setOwn(5, "CLIENT");
    client.panels.showGamePanel();
    QVERIFY(client.connectTo(*m_server));
    // The exit picture hides the game panel and sends BEIDLE; SendBeIdle sends a second one, and
    // both are expected, so repeats are not merged.
    client.hosting.picExitHut_Click();
    QVERIFY(!client.panels.state().frmGameVisible);
    client.hosting.SendBeIdle();
    QCOMPARE(sentAfterVersion(*m_server, client), (Commands{"BEIDLE", "BEIDLE"}));
}

void tst_HutHosting::tribeArrow()
{
    HutTestClient client;
    installGame(client, "poptb.exe", true);
    client.setOwn(5, "HOST");
    // With CustomPals on, a host sees the arrow.
    client.state.own()->CustomPals = true;
    client.state.Hut.SelectedTribe = 0;
    QVERIFY(client.connectTo(*m_server));

    // A double-click on the own hut sends nothing but shows the own tribe.
    client.hosting.lstHuts_DblClick({true, false, "empty5_2", "h5", "2"});
    using Arrows = std::array<bool, 4>;
    QCOMPARE(client.panels.state().ArrowVisible, (Arrows{true, false, false, false}));

    // One arrow at a time: the tribe the user plays.
    client.panels.ShowTribeArrow(3);
    QCOMPARE(client.panels.state().ArrowVisible, (Arrows{false, false, false, true}));
    // 7 lies outside the four arrows, so all of them are hidden.
    client.panels.ShowTribeArrow(7);
    QCOMPARE(client.panels.state().ArrowVisible, (Arrows{false, false, false, false}));

    // Without custom colours a host sees no arrow.
    client.state.own()->CustomPals = false;
    // With CustomPals off, the own-hut double-click leaves every arrow hidden.
    client.hosting.lstHuts_DblClick({true, false, "empty5_2", "h5", "2"});
    QCOMPARE(client.panels.state().ArrowVisible, (Arrows{false, false, false, false}));
    // No click in this test sends a command.
    QCOMPARE(sentAfterVersion(*m_server, client), Commands{});
}

// The hut's password box lets events run: a second double-click meanwhile
// starts no second join, and the join goes on only for the hut the box was
// opened for, found again by its slot.
void tst_HutHosting::passwordBoxUnderEvents_data()
{
    // The meanwhile column picks what the onQuestion hook does while the password box is up.
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<Commands>("expected");
    // A second double-click while the box is open starts nothing, so only one BECLIENT goes out.
    QTest::newRow("another double-click") << "click" << Commands{"BECLIENT 3 1"};
    // After growTo moves the records, the host is found again by slot 3 and the join still goes
    // out.
    QTest::newRow("the table grown") << "grow" << Commands{"BECLIENT 3 1"};
    // Clearing the table, an idle host, a new name or a changed password each make the slot no
    // longer match the hut, so no BECLIENT is sent.
    QTest::newRow("the table cleared") << "clear" << Commands{};
    QTest::newRow("the host gone idle") << "idle" << Commands{};
    QTest::newRow("another user in the slot") << "newname" << Commands{};
    QTest::newRow("the hut's password changed") << "password" << Commands{};
}

void tst_HutHosting::passwordBoxUnderEvents()
{
    QFETCH(QString, meanwhile);
    QFETCH(Commands, expected);
    HutTestClient client;
    installGame(client, "poptb.exe", true);
    client.setOwn(5, QByteArray());
    UserRecord *host = client.state.Users.at(3);
    host->Name = "host";
    host->State = "HOST";
    host->HutPassword = "Secret";
    // Two answers are queued so that a second join, if one started, would get its own answer; the
    // single question checked at the end rules that out.
    client.dialogs.inputs = {QStringLiteral("secret"), QStringLiteral("secret")};
    const HutHosting::HutNode node{true, false, "empty3_1", "h3", "1"};
    // The hook runs while the box is asked, acting as events that arrive meanwhile.
    client.dialogs.onQuestion = [&](const FakeDialogs::Question &) {
        // The record is fetched inside the hook, after any change an earlier step made to the
        // table.
        UserRecord *h = client.state.Users.at(3);
        if (meanwhile == QLatin1String("click"))
            client.hosting.lstHuts_DblClick(node);
        else if (meanwhile == QLatin1String("grow"))
            client.state.Users.growTo(60000);   // the records move
        else if (meanwhile == QLatin1String("clear"))
            client.state.Users.clear();
        else if (meanwhile == QLatin1String("idle"))
            h->State = "IDLE";
        else if (meanwhile == QLatin1String("newname"))
            client.state.Users.setName(3, "other");
        else
            h->HutPassword = "other";
    };
    QVERIFY(client.connectTo(*m_server));
    client.hosting.lstHuts_DblClick(node);
    // The hook is cleared so no later question runs it, since it captures locals of this function.
    client.dialogs.onQuestion = nullptr;
    QCOMPARE(sentAfterVersion(*m_server, client), expected);
    // Exactly one password box is asked, even in the click row.
    QCOMPARE(client.dialogs.questions.size(), 1);
}

QTEST_MAIN(tst_HutHosting)
#include "tst_huthosting.moc"
