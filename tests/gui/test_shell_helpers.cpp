/*
 * Tests for the shell helpers: window centring, FileExists, ApplyFaceColor, skin loading, the web
 * page chance, cursor loading and the program icon. DistinctFaceColour gives the application's
 * button colour a value the window colour does not have, for as long as it exists, so faceColoured
 * can tell whether a helper copied that colour into a widget's window background. untouched checks
 * that a widget kept its own background and palette. Tests that change the application palette or
 * style sheet put them back at the end, because every test in the run shares the same application.
 */
#include "fake_desktop.h"

#include "shell/skin_framework.h"
#include "shell/window_helpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

namespace {
QRect screenArea()
{
    // The whole screen, not its available area; the centring checks compare against this
    // rectangle.
    return QGuiApplication::primaryScreen()->geometry();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // If the open fails, QVERIFY leaves only this helper; the failure is still recorded for the
    // calling test.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Gives the system's button face a colour of its own, unlike the window colour.
struct DistinctFaceColour {
    // Keeps a copy of the application palette so the destructor can restore it.
    DistinctFaceColour() : saved(QApplication::palette())
    {
        QPalette palette = saved;
        palette.setColor(QPalette::Button, QColor(0xc0, 0xa0, 0x80));
        QApplication::setPalette(palette);
    }
    ~DistinctFaceColour() { QApplication::setPalette(saved); }
    QColor face() const { return QColor(0xc0, 0xa0, 0x80); }
    QPalette saved;
};

// A widget counts as coloured when it fills its own background and its Window role holds the
// button face colour.
bool faceColoured(const QWidget* w, const QColor& face)
{
    return w->autoFillBackground() && w->palette().color(QPalette::Window) == face;
}

// A widget counts as untouched when it neither fills its background nor has a palette set
// explicitly.
bool untouched(const QWidget* w)
{
    return !w->autoFillBackground() && !w->testAttribute(Qt::WA_SetPalette);
}
}

class TestShellHelpers : public QObject {
    Q_OBJECT
private slots:
    void centerFormPlacesTheWholeWindow()
    {
        const QRect area = screenArea();
        QWidget small;
        small.resize(200, 100);
        CenterForm(small);
        // A 200 by 100 window lands with half of the spare room on each side.
        QCOMPARE(small.pos(), QPoint(area.left() + (area.width() - 200) / 2,
                                     area.top() + (area.height() - 100) / 2));

        QWidget full;
        full.resize(area.size());
        CenterForm(full);
        QCOMPARE(full.pos(), area.topLeft());

        QWidget larger;
        larger.resize(area.width() + 100, area.height() + 60);
        CenterForm(larger);
        // A window 100 by 60 larger than the screen is shifted left and up by half the overflow,
        // -50 and -30.
        QCOMPARE(larger.pos(), area.topLeft() + QPoint(-50, -30));
    }

    void centerFormCountsTheFrameTheWindowSystemGives()
    {
        const QRect area = screenArea();
        QWidget page;
        page.resize(300, 200);
        // Centring before show happens with no frame yet; once the window system adds one, the
        // whole frame must end up centred.
        CenterForm(page);  // before the window has a frame, as a page's loading does
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QMargins frame = page.windowHandle()->frameMargins();
        // Platforms such as offscreen give no frame, so there is nothing to check.
        if (frame.isNull())
            QSKIP("the window system gives windows no frame here");
        // The window system applies the frame asynchronously, so the check retries until the
        // geometry settles.
        QTRY_COMPARE(page.frameGeometry().size(), QSize(300, 200).grownBy(frame));
        QTRY_COMPARE(page.frameGeometry().topLeft(),
                     QPoint(area.left() + (area.width() - page.frameGeometry().width()) / 2,
                            area.top() + (area.height() - page.frameGeometry().height()) / 2));

        // Moved by the user afterwards, it stays where it was put.
        page.move(page.pos() + QPoint(40, 30));
        const QPoint moved = page.pos();
        // After 50 ms, the window has not been re-centred over a move made by the user.
        QTest::qWait(50);
        QCOMPARE(page.pos(), moved);
    }

