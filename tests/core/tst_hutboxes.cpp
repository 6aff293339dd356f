// The own hut's boxes: the ones opened without waiting close when the hut
// ends, as their title bars would; every other box stays.
#include "core/HutBoxes.h"
#include "tests/fixtures/FakeDialogs.h"

#include <QtTest>

using Answer = Dialogs::Answer;
using Buttons = Dialogs::Buttons;
// QTest data columns and QFETCH need these enums registered as metatypes, or the addColumn and
// QFETCH uses do not compile.
Q_DECLARE_METATYPE(Dialogs::Answer)
Q_DECLARE_METATYPE(Dialogs::Buttons)

class tst_HutBoxes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theHutsBoxesCloseWithIt_data();
    void theHutsBoxesCloseWithIt();
    void anAnsweredBoxIsNotClosedAgain();
    void aBoxOpenedByAnAnswerStays();
    void waitingBoxesGoThrough();
};

void tst_HutBoxes::theHutsBoxesCloseWithIt_data()
{
    QTest::addColumn<Buttons>("buttons");
    // The "no" column is the answer a closed box reports for its buttons, as a title bar close
    // would: Ok for Ok, No for YesNo, Cancel for RetryCancel.
    QTest::addColumn<Answer>("no");
    QTest::newRow("ok") << Buttons::Ok << Answer::Ok;
    QTest::newRow("yes or no") << Buttons::YesNo << Answer::No;
    QTest::newRow("retry or cancel") << Buttons::RetryCancel << Answer::Cancel;
}

void tst_HutBoxes::theHutsBoxesCloseWithIt()
{
    QFETCH(Buttons, buttons);
    QFETCH(Answer, no);
    FakeDialogs screen;
    HutBoxes hut(screen);
    QList<Answer> answers;
    // This box is opened on the screen directly, not through the hut, so hutEnded must leave it
    // open.
    screen.open(QStringLiteral("not about the hut"));
    const Dialogs::BoxId box = hut.open(QStringLiteral("about the hut"), QString(), buttons, Dialogs::Icon::Default,
                                        [&answers](Answer a) { answers.append(a); });
    QVERIFY(box != 0);
    hut.open(QStringLiteral("about the hut too"));
    // Three boxes are open: the outside one and the hut's two.
    QCOMPARE(screen.openCount(), 3);

    // hutEnded closes both hut boxes and runs the first one's callback once with the row's closing
    // answer; the outside box remains as index 0.
    hut.hutEnded();
    QCOMPARE(screen.openCount(), 1);
    QCOMPARE(screen.openText(0), QStringLiteral("not about the hut"));
    QCOMPARE(answers, QList<Answer>{no});
    // Nothing of that hut is left to close.
    hut.hutEnded();
    QCOMPARE(screen.openCount(), 1);
    QCOMPARE(answers.size(), 1);
}

void tst_HutBoxes::anAnsweredBoxIsNotClosedAgain()
{
    FakeDialogs screen;
    HutBoxes hut(screen);
    int answered = 0;
    hut.open(QStringLiteral("first"), QString(), Buttons::Ok, Dialogs::Icon::Default, [&answered](Answer) {
        ++answered;
    });
    hut.open(QStringLiteral("second"));
    // Index 0 is the first box; answering it runs its callback, so the later hutEnded must skip it
    // and close only the second.
    screen.answerOpen(Answer::Ok, 0);
    QCOMPARE(answered, 1);
    hut.hutEnded();
    QCOMPARE(screen.openCount(), 0);
    QCOMPARE(answered, 1);
}

void tst_HutBoxes::aBoxOpenedByAnAnswerStays()
{
    // An answer may speak of what comes next: that box is not the old hut's.
    FakeDialogs screen;
    HutBoxes hut(screen);
    // The callback runs while hutEnded is closing the old box and opens "next" through the same
    // hut; that box survives this hutEnded, and only the following one closes it.
    hut.open(QStringLiteral("old hut"), QString(), Buttons::Ok, Dialogs::Icon::Default,
             [&hut](Answer) { hut.open(QStringLiteral("next")); });
    hut.hutEnded();
    QCOMPARE(screen.openCount(), 1);
    QCOMPARE(screen.openText(0), QStringLiteral("next"));
    hut.hutEnded();
    QCOMPARE(screen.openCount(), 0);
}

void tst_HutBoxes::waitingBoxesGoThrough()
{
    FakeDialogs screen;
    HutBoxes hut(screen);
    // message and input wait for an answer, taken in order from the queued answers and inputs;
    // both questions are recorded as waited.
    screen.answers = {Answer::No};
    screen.inputs = {QStringLiteral("secret")};
    QCOMPARE(hut.message(QStringLiteral("sure?"), QString(), Buttons::YesNo), Answer::No);
    QCOMPARE(hut.input(QStringLiteral("password?")), std::optional<QString>(QStringLiteral("secret")));
    QCOMPARE(screen.questions.size(), 2);
    QVERIFY(screen.questions.at(0).waited && screen.questions.at(1).waited);
}

QTEST_MAIN(tst_HutBoxes)
#include "tst_hutboxes.moc"
