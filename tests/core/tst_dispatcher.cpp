// The dispatcher on its own: what a hold let go does, and its end. A look-up
// keeps the rest of a message's handling in a functor that owns the
// message's hold (as a page fetch's connection does); destroying the owner
// lets go of the hold inside a destructor, where no handler may run.
#include "core/Dispatcher.h"
#include "core/LobbyMessage.h"

#include <QtTest>

#include <functional>
#include <memory>
#include <utility>

namespace {

// A pending look-up: its continuation owns the hold and goes with it.
class LookUp : public QObject
{
public:
    std::function<void()> continuation;
};

struct Rig
{
    Dispatcher dispatcher;
    std::unique_ptr<LookUp> lookUp = std::make_unique<LookUp>();
    QByteArrayList handled;

    Rig()
    {
        // MAPPACK waits for a page: the messages after it wait for its hold.
        dispatcher.on("MAPPACK", [this](const LobbyMessage &m) {
            handled.append(m.text());
            lookUp->continuation = [hold = dispatcher.hold()] {};
        });
        for (const char *word : {"MODPACK", "MSG"}) {
            dispatcher.on(QByteArray(word), [this](const LobbyMessage &m) { handled.append(m.text()); });
        }
        dispatcher.dispatchAll({LobbyMessage("MAPPACK 1 DEADBEEF"), LobbyMessage("MODPACK 1 CAFEBABE"),
                                LobbyMessage("MSG a b c 0")});
    }
};

} // namespace