    void fileExistsOnlyForFiles()
    {
        // Any Qt warning fails the test, so FileExists must answer every odd path below without
        // emitting one.
        QTest::failOnWarning(QRegularExpression(".*"));
        QTemporaryDir dir;
        const QString file = dir.filePath("picture.png");
        writeFile(file, "x");
        QVERIFY(FileExists(file));
        QVERIFY(!FileExists(dir.filePath("missing.png")));
        QVERIFY(!FileExists(dir.filePath("no folder/picture.png")));
        QVERIFY(!FileExists(QString()));
        QVERIFY(!FileExists(dir.path()));
        // Directories are rejected, with or without a trailing slash, and so is a file path ending
        // in a slash.
        QVERIFY(!FileExists(dir.path() + "/"));
        QVERIFY(!FileExists(file + "/"));
        // A path with an embedded NUL character gives false.
        QVERIFY(!FileExists(QString::fromLatin1("\0bad", 4)));
    }

    void applyFaceColorTakesOnlyTheStandardKinds()
    {
        DistinctFaceColour colours;
        QWidget page;
        auto* label = new QLabel("Label", &page);
        auto* check = new QCheckBox("Check", &page);
        auto* option = new QRadioButton("Option", &page);
        auto* frame = new QGroupBox("Frame", &page);
        auto* inner = new QLabel("Inner", frame);
        auto* edit = new QLineEdit(frame);
        auto* button = new QPushButton("Button", &page);
        auto* list = new QListWidget(&page);
        auto* progress = new QProgressBar(&page);
        // Captured before the call, so the checks show these roles were left unchanged.
        const QColor base = edit->palette().color(QPalette::Base);
        const QColor buttonFace = button->palette().color(QPalette::Button);

        ApplyFaceColor(page);

        QVERIFY(faceColoured(&page, colours.face()));
        // Labels, check boxes, radio buttons and group boxes take the face colour, including those
        // nested inside a group box.
        for (QWidget* w : std::initializer_list<QWidget*>{label, check, option, frame, inner})
            QVERIFY2(faceColoured(w, colours.face()), w->metaObject()->className());
        // Edits, buttons, lists and progress bars keep their own look.
        for (QWidget* w : std::initializer_list<QWidget*>{edit, button, list, progress})
            QVERIFY2(untouched(w), w->metaObject()->className());
        QCOMPARE(edit->palette().color(QPalette::Base), base);
        QCOMPARE(button->palette().color(QPalette::Button), buttonFace);
    }

    void loadSkinOnlyWithTheSkinFile()
    {
        DistinctFaceColour colours;
        QTemporaryDir program;
        QWidget page;
        SkinFramework skin;
        // A flag value already set, so the test can see that loading keeps it and adds to it.
        skin.SetFlags(0x10);

        // With no skin file in the program folder, loading changes nothing: no style sheet, no
        // face colour and the same flags.
        LoadSkin(page, skin, program.path());
        QVERIFY(page.styleSheet().isEmpty());
        QVERIFY(untouched(&page));
        QCOMPARE(skin.Flags(), 0x10u);
        QVERIFY(!skin.SkinLaterWindows());

        const QByteArray sheet = "QLabel { color: rgb(1, 2, 3); background: url(skin:face.png); }";
        QVERIFY(QDir(program.path()).mkdir("x"));
        // The skin file sits at x/o.cjs under the program folder.
        writeFile(program.filePath("x/o.cjs"), sheet);
        LoadSkin(page, skin, program.path());
        QCOMPARE(page.styleSheet(), QString::fromUtf8(sheet));
        QCOMPARE(qApp->styleSheet(), QString::fromUtf8(sheet));
        QVERIFY(faceColoured(&page, colours.face()));
        // Loading the skin keeps the earlier flag and adds the lowest bit.
        QCOMPARE(skin.Flags(), 0x11u);
        QVERIFY(page.testAttribute(Qt::WA_StyledBackground));
        // The "skin" search prefix points at the skin's folder, so url(skin:face.png) in the sheet
        // resolves there.
        QCOMPARE(QDir::searchPaths("skin"), QStringList{program.filePath("x")});
        // Clears the application-wide sheet so it does not leak into later tests.
        qApp->setStyleSheet(QString());
    }

    void skinComponentOnItsOwn()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("first.qss"), "QWidget { color: red; }");
        writeFile(dir.filePath("second.qss"), "QWidget { color: blue; }");
        SkinFramework skin;
        // Only a plain load with no scheme name succeeds.
        QVERIFY(skin.LoadSkin(dir.filePath("first.qss"), QString()));
        // A named scheme or a missing file keeps the skin loaded before.
        QVERIFY(!skin.LoadSkin(dir.filePath("second.qss"), "Dark"));
        QVERIFY(!skin.LoadSkin(dir.filePath("missing.qss"), QString()));

