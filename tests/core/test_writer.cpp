/*
 * Tests SaveTextToFile, which asks before replacing an existing path, reads the text from a source
 * callback in pieces, and writes it as UTF-8 with one CRLF added. A failure is thrown as a Failure
 * whose description is "Cannot write", the path and the system's message. Calls records the
 * questions asked and the reads of the source. FailingCalls wraps the POSIX calls so that the call
 * with a chosen number fails or throws. Each test then checks that any old file is whole, that no
 * stray file is left beside it and that no descriptor stays open.
 */
#include "output/save_text_to_file.h"
#include "base/failure.h"
#include "base/waiting.h"
#include "full_folder.h"
#include "non_root.h"
#include "output/write_calls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <atomic>
#include <optional>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The text has nine CRLFs and no final line end; the save adds one, so the file holds ten.
const QString workedExample = QStringLiteral(
    "<XML>\r\n <row>\r\n  <id>1</id>\r\n  <name>apple</name>\r\n </row>\r\n"
    " <row>\r\n  <id>2</id>\r\n  <name>pear</name>\r\n </row>\r\n</XML>");

// Returns a fixed marker when the file cannot be opened, so a missing file compares unequal to any
// real content, even an empty one.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

// True only if the file opened and every byte went out in the one write call.
bool put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Counts the entries of the Linux per-process descriptor folder; the tests compare this count
// before and after a save to see that no descriptor was left open.
int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

// Records the questions and how often the text was read.
struct Calls {
    QStringList questions;
    QList<bool> answers;  // Yes when empty
    int reads = 0;

    // Hands the text over in three pieces, as a text held in parts is.
    TextSource source(const QString& text)
    {
        // The source captures this, so the Calls object must outlive every save that uses it; each
        // call counts one read and encodes the text again.
        return [this, text](const std::function<void(QByteArrayView)>& write) {
            ++reads;
            const QByteArray bytes = text.toUtf8();
            const QByteArrayView all(bytes);
            // Example: 10 bytes give a third of 3, so the pieces are 3, 3 and 4 bytes, with the
            // last slice taking the remainder. Empty text gives three empty pieces, and a cut may
            // fall inside a multibyte sequence.
            const qsizetype third = all.size() / 3;
            write(all.first(third));
            write(all.sliced(third, third));
            write(all.sliced(2 * third));
        };
    }
    AskYesNo ask()
    {
        return [this](const QString& question) {
            questions << question;
            // The answers are used up from the front, so a single false answers only the next
            // question, and every later one is yes.
            return answers.isEmpty() || answers.takeFirst();
        };
    }
};

// The real calls, except that call number `failAt` fails with `error`, or
// throws when that is 0 (yields then count too). Writes take at most 500
// bytes. `refuse` stands for a file system without unnamed files (1) or a
// folder that takes no new file (2).
struct FailingCalls : PosixWriteCalls {
    // failAt counts from 1. made is already at least 1 when it is compared, so a failAt of 0 never
    // fails anything.
    int failAt = 0, error = 0;
    int refuse = 0;
    // Atomic because yield can raise these counts from the waiting thread while fsync polls them.
    std::atomic<int> made = 0, yields = 0;

    // Counts one call and tells whether it is the one to fail. With an error it sets errno and
    // returns true; without one it throws. Example: a failAt of 3 lets two calls through and fails
    // the third.
    bool due()
    {
        if (++made != failAt)
            return false;
        if (!error)
            throw std::runtime_error("thrown");
        errno = error;
        return true;
    }
    void yield()
    {
        // The yield count always rises, but a yield also takes a call number only when failures
        // are throws, so yields never fail with an errno.
        if (++yields && !error)
            due();
    }
    int open(const char* path, int flags, mode_t mode) override
    {
        // refuse 1 rejects only requests for an unnamed file, so the save must fall back to a
        // named one. refuse 2 rejects any open that could create a file. Neither refusal takes a
        // call number.
        if ((refuse == 1 && (flags & O_TMPFILE) == O_TMPFILE)
            || (refuse == 2 && (flags & (O_CREAT | O_TMPFILE))))
            return errno = refuse == 1 ? EOPNOTSUPP : EACCES, -1;
        return due() ? -1 : PosixWriteCalls::open(path, flags, mode);
    }
    ssize_t write(int fd, const void* data, size_t size) override
    {
        // Writes are capped at 500 bytes, so the save must loop on short writes; each piece is
        // then one more call that can fail.
        return due() ? -1 : PosixWriteCalls::write(fd, data, std::min<size_t>(size, 500));
    }
    int fsync(int fd) override
    {
        // A yield comes meanwhile: the waiting thread yields on every event.
        const int seen = yields;
        WakeWindowThread();
        for (int i = 0; yields == seen && i < 100; ++i)
            usleep(5000);
        return due() ? -1 : PosixWriteCalls::fsync(fd);
    }
    int link(int fd, const char* to) override { return due() ? -1 : PosixWriteCalls::link(fd, to); }
    int fchmod(int fd, mode_t m) override { return due() ? -1 : PosixWriteCalls::fchmod(fd, m); }
    // The real close runs before the injected failure, so the descriptor is freed even when close
    // reports failing; the descriptor counts rely on this.
    int close(int fd) override { return PosixWriteCalls::close(fd) < 0 || due() ? -1 : 0; }
    int rename(const char* from, const char* to) override
    {
        return due() ? -1 : PosixWriteCalls::rename(from, to);
    }
    int unlink(const char* path) override { return due() ? -1 : PosixWriteCalls::unlink(path); }
};

