// What the player does while the client waits for a page never acts on a
// screen the player did not see. The whole client, as main() composes it,
// with clicks and keys given the way the window system gives them (to the
// window, not to a widget) while the page is awaited: they are dropped, the
// pointer shows the busy cursor meanwhile, and once the page has changed the
// screen (a server list refilled, a catalogue arrived) the same click given
// then acts on what is on screen.
#include "controls/MorphListBox.h"
#include "core/ServerList.h"
#include "core/ui/ClientApp.h"
#include "core/ui/LoginForm.h"
#include "core/util/Ini.h"
#include "lobby/ui/CreateHutPanel.h"
#include "lobby/ui/HutButtons.h"
#include "lobby/ui/LobbyForm.h"
#include "lobby/ui/LobbyFormLayout.h"
#include "lobby/ui/TabStrip.h"
#include "platform/UrlDownload.h"
#include "tests/fixtures/LobbyServer.h"
#include "tests/fixtures/TestFiles.h"
#include "tests/fixtures/WebHost.h"
#include "tests/ui/FakeClientPlatform.h"

#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <array>
#include <functional>
#include <memory>

namespace {

// A click as the window system gives it: to the widget's window, at `at`
// in the widget (its centre when none is given).
void windowClick(QWidget *w, std::optional<QPoint> at = std::nullopt)
{
    QTest::mouseClick(w->window()->windowHandle(), Qt::LeftButton, {},
                      w->mapTo(w->window(), at.value_or(w->rect().center())));
}

void windowKey(QWidget *w, Qt::Key key)
{
    QTest::keyClick(w->window()->windowHandle(), key);
}

// The middle of `row` of a server list.
QPoint rowPoint(MorphListBox *list, int row)
{
    return QPoint(list->BorderWidth() + 20,
                  list->model().RowTops[row - list->TopIndex()] + list->surface().RowHeight / 2);
}

// Whatever a dropped click could still do: posted events, then a turn of the loop.
void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

bool busyCursor()
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

WebHost::Answer plain(const QByteArray &body)
{
    WebHost::Answer a;
    a.body = body;
    return a;
}

QByteArray serverRecords(const QList<std::pair<QByteArray, quint16>> &servers)
{
    QByteArray text;
    for (const auto &[name, port] : servers)
        text += "newserver\n" + name + "\n127.0.0.1\n" + QByteArray::number(port) + "\n";
    return text;
}

// The whole client with three lobby servers listed, the player's name and
// password filled in.
struct Client : FakeClientPlatform
{
    QTemporaryDir home;
    WebHost web;
    std::array<LobbyServer, 3> lobbies; // Alpha, Beta, Gamma
    std::unique_ptr<ClientApp> app;

    Client()
    {
        if (!web.listen())
            qFatal("no port for the web host");
        for (LobbyServer &lobby : lobbies) {
            if (!lobby.listen())
                qFatal("no port for a lobby server");
            lobby.actAsSimpleLobby();
        }
    }

    void start(const QList<WebHost::Answer> &serverPages)
    {
        copyTree(QStringLiteral(ZORBEL_SOURCE_DIR "/assets/skins"), home.filePath("skins"));
        Ini::WriteIni(home.filePath("qx.ini"), "general", "webhost", web.hostAndPort());
        registry.driveC = home.filePath("c");
        QVERIFY(QDir().mkpath(home.filePath("c/Games/Populous")));
        registry.installGame("C:\\Games\\Populous");
        // Software mode: the game folder holds poptb.exe only.
        Ini::WriteIni(home.filePath("qx.ini"), "options", "D3D", "False");
        writeFile(home.filePath("c/Games/Populous/poptb.exe"), "MZ");
        web.serve("/updates/version.php", "gatherhall\r\n1.0.0\r\nhttp://x/a.zip\r\n");
        web.serveSequence("/qxserver/list.php", serverPages);
        qputenv("ZORBEL_HOME", home.path().toLocal8Bit());
        app = std::make_unique<ClientApp>(platform());
        qunsetenv("ZORBEL_HOME");
        QVERIFY(app->Main());
        LoginForm &form = login();
        QVERIFY(form.isVisible());
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.UsernameField->setText(QStringLiteral("pia"));
        form.PasswordField->setText(QStringLiteral("x"));
    }

