// A whole client, as main() composes it, that leaves its hut by itself while
// the lobby does not answer the leaving, and then joins again: the lobby's
// answer to that join is a join like any other. The hut area, the pack areas
// and their Download, Launch and the game menu come back, and the pack
// answers go out.
#include "core/ClientState.h"
#include "lobby/ui/CreateHutPanel.h"
#include "lobby/ui/GamePanel.h"
#include "lobby/ui/HutButtons.h"
#include "lobby/ui/HutPackPanel.h"
#include "lobby/ui/LobbyForm.h"
#include "tests/e2e/HutDownloadScene.h"
#include "tests/e2e/HutTreeClicks.h"

#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>

using namespace HutDownloadScene;

namespace {

// A mouse click where the player sees `w`: on whatever shows at its centre,
// which must be `w` itself (or a part of it).
void clickWhereShown(LobbyForm &form, QWidget *w)
{
    QVERIFY(w->isVisible() && w->isEnabled());
    const QPoint at = w->mapTo(&form, w->rect().center());
    QWidget *under = form.childAt(at);
    QVERIFY(under && (under == w || w->isAncestorOf(under)));
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(&form, at));
}

bool sentAny(const QList<QByteArray> &sent, const QByteArray &message)
{
    return sent.contains(message);
}

} // namespace

