/*
 * Checks StepTrap, which runs numbered steps given as callables, reports each Failure thrown
 * inside one through the callback passed at construction, and then lets the caller go on with the
 * next step. Recorder builds a trap whose callback appends every report to a list, so each test
 * can compare what was reported, under which step number and in which order. Step, test, leaveIf
 * and count each answer a value that tells the caller what happened when the callable threw.
 */
#include "base/step_trap.h"

#include <QTest>

namespace {
// One call of the trap's callback, with its three arguments in the order the callback receives
// them.
struct Report {
    QString description;
    QString location;
    int step;
};

// The returned trap captures this, so the Recorder must outlive it; each test declares the
// Recorder first in the same scope.
struct Recorder {
    QList<Report> reports;
    StepTrap trap()
    {
        return StepTrap(QStringLiteral("in Tessaline11/7/2013.Form9.PushButton1_Click "),
                        [this](const QString& d, const QString& l, int s) {
                            reports.append({d, l, s});
                        });
    }
};

// Throwing Failure is how these tests make a step fail; its text becomes the reported description.
void fail(const char* why)
{
    throw Failure(QString::fromUtf8(why));
}

// A routine without numbers of its own, called from a step.
int calledRoutine(bool broken)
{
    if (broken)
        fail("inner failure");
    return 1;
}
}

class TestStepTrap : public QObject {
    Q_OBJECT
private slots:
    void failingStepsAreReportedInOrderAndTheHandlerGoesOn()
    {
        Recorder r;
        StepTrap trap = r.trap();
        QStringList ran;
        // The throw leaves the lambda at once, so "never" is not appended and ran ends up holding
        // only "100" and "102".
        trap.step(100, [&] { ran << "100"; fail("first"); ran << "never"; });
        trap.step(102, [&] { ran << "102"; });
        trap.step(104, [&] { calledRoutine(true); });
        // Step answers false when its callable threw Failure.
        const bool last = trap.step(106, [&] { fail("last"); });

        QCOMPARE(ran, QStringList({"100", "102"}));
        QVERIFY(!last);
        QCOMPARE(r.reports.size(), 3);
        QCOMPARE(r.reports[0].description, QStringLiteral("first"));
        QCOMPARE(r.reports[0].step, 100);
        // A failure inside a called routine is reported under the calling step.
        QCOMPARE(r.reports[1].description, QStringLiteral("inner failure"));
        QCOMPARE(r.reports[1].step, 104);
        QCOMPARE(r.reports[2].step, 106);
        QCOMPARE(r.reports[2].location, QStringLiteral("in Tessaline11/7/2013.Form9.PushButton1_Click "));
        // The current step stays at the last one started, 106, even though that step failed.
        QCOMPARE(trap.currentStep(), 106);
    }

    void failingTestsRunTheGuardedStepsButNeverLeave()
    {
        Recorder r;
        StepTrap trap = r.trap();
        // When the condition throws, test answers true, so the guarded steps still run, while
        // leaveIf answers false, so the routine is not left; a plain false at 102 is not reported,
        // which keeps the count at two.
        QVERIFY(trap.test(100, [] { return calledRoutine(true) == 1; }));
        QVERIFY(!trap.test(102, [] { return false; }));
        QVERIFY(!trap.leaveIf(104, [] { return calledRoutine(true) == 1; }));
        QVERIFY(trap.leaveIf(106, [] { return true; }));
        QCOMPARE(r.reports.size(), 2);
        QCOMPARE(r.reports[0].step, 100);
        QCOMPARE(r.reports[1].step, 104);
    }

    void aFailingLoopHeadCountsAsZeroPasses()
    {
        Recorder r;
        StepTrap trap = r.trap();
        int passes = 0;
        // A throwing head gives 0, not the 5 the lambda would return, so the loop below runs no
        // passes.
        const qint64 n = trap.count(112, []() -> qint64 { fail("no result"); return 5; });
        for (qint64 k = 0; k < n; ++k)
            ++passes;
        QCOMPARE(passes, 0);
        QCOMPARE(trap.count(114, [] { return qint64(3); }), qint64(3));
        QCOMPARE(r.reports.size(), 1);
        QCOMPARE(r.reports[0].step, 112);
    }

    void theEndOfTheProgramIsNotTrapped()
    {
        Recorder r;
        StepTrap trap = r.trap();
        bool ended = false;
        try {
            // ProgramEnded passes through the trap to the caller, and nothing is reported for it.
            trap.step(100, [] { throw ProgramEnded{}; });
        } catch (const ProgramEnded&) {
            ended = true;
        }
        QVERIFY(ended);
        QVERIFY(r.reports.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestStepTrap)
#include "test_step_trap.moc"