    QByteArray listPage(const QByteArrayList &order) const
    {
        QList<std::pair<QByteArray, quint16>> servers;
        for (const QByteArray &name : order) {
            const int i = name == "Alpha" ? 0 : name == "Beta" ? 1 : 2;
            servers.append({name, lobbies[i].port()});
        }
        return serverRecords(servers);
    }

    int connections() const
    {
        int n = 0;
        for (const LobbyServer &lobby : lobbies)
            n += lobby.clientCount();
        return n;
    }

    LoginForm &login() { return app->loginForm(); }
    LobbyForm &lobbyForm() { return app->lobbyForm(); }
};

// `input` runs once, inside the wait for `page`.
void duringPage(WebHost &web, const QByteArray &page, std::function<void()> input)
{
    auto pending = std::make_shared<std::function<void()>>(std::move(input));
    QObject::connect(&web, &WebHost::requestReceived, &web, [page, pending](const WebHost::Request &r) {
        if (r.path != page || !*pending)
            return;
        const std::function<void()> run = std::exchange(*pending, {});
        QVERIFY(UrlDownload::isWaiting());
        run();
    });
}

} // namespace

class tst_InputDuringPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { UrlDownload::setDefaultTimeout(5000); }
    void cleanup() { qunsetenv("ZORBEL_HOME"); }

    // The player picked Beta and pressed Refresh; while the list page is
    // awaited the player clicks or types. The page refills the list (the
    // same one, or in another order) and selects its first row.
    void loginWindowDuringRefresh_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("reordered");
        QTest::newRow("Login, the same list") << "login" << false;
        QTest::newRow("Login, the list reordered") << "login" << true;
        QTest::newRow("Return in the name field") << "name return" << false;
        QTest::newRow("the row that showed Beta, the list reordered") << "row" << true;
        QTest::newRow("two clicks in a row: the name field, then Login") << "name login" << false;
    }
    void loginWindowDuringRefresh()
    {
        QFETCH(QString, input);
        QFETCH(bool, reordered);
        Client c;
        const QByteArrayList first{"Alpha", "Beta", "Gamma"};
        const QByteArrayList second = reordered ? QByteArrayList{"Gamma", "Alpha", "Beta"} : first;
        WebHost::Answer slow;
        slow.body = c.listPage(second);
        slow.chunkBytes = 8;
        slow.chunkIntervalMs = 20;
        c.start({plain(c.listPage(first)), slow});
        if (QTest::currentTestFailed())
            return;
        LoginForm &form = c.login();
        MorphListBox *list = form.lstservers;
        QCOMPARE(list->ListCount(), 3);

        // Beta, picked with a real click on its row.
        windowClick(list, rowPoint(list, 1));
        QCOMPARE(list->ListIndex(), 1);

        bool busy = false;
        duringPage(c.web, "/qxserver/list.php", [&] {
            busy = busyCursor();
            if (input == QLatin1String("login")) {
                windowClick(form.Loginme);
            } else if (input == QLatin1String("name return")) {
                windowClick(form.UsernameField);
                windowKey(form.UsernameField, Qt::Key_Return);
            } else if (input == QLatin1String("row")) {
                windowClick(list, rowPoint(list, 1));
            } else {
                windowClick(form.UsernameField);
                windowClick(form.Loginme);
            }
        });
        windowClick(form.RefreshList);
        QCOMPARE(c.web.requestCount("/qxserver/list.php"), 2);
        settle();

        // Nothing acted on the list that arrived meanwhile.
        QCOMPARE(list->ListCount(), 3);
        QCOMPARE(list->List(0), QString::fromLatin1(second[0]));
        QCOMPARE(list->ListIndex(), 0);
        QCOMPARE(c.app->servers().ServerHost, QByteArray());
        QCOMPARE(c.connections(), 0);
        QVERIFY(c.dialogs.questions.isEmpty());
        QVERIFY2(busy, "the busy cursor shows while the page is awaited");
        QVERIFY(!busyCursor());

        // The same Login given now logs in to the server on screen.
        windowClick(form.Loginme);
        const int shown = second[0] == "Alpha" ? 0 : 2;
        QCOMPARE(c.app->servers().ServerPort, QByteArray::number(c.lobbies[shown].port()));
        QTRY_VERIFY_WITH_TIMEOUT(c.lobbyForm().isVisible(), 10000);
        QCOMPARE(c.lobbies[shown].clientCount(), 1);
        QCOMPARE(c.connections(), 1);
    }

    // In the lobby, while a catalogue page is awaited: a click on the
    // catalogue list before its rows arrive, or clicks in a row (the chat
    // input, the tab with the hut buttons, Host).
    void lobbyWindowDuringCatalogue_data()
    {
        QTest::addColumn<bool>("map");
        QTest::addColumn<QString>("input");
        QTest::newRow("the mod list before its rows") << false << "list";
        QTest::newRow("three clicks in a row: the chat input, the Main tab, Host") << true << "chat tab host";
    }
    void lobbyWindowDuringCatalogue()
    {
        QFETCH(bool, map);
        QFETCH(QString, input);
        Client c;
        const QByteArray page = map ? "/qx_mappacks.php" : "/qx_modpacks.php";
        WebHost::Answer catalogue;
        catalogue.body = "RedMod<br>packs/red.zip<br>0000A0A0<br>red<br>BlueMod<br>packs/blue.zip<br>"
                         "0000B0B0<br>blue<br>END<br>";
        catalogue.chunkBytes = 8;
        catalogue.chunkIntervalMs = 20;
        c.web.serve(page, catalogue);
        c.start({plain(c.listPage({"Alpha"}))});
        if (QTest::currentTestFailed())
            return;
        windowClick(c.login().Loginme);
        QTRY_VERIFY_WITH_TIMEOUT(c.lobbyForm().isVisible(), 10000);
        LobbyForm &form = c.lobbyForm();
        form.resize(900, 650);
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        const int mainTab = form.currentTab();
        auto *strip = form.findChild<TabStrip *>();
        QVERIFY(strip);
        form.TabText_Click(map ? 2 : 3);
        QWidget *opener = form.layout().widget(map ? "cmdDownloadQX" : "cmdmodsDownload");
        QVERIFY(opener);
        QTRY_VERIFY(opener->isVisible());
        auto *list = form.findChild<QListWidget *>(map ? QStringLiteral("lstMapPacks") : QStringLiteral("lstmodPacks"));
        QVERIFY(list);
        auto *buttons = qobject_cast<HutButtons *>(form.placed(LobbyForm::Place::HutButtons));
        auto *createHut = qobject_cast<CreateHutPanel *>(form.placed(LobbyForm::Place::CreateHutPanel));
        QWidget *chat = form.placed(LobbyForm::Place::ChatInput);
        QVERIFY(buttons && createHut && chat);
        QVERIFY(!createHut->isVisible());

        bool busy = false;
        bool listShown = false;
        duringPage(c.web, page, [&] {
            busy = busyCursor();
            listShown = list->isVisible() && list->count() == 0;
            if (input == QLatin1String("list")) {
                // Where the first row is to come.
                windowClick(list->viewport(), QPoint(20, 6));
            } else {
                windowClick(chat);
                windowClick(strip->TabText(mainTab));
                windowClick(buttons->cmdHost);
            }
        });
        windowClick(opener);
        QCOMPARE(c.web.requestCount(page), 1);
        settle();

        QTRY_COMPARE(list->count(), 2);
        QVERIFY(list->isVisible());
        const auto busyMeanwhile = [&] {
            QVERIFY2(busy, "the busy cursor shows while the page is awaited");
            QVERIFY(!busyCursor());
        };
        if (input == QLatin1String("list")) {
            QVERIFY(listShown);
            QCOMPARE(list->selectedItems().size(), 0);
            busyMeanwhile();
            // The same click given now picks the row on screen.
            windowClick(list->viewport(), QPoint(20, 6));
            QCOMPARE(list->selectedItems().size(), 1);
            QVERIFY(list->item(0)->isSelected());
        } else {
            QCOMPARE(form.currentTab(), 2);
            QVERIFY(!createHut->isVisible());
            busyMeanwhile();
            windowClick(strip->TabText(mainTab));
            QCOMPARE(form.currentTab(), mainTab);
            QTRY_VERIFY(buttons->cmdHost->isVisible());
            windowClick(buttons->cmdHost);
            QTRY_VERIFY(createHut->isVisible());
        }
    }
};

QTEST_MAIN(tst_InputDuringPage)
#include "tst_inputduringpage.moc"