class tst_HutRejoin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // A client of Bram's hut leaves it (the exit-hut picture, or Bram going
    // idle and hosting again); the lobby never answers the BEIDLE, so the
    // own record still names the place. The player joins again.
    void clientJoinsAgain_data()
    {
        QTest::addColumn<QByteArray>("how");      // how the client left
        QTest::addColumn<QByteArray>("rejoin");   // "same place", "other place", "as host"
        for (const char *how : {"exit picture", "host gone"}) {
            for (const char *rejoin : {"same place", "other place", "as host"})
                QTest::addRow("%s, %s", how, rejoin) << QByteArray(how) << QByteArray(rejoin);
        }
    }
    void clientJoinsAgain()
    {
        QFETCH(QByteArray, how);
        QFETCH(QByteArray, rejoin);
        MadeUpHutScene s;
        s.joinWhereLeavingGoesUnanswered();
        if (QTest::currentTestFailed())
            return;
        const QByteArray bram = QByteArray::number(MadeUpHutScene::BramSlot);
        const qint32 own = s.player->slot();
        const qint32 placeBefore = s.player->state().own()->HutPosition;
        for (bool map : {true, false})
            QTRY_VERIFY_WITH_TIMEOUT(s.downloadButton(map)->isVisible() && s.downloadButton(map)->isEnabled(), 5000);

        LobbyForm &form = s.player->form();
        if (how == "exit picture") {
            click(s.player->placed<QPushButton>(LobbyForm::Place::ExitHutButton));
        } else {
            s.lobby.send(s.playerClient, "USERSTATE " + bram + " IDLE");
        }
        QVERIFY(s.lobby.waitForMessage(s.playerClient, "BEIDLE", 5000));
        if (how == "host gone")
            s.lobby.send(s.playerClient, "USERSTATE " + bram + " HOST 4 NONE");
        auto *area = s.player->placed<GamePanel>(LobbyForm::Place::GamePanel);
        for (bool map : {true, false})
            QTRY_VERIFY_WITH_TIMEOUT(!s.area(map)->isVisible(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!area->isVisible(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(s.player->user(MadeUpHutScene::BramSlot)->State, QByteArray("HOST"), 5000);
        QCOMPARE(s.player->state().own()->State, QByteArray("CLIENT"));   // the lobby has not answered

        // The lobby answers a join at the place the client had, or at the one asked for.
        s.lobby.respond("BECLIENT", [&](int c, const QList<QByteArray> &w) {
            const QByteArray place = rejoin == "same place" ? QByteArray::number(placeBefore) : w.value(2);
            s.lobby.send(c, "USERSTATE " + QByteArray::number(own) + " CLIENT " + w.value(1) + ' ' + place);
            s.lobby.send(c, "MAPPACK " + bram + ' ' + s.pack("greenhills").crc);
            s.lobby.send(c, "MODPACK " + bram + ' ' + s.pack("fastshamans").crc);
        });
        const qsizetype from = s.lobby.messages(s.playerClient).size();

        if (rejoin == "as host") {
            click(s.player->placed<HutButtons>(LobbyForm::Place::HutButtons)->cmdHost);
            auto *create = s.player->placed<CreateHutPanel>(LobbyForm::Place::CreateHutPanel);
            QTRY_VERIFY_WITH_TIMEOUT(create->isVisible(), 5000);
            clickWhereShown(form, create->Player[0]);
            QVERIFY(s.lobby.waitForMessage(s.playerClient, "BEHOST 2 NONE", 5000));
            QTRY_COMPARE_WITH_TIMEOUT(s.player->state().own()->State, QByteArray("HOST"), 5000);
            QTRY_VERIFY_WITH_TIMEOUT(area->isVisible(), 5000);
            auto *launch = s.player->placed<HutButtons>(LobbyForm::Place::HutButtons)->cmdlaunch;
            QTRY_VERIFY_WITH_TIMEOUT(launch->isVisible() && launch->isEnabled(), 5000);
            QTRY_VERIFY_WITH_TIMEOUT(area->GameMenu->isVisible() && area->GameMenu->isEnabled(), 5000);
            clickWhereShown(form, area->GameMenu);
            QTRY_VERIFY_WITH_TIMEOUT(area->fraGameMenu->isVisible(), 5000);
            // The new hut hears the host's options, and the host answers its own pack.
            QTRY_VERIFY_WITH_TIMEOUT(sentAny(s.sentSince(from), "MAPPACK OFF"), 5000);
            QTRY_VERIFY_WITH_TIMEOUT(sentAny(s.sentSince(from), "MAPPACKOK TRUE"), 5000);
            QVERIFY(!s.sentSince(from).contains("BEIDLE"));
            return;
        }

        QVERIFY(doubleClickFreePlace(form, MadeUpHutScene::BramSlot).isValid());
        QTRY_VERIFY_WITH_TIMEOUT(s.sentSince(from).value(0).startsWith("BECLIENT " + bram + ' '), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(area->isVisible(), 5000);
        for (bool map : {true, false}) {
            QTRY_VERIFY_WITH_TIMEOUT(s.area(map)->isVisible(), 5000);
            QTRY_VERIFY_WITH_TIMEOUT(s.downloadButton(map)->isVisible() && s.downloadButton(map)->isEnabled(), 5000);
        }
        const QList<QByteArray> answers = s.sentSince(from);
        QVERIFY(answers.contains("MAPPACKOK FALSE"));
        QVERIFY(answers.contains("MODPACKOK FALSE"));

        const QByteArray zip = "/packs/greenhills.zip";
        const int fetched = s.web.requestCount(zip);
        clickWhereShown(form, s.downloadButton(true));
        QVERIFY(s.lobby.waitForMessage(s.playerClient, "MAPPACKOK DOWNLOADING", 10000));
        QVERIFY(s.web.requestCount(zip) > fetched);
        QTRY_VERIFY_WITH_TIMEOUT(sentAny(s.sentSince(from), "MAPPACKOK TRUE"), 10000);
        QVERIFY(QFile::exists(s.player->home.filePath(QStringLiteral("mappacks/greenhills.kaf"))));
        QVERIFY(s.player->dialogs.questions.isEmpty());
    }

    // A host leaves its own hut by the exit-hut picture and the lobby does
    // not answer: the player can host again, and the lobby's answer brings
    // back the hut area, Launch and the game menu.
    void hostHostsAgain()
    {
        MadeUpHutScene s;
        s.start("greenhills", "fastshamans");
        if (QTest::currentTestFailed())
            return;
        s.lobby.respond("BEIDLE", [](int, const QList<QByteArray> &) {});
        LobbyForm &form = s.player->form();
        auto *buttons = s.player->placed<HutButtons>(LobbyForm::Place::HutButtons);
        auto *create = s.player->placed<CreateHutPanel>(LobbyForm::Place::CreateHutPanel);
        auto *area = s.player->placed<GamePanel>(LobbyForm::Place::GamePanel);
        auto host = [&] {
            click(buttons->cmdHost);
            QTRY_VERIFY_WITH_TIMEOUT(create->isVisible(), 5000);
            clickWhereShown(form, create->Player[0]);
        };
        host();
        QTRY_COMPARE_WITH_TIMEOUT(s.player->state().own()->State, QByteArray("HOST"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(area->isVisible() && buttons->cmdlaunch->isVisible(), 5000);

        click(s.player->placed<QPushButton>(LobbyForm::Place::ExitHutButton));
        QVERIFY(s.lobby.waitForMessage(s.playerClient, "BEIDLE", 5000));
        QTRY_VERIFY_WITH_TIMEOUT(!area->isVisible() && !buttons->cmdlaunch->isVisible(), 5000);
        QCOMPARE(s.player->state().own()->State, QByteArray("HOST"));   // the lobby has not answered

        const qsizetype from = s.lobby.messages(s.playerClient).size();
        host();
        QVERIFY(s.lobby.waitForMessage(s.playerClient, "BEHOST 2 NONE", 5000));
        QTRY_VERIFY_WITH_TIMEOUT(area->isVisible(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(buttons->cmdlaunch->isVisible() && buttons->cmdlaunch->isEnabled(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(area->GameMenu->isVisible() && area->GameMenu->isEnabled(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(sentAny(s.sentSince(from), "MAPPACKOK TRUE"), 5000);
        QVERIFY(!s.sentSince(from).contains("BEIDLE"));
    }
};

QTEST_MAIN(tst_HutRejoin)
#include "tst_hutrejoin.moc"
