/*
 * Tests the splash page. The splash shows only when the ShowAgain setting allows it and the Splash
 * folder holds an ordinary picture, and it is sized in twips from that picture's resolution. Its
 * check box writes the setting as soon as it is clicked, and its pause runs events through the
 * desktop. SplashFixture builds temporary program and configuration folders, a FakeDesktop, a
 * settings store and the splash, in that order, because the constructor hands the folders to the
 * later members.
 */
#include "fake_desktop.h"

#include "pages/splash.h"
#include "base/settings_store.h"
#include "shell/twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
const QString showAgain = QStringLiteral("ShowAgain");

struct SplashFixture {
    // Members are built in the order they are declared, so both folders and the desktop exist
    // before settings and splash use them.
    SplashFixture() : settings(configDir.path()), splash(desktop, settings, programDir.path()) {}

    QString pictureFolder() const { return programDir.path() + "/Splash"; }
    void makePictureFolder() const { QDir(programDir.path()).mkpath("Splash"); }
    // A picture of that size; dpi 0 leaves the resolution to the writer.
    void addPicture(const QString& name, QSize size, int dpi = 0) const
    {
        makePictureFolder();
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        if (dpi > 0) {
            // Dots per metre are dpi / 0.0254; 144 dpi gives 5669.29, rounded to 5669.
            picture.setDotsPerMeterX(qRound(dpi / 0.0254));
            picture.setDotsPerMeterY(qRound(dpi / 0.0254));
        }
        QVERIFY(picture.save(pictureFolder() + "/" + name, "PNG"));
    }
    void setShowAgain(const QString& value)
    {
        settings.write(Settings::application, Settings::section, showAgain, value);
    }
    QString storedShowAgain() const
    {
        return settings.read(Settings::application, Settings::section, showAgain);
    }
    // True when SplashShow returned without showing anything.
    bool showsNothing()
    {
        splash.SplashShow();
        // Nothing was shown when SplashShow never paused to process events, never set a title, and
        // never loaded a picture.
        return desktop.processEventsCalls == 0 && splash.windowTitle().isEmpty()
            && splash.Image1->pixmap().isNull();
    }

    QTemporaryDir programDir;
    QTemporaryDir configDir;
    FakeDesktop desktop;
    SettingsStore settings;
    Splash splash;
};

QRect twipsRect(int left, int top, int width, int height)
{
    // Each value is converted on its own, so every edge is rounded the same way as the splash's
    // own conversions.
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}
}

class TestSplash : public QObject {
    Q_OBJECT
private slots:
    void hiddenOrWithoutPictureShowsNothing()
    {
        {
            SplashFixture f;
            f.addPicture("a.png", QSize(40, 30));
            // Both "1" and "-2.5" keep the splash hidden, while "not a number" in a later test
            // still lets it show.
            f.setShowAgain("1");
            QVERIFY(f.showsNothing());
            f.setShowAgain("-2.5");
            QVERIFY(f.showsNothing());
        }
        {
            SplashFixture f;  // no picture folder at all
            QVERIFY(f.showsNothing());
            f.makePictureFolder();
            QVERIFY(f.showsNothing());
            // Only folders and hidden files: still nothing to show.
            QDir(f.pictureFolder()).mkdir("folder.png");
            f.addPicture(".hidden.png", QSize(40, 30));
            QVERIFY(f.showsNothing());
        }
        {
            SplashFixture f;
            f.makePictureFolder();
            QFile text(f.pictureFolder() + "/readme.txt");
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("no picture");
            text.close();
            // A text file alone gives no picture and no pause.
            f.splash.SplashShow();
            QCOMPARE(f.desktop.processEventsCalls, 0);
            QVERIFY(f.splash.Image1->pixmap().isNull());
        }
    }