// The failure's description, or an empty text when nothing failed.
QString failureOf(const std::function<void()>& run)
{
    // Only Failure is caught; any other exception leaves the test.
    try {
        run();
    } catch (const Failure& failure) {
        return failure.description();
    }
    return {};
}
}

class TestWriter : public QObject {
    Q_OBJECT
private slots:
    // A new path gets no question and the source is read once.
    void aNewFileHoldsTheTextAndOneLineEnd()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("out.xml");
        Calls calls;
        QVERIFY(SaveTextToFile(calls.source(workedExample), path, calls.ask()));
        QVERIFY(calls.questions.isEmpty());
        QCOMPARE(calls.reads, 1);

        const QByteArray bytes = contentOf(path);
        QCOMPARE(bytes, workedExample.toUtf8() + "\r\n");
        // The text is ASCII, so its UTF-16 size equals its byte count, and the line end adds two
        // bytes.
        QCOMPARE(bytes.size(), workedExample.size() + 2);
        QCOMPARE(bytes.count("\r\n"), 10);
        // The bare line feeds number the same as the CRLFs, so every one of them ends a CRLF.
        QCOMPARE(bytes.count('\n'), 10);
        QVERIFY(bytes.endsWith("</XML>\r\n"));

        QXmlStreamReader xml(bytes);
        int rows = 0;
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"row")
                ++rows;
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(rows, 2);

        // An empty text still gets its line end; a name without extension stays so.
        const QString bare = dir.filePath("export");
        QVERIFY(SaveTextToFile(calls.source(QString()), bare, calls.ask()));
        QCOMPARE(contentOf(bare), QByteArray("\r\n"));
        QVERIFY(!QFile::exists(bare + ".xml"));
        // Exactly two files means nothing was left beside out.xml and export, no temporary file
        // and no added .xml name.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    void anExistingFileIsReplacedOnlyAfterYes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("old file.xml");
        const QByteArray old = QByteArray(5000, 'x');
        QVERIFY(put(path, old));

        Calls calls;
        calls.answers = {false};
        // With a first answer of false, the save returns false after one question naming the path,
        // and the source is never read.
        QVERIFY(!SaveTextToFile(calls.source("<XML>\r\n</XML>"), path, calls.ask()));
        QCOMPARE(calls.questions,
                 QStringList({"Are you sure you wish to overwrite " + path + " ?"}));
        QCOMPARE(calls.reads, 0);
        QCOMPARE(contentOf(path), old);

        calls.questions.clear();
        // The answer list is now empty, so this question is answered yes.
        QVERIFY(SaveTextToFile(calls.source("<XML>\r\n</XML>"), path, calls.ask()));
        QCOMPARE(calls.questions.size(), 1);
        // Replaced entirely: nothing of the longer old content is left.
        QCOMPARE(contentOf(path), QByteArray("<XML>\r\n</XML>\r\n"));
        // Only the one name remains, so no temporary file is left.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"old file.xml"}));
    }

    void utf8TextIsWrittenAsGivenWithoutByteOrderMark()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("accents.xml");
        const QString text = QStringLiteral("<XML>\r\n <név>Ærøskøbing café ü</név>\r\n"
                                            " <city>東京</city>\r\n <mood>\U0001F600</mood>\r\n</XML>");
        Calls calls;
        QVERIFY(SaveTextToFile(calls.source(text), path, calls.ask()));
        const QByteArray bytes = contentOf(path);
        // No byte order mark is added, and the bytes decode back to the text plus the final CRLF.
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(bytes.startsWith("<XML>"));
        QVERIFY(bytes.contains("\xE6\x9D\xB1\xE4\xBA\xAC"));      // 東京
        QVERIFY(bytes.contains("\xF0\x9F\x98\x80"));              // the emoji
        QCOMPARE(QString::fromUtf8(bytes), text + "\r\n");
    }

    void pathsThatCannotBeWrittenFail()
    {
        QTemporaryDir dir;
        const int descriptors = openDescriptors();
        Calls calls;

        const QString missing = dir.filePath("no such folder/out.xml");
        // The missing parent folder is not created. The description is the prefix, the path as
        // given and the system's message.
        QCOMPARE(failureOf([&] { SaveTextToFile(calls.source("x"), missing, calls.ask()); }),
                 "Cannot write " + missing + ": No such file or directory");
        QVERIFY(!QFileInfo::exists(dir.filePath("no such folder")));

        // A folder is no file: no question, the failure follows at once.
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        const QString folder = dir.filePath("folder");
        // With or without a trailing slash, a folder path fails before any question is asked and
        // before the source is read, and the folder stays an empty folder.
        for (const QString& path : {folder, folder + "/"}) {
            const QString failure =
                failureOf([&] { SaveTextToFile(calls.source("x"), path, calls.ask()); });
            QVERIFY2(failure.startsWith("Cannot write " + path + ": "), qPrintable(failure));
            QVERIFY(failure.size() > QString("Cannot write " + path + ": ").size());
            QVERIFY(QFileInfo(folder).isDir());
        }
        QVERIFY(QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        QVERIFY(calls.questions.isEmpty());
        QCOMPARE(calls.reads, 0);
        QCOMPARE(openDescriptors(), descriptors);
    }

    void aFileThatCannotBeReplacedIsLeftAsItWas()
    {
        // Permission bits do not stop root, so these cases need a normal user.
        RUN_WITHOUT_ROOT();
        QTemporaryDir dir;
        const QString path = dir.filePath("locked.xml");
        QVERIFY(put(path, "old"));
        // Owner read only: the save must fail even though the folder is writable, and the old
        // three bytes must stay.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
        Calls calls;
        QVERIFY(!failureOf([&] { SaveTextToFile(calls.source("new"), path, calls.ask()); })
                     .isEmpty());
        QCOMPARE(contentOf(path), QByteArray("old"));

        // A folder that takes no new files: a file that is not writable stays,
        // and a new file cannot be made.
        const QString inner = dir.filePath("closed");
        QVERIFY(QDir(dir.path()).mkdir("closed"));
        QVERIFY(put(inner + "/kept.xml", "old"));
        QVERIFY(QFile::setPermissions(inner + "/kept.xml", QFile::ReadOwner));
        // Without write permission on the folder, no name in it can be added, renamed or removed.
        QVERIFY(QFile::setPermissions(inner, QFile::ReadOwner | QFile::ExeOwner));
        QVERIFY(!failureOf([&] { SaveTextToFile(calls.source("new"), inner + "/kept.xml",
                                                calls.ask()); })
                     .isEmpty());
        QCOMPARE(contentOf(inner + "/kept.xml"), QByteArray("old"));
        const QString fresh = failureOf([&] {
            SaveTextToFile(calls.source("new"), inner + "/new.xml", calls.ask());
        });
        QVERIFY2(fresh.contains(inner + "/new.xml"), qPrintable(fresh));
        QVERIFY(!QFileInfo::exists(inner + "/new.xml"));
        // Write permission is given back so that the temporary folder can be removed.
        QFile::setPermissions(inner, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // When the folder takes no new file but the file itself is writable, the save overwrites it in
    // place after the usual question.
    void aWritableFileInALockedFolderIsWrittenInPlace()
    {
        RUN_WITHOUT_ROOT();
        QTemporaryDir dir;
        const QString inner = dir.filePath("closed");
        QVERIFY(QDir(dir.path()).mkdir("closed"));
        const QString path = inner + "/out.xml";
        QVERIFY(put(path, QByteArray(10000, 'o')));  // longer than the new text
        const QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                        | QFile::ReadOther;
        QVERIFY(QFile::setPermissions(path, mode));
        struct stat before {};
        QCOMPARE(stat(QFile::encodeName(path).constData(), &before), 0);
        QVERIFY(QFile::setPermissions(inner, QFile::ReadOwner | QFile::ExeOwner));

        Calls calls;
        QVERIFY(SaveTextToFile(calls.source(workedExample), path, calls.ask()));
        QCOMPARE(calls.questions.size(), 1);
        QCOMPARE(contentOf(path), (workedExample + "\r\n").toUtf8());
        // The current user's read and write flags are masked out, since mode holds only owner,
        // group and other flags.
        QCOMPARE(QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser), mode);
        struct stat after {};
        QCOMPARE(stat(QFile::encodeName(path).constData(), &after), 0);
        // The same inode, so the file was overwritten in place; the shorter content leaves nothing
        // of the old 10000 bytes.
        QCOMPARE(after.st_ino, before.st_ino);  // the same file, not a new one
        QCOMPARE(QDir(inner).entryList(QDir::Files | QDir::Hidden), QStringList{"out.xml"});

        // "No" still leaves it untouched.
        calls.answers = {false};
        QVERIFY(!SaveTextToFile(calls.source("other"), path, calls.ask()));
        QCOMPARE(contentOf(path), (workedExample + "\r\n").toUtf8());
        QFile::setPermissions(inner, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void aWriteCutShortKeepsTheOldFileAndLeavesNoPart()
    {
        // A file-size limit stands in for a full disk (it stops root as well).
        QTemporaryDir dir;
        const QString path = dir.filePath("kept.xml");
        QVERIFY(put(path, "old content"));
        const int descriptors = openDescriptors();

        // With the size limit and SIGXFSZ ignored, a write past 4096 bytes fails with an error
        // instead of ending the process.
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        Calls calls;
        const QString failure = failureOf(
            [&] { SaveTextToFile(calls.source(QString(100000, 'y')), path, calls.ask()); });
        // Both the limit and the handler are restored before any check, since a failed check
        // returns early.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);

        QCOMPARE(failure, "Cannot write " + path + ": File too large");
        QCOMPARE(calls.questions.size(), 1);
        QCOMPARE(contentOf(path), QByteArray("old content"));
        // Only the old file is left, so the partial new file was removed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"kept.xml"}));
        QCOMPARE(openDescriptors(), descriptors);
    }

    // Each row runs once for every call number in turn; see the loop in the test below.
    void everyFailedCallFailsTheSave_data()
    {
        QTest::addColumn<bool>("old");      // a file is there to be replaced
        QTest::addColumn<int>("refuse");    // as FailingCalls::refuse
        QTest::addColumn<int>("error");     // of the failing call; 0: it throws
        QTest::addColumn<bool>("full");     // a full tmpfs, where no call is made to fail
        QTest::newRow("new file, no room") << false << 0 << ENOSPC << false;
        QTest::newRow("new file, a call throws") << false << 0 << 0 << false;
        QTest::newRow("new named file, no room") << false << 1 << ENOSPC << false;
        QTest::newRow("old file, no room") << true << 0 << ENOSPC << false;
        QTest::newRow("old file, named new file, input/output error") << true << 1 << EIO << false;
        QTest::newRow("old file, a call or a yield throws") << true << 0 << 0 << false;
        QTest::newRow("old file, named new file, a call throws") << true << 1 << 0 << false;
        QTest::newRow("old file, interrupted calls made again") << true << 0 << EINTR << false;
        QTest::newRow("in place, no room") << true << 2 << ENOSPC << false;
        QTest::newRow("in place, a call or a yield throws") << true << 2 << 0 << false;
        QTest::newRow("full disk") << true << 0 << 0 << true;
        QTest::newRow("full disk, in place: room checked first") << true << 2 << 0 << true;
    }

    void everyFailedCallFailsTheSave()
    {
        QFETCH(bool, old);
        QFETCH(int, refuse);
        QFETCH(int, error);
        QFETCH(bool, full);
        const QByteArray before(3000, 'o');
        // The 5000 bytes of new text need more room than the 3000 old bytes hold.
        const QString text(5000, 'n');  // more than the old file's room
        std::optional<FullFolder> fullFolder;
        QTemporaryDir dir;
        // The full folder is made with the old bytes; when it cannot be mounted, the row is
        // skipped.
        if (full && !fullFolder.emplace(before).mounted())
            QSKIP("a small file system can be mounted only by root");
        const QString folder = full ? fullFolder->path() : dir.path();
        const QString path = folder + "/old.xml";
        const int descriptors = openDescriptors();
        // n is the number of the call to fail, counting from 1. A full folder also runs with n at
        // 0, where nothing is injected and the lack of room alone must fail the save.
        for (int n = full ? 0 : 1;; ++n) {
            QVERIFY(!old || put(path, before));
            FailingCalls calls;
            calls.failAt = n, calls.error = error, calls.refuse = refuse;
            Calls asked;
            QString failure;
            try {
                SaveTextToFile(asked.source(text), path, asked.ask(), [&] { calls.yield(); }, calls);
            } catch (const std::exception& e) {
                failure = QString::fromUtf8(e.what());
            }
            const QString at = QStringLiteral("call %1 failing: ").arg(n);
            // A failure counts as injected only if call n was reached. Interrupted calls are to be
            // made again, so EINTR must never fail the save.
            const bool injected = n > 0 && calls.made >= n && error != EINTR;
            QCOMPARE(openDescriptors(), descriptors);
            // Afterwards the folder holds the filler on a full disk, plus old.xml only if it was
            // there before or the save succeeded, and never any temporary name.
            QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                     (full ? QStringList{"filler"} : QStringList{})
                         + (old || failure.isEmpty() ? QStringList{"old.xml"} : QStringList{}));
            if (!injected && !full) {
                QVERIFY2(failure.isEmpty(), qPrintable(at + failure));
                QCOMPARE(contentOf(path), text.toUtf8() + "\r\n");
            } else {
                // A throw comes through as its own message. Otherwise the message names the path
                // and the system's text for the injected error, or for ENOSPC on a full disk.
                QCOMPARE(failure, injected && !error ? QStringLiteral("thrown")
                                  : "Cannot write " + path + ": "
                                        + std::strerror(injected ? error : ENOSPC));
                const QByteArray kept = old ? before : "<unreadable>";
                // The old content must be whole, or with no old file no file may exist, which
                // contentOf shows as its marker. The one exception is a call failing during an
                // in-place write on a disk with room.
                QVERIFY2((refuse == 2 && !full) || contentOf(path) == kept, qPrintable(at));
            }
            // A run with n at 0 happens once; otherwise the loop stops at the first run whose save
            // ended before reaching call n, so every call has failed once.
            if (n == 0 || calls.made < n)
                break;
        }
    }

    void aFullDeviceFailsAndStaysADevice()
    {
        const QString path = QStringLiteral("/dev/full");
        if (!QFileInfo(path).isWritable())
            QSKIP("/dev/full is not writable here");
        Calls calls;
        // It exists, so the question comes first.
        QCOMPARE(failureOf([&] { SaveTextToFile(calls.source("<XML>\r\n</XML>"), path,
                                                calls.ask()); }),
                 "Cannot write /dev/full: No space left on device");
        QCOMPARE(calls.questions, QStringList({"Are you sure you wish to overwrite /dev/full ?"}));
        struct stat info {};
        QCOMPARE(stat("/dev/full", &info), 0);
        // The path is still a character device, so the save did not put a regular file in its
        // place.
        QVERIFY(S_ISCHR(info.st_mode));
    }

    void aLongWriteYieldsAndCanBeAbandoned()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("long.xml");
        // Four mebibytes and a bit, in pieces that do not fall on slice bounds.
        QString text;
        for (int i = 0; i < 300000; ++i)
            text += QStringLiteral("<row>%1</row>\r\n").arg(i);
        Calls calls;
        int yields = 0;
        QVERIFY(SaveTextToFile(calls.source(text), path, calls.ask(), [&] { ++yields; }));
        QCOMPARE(contentOf(path), text.toUtf8() + "\r\n");
        // A write this long must call the yield several times while it runs.
        QVERIFY2(yields >= 4, qPrintable(QString::number(yields)));

        // A yield that throws (the program is ending) leaves the old file whole
        // and no part of the new one.
        struct Ending {};
        // Two yields pass, as calm falls to 1 and then to 0; the third drops it below zero and
        // throws.
        int calm = 2;
        bool ended = false;
        try {
            SaveTextToFile(calls.source(QStringLiteral("new ") + text), path, calls.ask(), [&] {
                if (--calm < 0)
                    throw Ending();
            });
        } catch (const Ending&) {
            ended = true;
        }
        QVERIFY(ended);
        QCOMPARE(contentOf(path), text.toUtf8() + "\r\n");
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"long.xml"}));
    }

    void aPathIsUsedAsTyped()
    {
        // Blanks are a name like any other here; nothing is trimmed.
        QTemporaryDir dir;
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        Calls calls;
        // The relative name of three blanks resolves in the temporary folder, which is made
        // current; the old current folder is restored before any check.
        const bool written = SaveTextToFile(calls.source("<XML></XML>"), "   ", calls.ask());
        QDir::setCurrent(previous);
        QVERIFY(written);
        QCOMPARE(contentOf(dir.filePath("   ")), QByteArray("<XML></XML>\r\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"   "}));
    }
};

QTEST_GUILESS_MAIN(TestWriter)
#include "test_writer.moc"
