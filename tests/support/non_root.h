#pragma once

#include <QString>
#include <QTest>

// Permission bits do not stop root. A test function that needs them runs
// itself again as the user "nobody" (through setpriv) when we are root.
enum class NonRootRun { Here, Passed, Failed, Unavailable };
NonRootRun runWithoutRoot(const char* testFunction, QString* output);

// At the top of such a test function: as root it runs the function in the
// subprocess and returns with that result; otherwise the checks run here.
#define RUN_WITHOUT_ROOT()                                                               \
    do {                                                                                 \
        QString nonRootOutput_;                                                          \
        switch (runWithoutRoot(QTest::currentTestFunction(), &nonRootOutput_)) {         \
        case NonRootRun::Here:                                                           \
            break;                                                                       \
        case NonRootRun::Passed:                                                         \
            return;                                                                      \
        case NonRootRun::Failed:                                                         \
            QFAIL(qPrintable("as nobody:\n" + nonRootOutput_));                          \
        case NonRootRun::Unavailable:                                                    \
            QSKIP("root, and no way to run as another user");                           \
        }                                                                                \
    } while (false)