    void pictureAt144DpiWithTickDuringThePause()
    {
        SplashFixture f;
        f.addPicture("start.png", QSize(400, 300), 144);

        bool visibleAfterTicks = false;
        QStringList writtenAtOnce;
        QPoint placed;
        // Fires after 300 ms, while SplashShow is still pausing, and records the state of the
        // splash while it is visible.
        QTimer::singleShot(300, [&] {
            placed = f.splash.pos();
            // 8 pixels in and halfway down the check box lands on its indicator.
            const QPoint box(8, f.splash.Check1->height() / 2);
            for (int i = 0; i < 3; ++i) {
                QTest::mouseClick(f.splash.Check1, Qt::LeftButton, {}, box);
                writtenAtOnce << f.storedShowAgain();
            }
            visibleAfterTicks = f.splash.isVisible();
        });
        f.splash.SplashShow();

        // Each click writes the setting at once, alternating between "1" and "0".
        QCOMPARE(writtenAtOnce, (QStringList{"1", "0", "1"}));
        QVERIFY(visibleAfterTicks);
        QVERIFY(!f.splash.isVisible());
        QCOMPARE(f.splash.windowTitle(), QStringLiteral("Orvessa"));

        // 400 x 300 dots at 144 dpi are 4000 x 3000 twips, plus the strip of 300.
        QCOMPARE(f.splash.size(), QSize(twipsToPixels(4000), twipsToPixels(3300)));
        QCOMPARE(f.splash.Image1->geometry(), twipsRect(0, 0, 4000, 3300));
        QCOMPARE(f.splash.Check1->geometry(), twipsRect(120, 2905, 4215, 375));
        QCOMPARE(f.splash.Line1, QLine(0, 0, 0, 10000));
        QCOMPARE(f.splash.Line2, QLine(0, 0, 10000, 0));
        // The right and bottom lines sit 10 twips inside the width and the height.
        QCOMPARE(f.splash.Line3, QLine(3990, 0, 3990, 10000));
        QCOMPARE(f.splash.Line4, QLine(0, 3290, 10000, 3290));
        // The picture is drawn at its size in twips, not dot for dot.
        const QSizeF drawn = f.splash.Image1->pixmap().deviceIndependentSize();
        QVERIFY(qAbs(drawn.width() - twipsToPixels(4000)) <= 1);
        QVERIFY(qAbs(drawn.height() - twipsToPixels(3000)) <= 1);

        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // The position was recorded while the splash was on screen, centred on the primary screen.
        QCOMPARE(placed, QPoint(screen.left() + (screen.width() - f.splash.width()) / 2,
                                screen.top() + (screen.height() - f.splash.height()) / 2));
        QVERIFY(f.desktop.processEventsCalls > 0);
    }

    void onlyTheOrdinaryFileIsShown()
    {
        SplashFixture f;
        f.setShowAgain("not a number");
        f.addPicture(".hidden.png", QSize(50, 50), 144);
        QDir(f.pictureFolder()).mkdir("a folder.png");
        f.addPicture("visible.png", QSize(200, 120));
        f.splash.SplashShow();

        QVERIFY(!f.splash.isVisible());
        QCOMPARE(f.splash.Image1->pixmap().size(), QSize(200, 120));
        // Without a resolution of its own the picture is measured with the screen's.
        const int w = pixelsToTwips(200);
        const int h = pixelsToTwips(120) + 300;
        QCOMPARE(f.splash.Line3, QLine(w - 10, 0, w - 10, 10000));
        QCOMPARE(f.splash.Line4, QLine(0, h - 10, 10000, h - 10));
        // The check box sits 375 + 20 twips above the bottom edge.
        QCOMPARE(f.splash.Check1->y(), twipsToPixels(h - 375 - 20));
        QVERIFY(!f.splash.Check1->isChecked());
        // Showing the splash leaves an unparsable setting as it was.
        QCOMPARE(f.storedShowAgain(), QStringLiteral("not a number"));
    }

    void pauseProcessesEvents()
    {
        FakeDesktop desktop;
        bool ran = false;
        QTimer::singleShot(0, [&] { ran = true; });
        // A 0 ms timer must fire during the pause, which proves that the pause runs events through
        // the desktop.
        PauseSeconds(desktop, 0.05);
        QVERIFY(ran);
        QVERIFY(desktop.processEventsCalls > 0);
    }
};

QTEST_MAIN(TestSplash)
#include "test_splash.moc"
