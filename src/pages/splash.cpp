#include "pages/splash.h"

#include "base/settings_store.h"
#include "base/waiting.h"
#include "shell/desktop.h"
#include "shell/fonts.h"
#include "shell/twips.h"
#include "shell/window_helpers.h"
#include "shell/wizard.h"

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <chrono>

namespace {
const QString showAgainKey = QStringLiteral("ShowAgain");

// The frame lines lie on top of the picture, so the picture box draws them
// after itself.
class PictureBox : public QLabel {
public:
    explicit PictureBox(Splash& splash) : QLabel(&splash), splash_(splash) {}

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QLabel::paintEvent(event);
        QPainter painter(this);
        splash_.drawFrame(painter);
    }

private:
    Splash& splash_;
};

// The picture's own resolution (square dots assumed); one that names none
// gets QImage's default, and then the screen's is used.
double pictureDpi(const QImage& picture)
{
    const QImage unset(1, 1, QImage::Format_RGB32);
    if (picture.dotsPerMeterX() <= 0 || picture.dotsPerMeterX() == unset.dotsPerMeterX())
        return screenDpi();
    return picture.dotsPerMeterX() * 0.0254;
}
}

Splash::Splash(Desktop& desktop, SettingsStore& settings, QString programFolder)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint),
      desktop_(desktop),
      settings_(settings),
      programFolder_(std::move(programFolder))
{
    Image1 = new PictureBox(*this);
    Image1->setScaledContents(false);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Check1 = new QCheckBox(QStringLiteral("Hide this at next startup"), this);
    Check1->setFont(arialBold(9));
    placeTwips(Check1, 120, 0, 4215, 375);
    connect(Check1, &QCheckBox::clicked, this, &Splash::Check1_Click);
}

Splash::Splash(Wizard& wizard)
    : Splash(wizard.desktop(), wizard.settings(), wizard.programFolder())
{
}

Splash::~Splash() = default;

void Splash::SplashShow()
{
    // A value that is not a number reads as 0, like a missing one: shown.
    const QString showAgain = settings_.read(Settings::application, Settings::section,
                                             showAgainKey, QStringLiteral("0"));
    bool isNumber = false;
    const double hidden = showAgain.trimmed().toDouble(&isNumber);
    if (isNumber && hidden != 0)
        return;

    const QString folder = programFolder_ + QStringLiteral("/Splash/");
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot,
                                                     QDir::Unsorted);
    const QString path = folder + (files.isEmpty() ? QString() : files.constFirst());
    if (!FileExists(path))
        return;

    setWindowTitle(pageCaption);
    // A file that is no readable picture shows nothing, like a missing one.
    QImage picture(path);
    if (picture.isNull())
        return;
    const double dpi = pictureDpi(picture);
    const int pictureWidth = dotsToTwips(picture.width(), dpi);
    const int pictureHeight = dotsToTwips(picture.height(), dpi);
    QPixmap shown = QPixmap::fromImage(picture);
    // Drawn at its own size in twips, not pixel for pixel.
    shown.setDevicePixelRatio(dpi / screenDpi());
    Image1->setPixmap(shown);

    const int w = pictureWidth;
    const int h = pictureHeight + 300;
    placeTwips(Image1, 0, 0, w, h);
    resize(twipsToPixels(w), twipsToPixels(h));
    placeTwips(Check1, 120, h - 375 - 20, 4215, 375);

    Line1 = QLine(0, 0, 0, 10000);
    Line2 = QLine(0, 0, 10000, 0);
    Line3 = QLine(w - 10, 0, w - 10, 10000);
    Line4 = QLine(0, h - 10, 10000, h - 10);

    show();
    CenterForm(*this);
    PauseSeconds(desktop_, 4);
    hide();
}

void Splash::Check1_Click()
{
    settings_.write(Settings::application, Settings::section, showAgainKey,
                    Check1->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

void Splash::drawFrame(QPainter& painter) const
{
    painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 0));
    for (const QLine& line : {Line1, Line2, Line3, Line4})
        painter.drawLine(twipsToPixels(line.x1()), twipsToPixels(line.y1()),
                         twipsToPixels(line.x2()), twipsToPixels(line.y2()));
}

void PauseSeconds(Desktop& desktop, double seconds)
{
    // The clock is monotonic: midnight does not matter. The wait sleeps
    // between events; the end's own event wakes it.
    const auto length = std::chrono::nanoseconds(static_cast<qint64>(seconds * 1e9));
    WakeAt end(WakeAt::Clock::now() + length);
    WaitUntil([&end] { return end.passed(); }, [&desktop] { desktop.processEvents(); });
}