class tst_Dispatcher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The owner of a held continuation destroyed: nothing runs inside its
    // destructor. A client that goes on handles the rest from the event
    // loop; a client that is ending (shut first) drops it.
    void holdLetGoInADestructor_data()
    {
        QTest::addColumn<bool>("ending");
        QTest::newRow("the client goes on") << false;
        QTest::newRow("the client's teardown") << true;
    }
    void holdLetGoInADestructor()
    {
        QFETCH(bool, ending);
        Rig rig;
        QCOMPARE(rig.handled, QByteArrayList{"MAPPACK 1 DEADBEEF"});
        QVERIFY(rig.dispatcher.isHeld());
        QCOMPARE(rig.dispatcher.pending(), qsizetype(2));
        if (ending)
            rig.dispatcher.shut();

        // Handlers run in there would meet the look-up's owner half destroyed.
        rig.lookUp.reset();
        QCOMPARE(rig.handled, QByteArrayList{"MAPPACK 1 DEADBEEF"});
        QVERIFY(!rig.dispatcher.isHeld());

        if (ending) {
            QCOMPARE(rig.dispatcher.pending(), qsizetype(0));
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents();
            QCOMPARE(rig.handled, QByteArrayList{"MAPPACK 1 DEADBEEF"});
        } else {
            QTRY_COMPARE(rig.handled, (QByteArrayList{"MAPPACK 1 DEADBEEF", "MODPACK 1 CAFEBABE", "MSG a b c 0"}));
            QCOMPARE(rig.dispatcher.pending(), qsizetype(0));
        }
    }

    // A hold let go from the event loop (the page answered): the rest
    // follows at the loop's next turn, in order.
    void holdLetGoGoesOnFromTheEventLoop()
    {
        Rig rig;
        rig.lookUp->continuation = {};
        QCOMPARE(rig.handled, QByteArrayList{"MAPPACK 1 DEADBEEF"});
        QTRY_COMPARE(rig.handled, (QByteArrayList{"MAPPACK 1 DEADBEEF", "MODPACK 1 CAFEBABE", "MSG a b c 0"}));
    }

    // Once shut, nothing is handled again: not what arrives, not what is
    // posted, not the after-arrival hook, not the rest of a running queue.
    void shutRunsNothingAgain()
    {
        Dispatcher dispatcher;
        QByteArrayList handled;
        int refreshes = 0;
        dispatcher.setAfterArrival([&] { ++refreshes; });
        dispatcher.on("A", [&](const LobbyMessage &m) { handled.append(m.text()); });
        dispatcher.on("END", [&](const LobbyMessage &m) {
            handled.append(m.text());
            dispatcher.shut();
        });
        dispatcher.dispatchAll({LobbyMessage("A 1"), LobbyMessage("END"), LobbyMessage("A 2")});
        dispatcher.arrivalDone();
        dispatcher.dispatch(LobbyMessage("A 3"));
        bool posted = false;
        dispatcher.post([&] { posted = true; });
        QVERIFY(dispatcher.isShut());
        QCOMPARE(dispatcher.pending(), qsizetype(0));
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(handled, (QByteArrayList{"A 1", "END"}));
        QCOMPARE(refreshes, 0);
        QVERIFY(!posted);
    }

    // A step left in the queue may own a hold: dropping it as the
    // dispatcher goes (or is shut) lets go of the hold safely.
    void droppedStepOwningAHold()
    {
        auto dispatcher = std::make_unique<Dispatcher>();
        Dispatcher::Hold outside;
        dispatcher->on("HOLD", [&](const LobbyMessage &) {
            outside = dispatcher->hold();
            dispatcher->post([hold = dispatcher->hold()] {});
        });
        dispatcher->dispatch(LobbyMessage("HOLD"));
        QCOMPARE(dispatcher->pending(), qsizetype(1));
        dispatcher->shut();
        QCOMPARE(dispatcher->pending(), qsizetype(0));
        dispatcher.reset();
        outside.reset();
    }

    // The connection lost while a look-up holds the messages: the look-up's
    // owner is told at once, the held messages are dropped, and the close
    // runs there and then. Letting go of the old hold later does nothing;
    // the next connection's messages are handled as usual.
    void lostConnectionEndsTheHold()
    {
        Dispatcher dispatcher;
        QByteArrayList handled;
        int told = 0;
        Dispatcher::Hold lookUp;
        dispatcher.on("MAPPACK", [&](const LobbyMessage &m) {
            handled.append(m.text());
            lookUp = dispatcher.hold([&] { ++told; });
        });
        dispatcher.on("MSG", [&](const LobbyMessage &m) { handled.append(m.text()); });
        int refreshes = 0;
        dispatcher.setAfterArrival([&] { ++refreshes; });
        dispatcher.dispatchAll({LobbyMessage("MAPPACK 1 DEADBEEF"), LobbyMessage("MSG a 0"), LobbyMessage("MSG b 0")});
        dispatcher.arrivalDone();
        QVERIFY(dispatcher.isHeld());
        QCOMPARE(dispatcher.pending(), qsizetype(3));

        int closes = 0;
        dispatcher.endConnection([&] {
            ++closes;
            QCOMPARE(told, 1);
        });
        QCOMPARE(closes, 1);
        QCOMPARE(told, 1);
        QVERIFY(!dispatcher.isHeld());
        QCOMPARE(dispatcher.pending(), qsizetype(0));
        QCOMPARE(refreshes, 0);

        dispatcher.dispatch(LobbyMessage("MSG c 0"));
        QCOMPARE(handled, (QByteArrayList{"MAPPACK 1 DEADBEEF", "MSG c 0"}));
        // A new look-up holds the new connection's messages; the old hold
        // let go does not count against it.
        Dispatcher::Hold old = std::exchange(lookUp, {});
        dispatcher.dispatchAll({LobbyMessage("MAPPACK 1 CAFEBABE"), LobbyMessage("MSG d 0")});
        QVERIFY(dispatcher.isHeld());
        old.reset();
        QCoreApplication::processEvents();
        QVERIFY(dispatcher.isHeld());
        QCOMPARE(handled.last(), QByteArray("MAPPACK 1 CAFEBABE"));
        lookUp.reset();
        QTRY_COMPARE(handled.last(), QByteArray("MSG d 0"));
        QCOMPARE(told, 1);
    }

    // A handler running further up (a local event loop) goes on to its
    // end; the close follows it, and nothing queued behind it runs.
    void lostConnectionDuringAHandlersOwnLoop()
    {
        Dispatcher dispatcher;
        QByteArrayList order;
        dispatcher.on("WAIT", [&](const LobbyMessage &) {
            order.append("WAIT begins");
            dispatcher.dispatch(LobbyMessage("MSG later 0"));
            dispatcher.endConnection([&] { order.append("close"); });
            order.append("WAIT ends");
        });
        dispatcher.on("MSG", [&](const LobbyMessage &m) { order.append(m.text()); });
        dispatcher.dispatchAll({LobbyMessage("WAIT"), LobbyMessage("MSG queued 0")});
        QCOMPARE(order, (QByteArrayList{"WAIT begins", "WAIT ends", "close"}));
        QCOMPARE(dispatcher.pending(), qsizetype(0));
    }

    // Once the exit has begun a lost connection runs nothing: no close, no
    // owner of a hold.
    void lostConnectionAfterShut()
    {
        Dispatcher dispatcher;
        int told = 0;
        Dispatcher::Hold lookUp;
        dispatcher.on("MAPPACK", [&](const LobbyMessage &) { lookUp = dispatcher.hold([&] { ++told; }); });
        dispatcher.dispatchAll({LobbyMessage("MAPPACK 1 DEADBEEF"), LobbyMessage("MSG a 0")});
        dispatcher.shut();
        bool closed = false;
        dispatcher.endConnection([&] { closed = true; });
        QCoreApplication::processEvents();
        QVERIFY(!closed);
        QCOMPARE(told, 0);
        lookUp.reset();
    }
};

QTEST_GUILESS_MAIN(tst_Dispatcher)
#include "tst_dispatcher.moc"
