#include "shell/window_helpers.h"

#include "shell/desktop.h"
#include "shell/skin_framework.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QScreen>
#include <QTime>
#include <QWidget>
#include <QtEndian>
#include <random>

namespace {
void centerNow(QWidget& page)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const QSize window = page.frameGeometry().size();
    // move() places a window by its frame's top-left corner.
    page.move(area.left() + (area.width() - window.width()) / 2,
              area.top() + (area.height() - window.height()) / 2);
}

QSize frameExtra(const QWidget& page)
{
    return page.frameGeometry().size() - page.geometry().size();
}

// The window system gives a window its frame only once it is shown, and a
// window manager reports the frame's size later still (the window moves when
// it is framed). Until a frame is known the page is centred again each time
// the frame it had changes size; then the watcher goes.
class FrameWatcher : public QObject {
public:
    static constexpr const char* name = "frameWatcher";

    explicit FrameWatcher(QWidget& page) : QObject(&page), page_(page), extra_(frameExtra(page))
    {
        setObjectName(QLatin1String(name));
        page.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched == &page_ && (type == QEvent::Show || type == QEvent::Move)
            && frameExtra(page_) != extra_) {
            extra_ = frameExtra(page_);
            centerNow(page_);
            if (!extra_.isNull())
                deleteLater();
        }
        return false;
    }

private:
    QWidget& page_;
    QSize extra_;
};
}

void CenterForm(QWidget& page)
{
    centerNow(page);
    if (!page.isWindow() || !frameExtra(page).isNull())
        return;
    if (!page.findChild<QObject*>(QLatin1String(FrameWatcher::name), Qt::FindDirectChildrenOnly))
        new FrameWatcher(page);
}

namespace {
void fillWith(QWidget& widget, const QColor& colour)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, colour);
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

bool takesFaceColor(const QWidget* control)
{
    return qobject_cast<const QCheckBox*>(control) || qobject_cast<const QRadioButton*>(control)
        || qobject_cast<const QGroupBox*>(control) || qobject_cast<const QLabel*>(control);
}
}

void ApplyFaceColor(QWidget& page)
{
    // The system's button face, so that it follows the user's colour scheme.
    const QColor face = QApplication::palette().color(QPalette::Button);
    fillWith(page, face);
    for (QWidget* control : page.findChildren<QWidget*>()) {
        if (takesFaceColor(control))
            fillWith(*control, face);
    }
}

void LoadSkin(QWidget& page, SkinFramework& skin, const QString& programFolder)
{
    if (!QFileInfo::exists(programFolder + QStringLiteral("/x/o.cjs")))
        return;
    ApplyFaceColor(page);
    skin.LoadSkin(programFolder + QStringLiteral("/x/o.cjs"), QString());
    skin.SetFlags(skin.Flags() | SkinFramework::StyledBackground);
    skin.SetImagesFromSkinFolder(true);
    skin.SetSkinLaterWindows(true);
    skin.ApplyWindow(page);
}

int WebPageNumber(unsigned secondsSinceMidnight)
{
    std::mt19937 generator(secondsSinceMidnight);
    // 32 random bits over 2^32: always below 1.
    const double r = static_cast<double>(generator()) / 4294967296.0;
    return static_cast<int>(r * 100) + 1;
}

void OpenWebPageIfChosen(Desktop& desktop, int n)
{
    if (n == 7)
        desktop.openWebPage(MakerWebPage());
}

void OpenWebPageAtRandom(Desktop& desktop)
{
    const unsigned seconds = static_cast<unsigned>(QTime(0, 0).secsTo(QTime::currentTime()));
    OpenWebPageIfChosen(desktop, WebPageNumber(seconds));
}

QUrl MakerWebPage()
{
    return QUrl(QStringLiteral("https://www.velmoran.example/orvessa/"));
}

namespace {
// A table grid on the left turning into an angle bracket on the right.
QPixmap drawIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    const qreal line = std::max<qreal>(1.0, s / 16);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x4e, 0x79));
    p.drawRoundedRect(QRectF(0, 0, s, s), s / 6, s / 6);

    // Grid: a header row and two rows of two columns.
    const QRectF grid(s * 0.14, s * 0.22, s * 0.42, s * 0.56);
    p.setBrush(Qt::white);
    p.drawRect(grid);
    p.setBrush(QColor(0x9c, 0xc3, 0xe6));
    p.drawRect(QRectF(grid.left(), grid.top(), grid.width(), grid.height() / 3));
    p.setPen(QPen(QColor(0x1f, 0x4e, 0x79), line));
    p.setBrush(Qt::NoBrush);
    for (int row = 1; row < 3; ++row) {
        const qreal y = grid.top() + grid.height() * row / 3;
        p.drawLine(QPointF(grid.left(), y), QPointF(grid.right(), y));
    }
    p.drawLine(QPointF(grid.center().x(), grid.top()), QPointF(grid.center().x(), grid.bottom()));

    // Bracket.
    p.setPen(QPen(QColor(0xf2, 0xa9, 0x00), line * 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(s * 0.66, s * 0.28), QPointF(s * 0.86, s * 0.5),
                              QPointF(s * 0.66, s * 0.72)}));
    return pixmap;
}
}

QIcon ProgramIcon()
{
    static const QIcon icon = [] {
        QIcon drawn;
        for (int size : {16, 32, 48, 64})
            drawn.addPixmap(drawIcon(size));
        return drawn;
    }();
    return icon;
}

std::optional<QCursor> LoadCursorFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A plain array: read through a QByteArray, gcc's sanitizer builds warn
    // that a short read could index past Qt's shared empty array.
    char head[14];
    // An icon directory of type 2 (cursor); its first entry holds the hot spot.
    if (file.read(head, sizeof head) != qint64(sizeof head) || qFromLittleEndian<quint16>(head) != 0
        || qFromLittleEndian<quint16>(head + 2) != 2)
        return std::nullopt;
    file.close();
    QPixmap picture;
    if (!picture.load(path, "ICO"))
        return std::nullopt;
    const int x = qFromLittleEndian<quint16>(head + 10);
    const int y = qFromLittleEndian<quint16>(head + 12);
    return QCursor(picture, x, y);
}
