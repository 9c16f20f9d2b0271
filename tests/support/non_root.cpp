#include "non_root.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <memory>
#include <vector>

#include <unistd.h>

namespace {
using Copies = std::vector<std::unique_ptr<QTemporaryFile>>;

// A sanitizer reads its suppressions file by name, at start or when it first
// needs it, and nobody may not enter the checkout that holds it (a clone
// under /root): the child gets a copy it can read, kept in `copies`. A file
// that cannot be copied is left named as it was.
void passSuppressions(QProcessEnvironment& environment, Copies& copies)
{
    const QString key = QStringLiteral("suppressions=");
    for (const char* variable : {"ASAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        const QString name = QString::fromLatin1(variable);
        if (!environment.contains(name))
            continue;
        QStringList options = environment.value(name).split(u':');
        for (QString& option : options) {
            if (!option.startsWith(key))
                continue;
            QFile original(option.mid(key.size()));
            auto copy = std::make_unique<QTemporaryFile>(QDir::tempPath() + "/suppressions-XXXXXX");
            if (original.open(QIODevice::ReadOnly) && copy->open()
                && copy->write(original.readAll()) >= 0 && copy->flush()
                && copy->setPermissions(copy->permissions() | QFile::ReadOther)) {
                option = key + copy->fileName();
                copies.push_back(std::move(copy));
            }
        }
        environment.insert(name, options.join(u':'));
    }
}
}

NonRootRun runWithoutRoot(const char* testFunction, QString* output)
{
    if (geteuid() != 0)
        return NonRootRun::Here;
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    const QString program = QCoreApplication::applicationFilePath();
    // nobody must be able to run the test program where it lies. setpriv
    // starts it still holding root's capabilities, so only the file's own
    // mode counts, not the folders above it; once it runs, what it reads of
    // the checkout or the build folder must be readable by nobody.
    if (setpriv.isEmpty() || !(QFileInfo(program).permissions() & QFileDevice::ExeOther))
        return NonRootRun::Unavailable;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), QDir::tempPath());
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    Copies suppressions;
    passSuppressions(environment, suppressions);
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
