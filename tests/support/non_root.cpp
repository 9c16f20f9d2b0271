#include "non_root.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

NonRootRun runWithoutRoot(const char* testFunction, QString* output)
{
    if (geteuid() != 0)
        return NonRootRun::Here;
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    const QString program = QCoreApplication::applicationFilePath();
    // nobody must be able to run the test program where it lies.
    if (setpriv.isEmpty() || !(QFileInfo(program).permissions() & QFileDevice::ExeOther))
        return NonRootRun::Unavailable;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), QDir::tempPath());
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QDir::tempPath());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(setpriv, {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                            QStringLiteral("--clear-groups"), QStringLiteral("--"), program,
                            QString::fromLatin1(testFunction)});
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
    }
    *output = QString::fromLocal8Bit(process.readAll());
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return output->contains(QStringLiteral("SKIP   :")) ? NonRootRun::Unavailable
                                                         : NonRootRun::Passed;
    return NonRootRun::Failed;
}