        QWidget window;
        auto* label = new QLabel("Label", &window);
        // ApplyWindow sets the sheet on that window alone, leaves the application sheet empty, and
        // does not set the styled background.
        skin.ApplyWindow(window);
        QCOMPARE(window.styleSheet(), QStringLiteral("QWidget { color: red; }"));
        QVERIFY(!window.testAttribute(Qt::WA_StyledBackground));
        QVERIFY(qApp->styleSheet().isEmpty());
        // Polishing applies the sheet, and the label then shows the sheet's red text.
        window.ensurePolished();
        label->ensurePolished();
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::red));
    }

    void webPageOpensForOneNumberInAHundred()
    {
        FakeDesktop desktop;
        int opened = 0;
        for (int n = 1; n <= 100; ++n) {
            OpenWebPageIfChosen(desktop, n);
            // Only the number 7 opens a page, and it opens exactly one: the maker's https page.
            if (desktop.openedPages.size() > opened) {
                QCOMPARE(n, 7);
                ++opened;
            }
        }
        QCOMPARE(desktop.openedPages, QList<QUrl>{MakerWebPage()});
        QVERIFY(MakerWebPage().isValid());
        QCOMPARE(MakerWebPage().scheme(), QStringLiteral("https"));

        // Every second of the day draws a number from 1 to 100, and about one
        // start in a hundred draws the 7.
        QList<int> counts(101, 0);
        // Counts the draw for every second of a day, 86400 in all.
        for (unsigned second = 0; second < 86400; ++second) {
            const int n = WebPageNumber(second);
            QVERIFY(n >= 1 && n <= 100);
            ++counts[n];
        }
        QVERIFY(counts[1] > 0 && counts[100] > 0);
        // About 864 draws of 7 are expected; the test accepts anything between 432 and 1728.
        QVERIFY(counts[7] > 86400 / 200 && counts[7] < 86400 / 50);
        // The same second always draws the same number.
        QCOMPARE(WebPageNumber(12345), WebPageNumber(12345));
    }

    void handCursorFromTheFile()
    {
        const QString path = qEnvironmentVariable("ORVESSA_SOURCE_DIR") + "/resources/HAND-M.CUR";
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Reads the hot spot that the cursor file itself declares, as two little-endian 16-bit
        // values, so the loader's result can be checked against it.
        const QPoint hotSpot(quint8(bytes[10]) | quint8(bytes[11]) << 8,
                             quint8(bytes[12]) | quint8(bytes[13]) << 8);
        // A nonzero hot spot makes the comparison below meaningful.
        QVERIFY(hotSpot != QPoint(0, 0));

        const std::optional<QCursor> cursor = LoadCursorFile(path);
        QVERIFY(cursor);
        QCOMPARE(cursor->shape(), Qt::BitmapCursor);
        QCOMPARE(cursor->hotSpot(), hotSpot);
        const QImage picture = cursor->pixmap().toImage();
        QCOMPARE(picture.size(), QSize(32, 32));
        // The tip of the finger is drawn; the far corner is see-through.
        QCOMPARE(qAlpha(picture.pixel(hotSpot)), 255);
        QCOMPARE(qAlpha(picture.pixel(31, 31)), 0);

        QTemporaryDir dir;
        QVERIFY(!LoadCursorFile(dir.filePath("missing.cur")));
        writeFile(dir.filePath("text.cur"), "not a cursor at all");
        QVERIFY(!LoadCursorFile(dir.filePath("text.cur")));
        // A cursor header with nothing readable behind it.
        writeFile(dir.filePath("broken.cur"), bytes.left(30));
        QVERIFY(!LoadCursorFile(dir.filePath("broken.cur")));
    }

    void programIconAtSeveralSizes()
    {
        const QIcon icon = ProgramIcon();
        const QList<QSize> sizes = icon.availableSizes();
        for (int size : {16, 32, 48, 64})
            QVERIFY(sizes.contains(QSize(size, size)));
        const QImage small = icon.pixmap(16, 16).toImage();
        QCOMPARE(qAlpha(small.pixel(8, 8)), 255);
        // A second call gives an icon with the same cache key, so the same icon is reused.
        QCOMPARE(ProgramIcon().cacheKey(), icon.cacheKey());
    }
};

QTEST_MAIN(TestShellHelpers)
#include "test_shell_helpers.moc"
