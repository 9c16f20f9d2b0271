/*
 * Builds a fixed-size wizard window whose single pointer setting is copied onto the page and all
 * its child controls. An event filter watches mouse moves over the page and over the controls
 * registered by pointerRule, and switches between the custom and the default pointer. Button
 * clicks run through connectClick, which checks with the wizard: a click that arrives during a
 * long handler is deferred, and only the outermost click is marked as running. Closing the window
 * ends the program through the wizard.
 */
#include "shell/page.h"

#include "shell/twips.h"
#include "shell/window_helpers.h"
#include "shell/wizard.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPushButton>

Page::Page(Wizard& wizard, int widthTwips, int heightTwips) : wizard_(wizard)
{
    setFixedSize(twipsToPixels(widthTwips), twipsToPixels(heightTwips));
    setMouseTracking(true);
    // The page filters its own events as well, so that moves over its bare surface also reach
    // eventFilter and restore the default pointer.
    installEventFilter(this);
}

void Page::setMousePointer(int code)
{
    if (pointer_ == code)
        return;
    pointer_ = code;
    applyPointer();
}

void Page::setMouseIcon(const QCursor& cursor)
{
    mouseIcon_ = cursor;
    applyPointer();
}

Qt::CursorShape Page::shownPointerShape() const
{
    return cursor().shape();
}

// One setting for the whole page: every control shows it too.
void Page::applyPointer()
{
    // Busy takes precedence over Custom, and Custom falls back to the arrow when no icon was
    // loaded.
    QCursor shown(Qt::ArrowCursor);
    if (pointer_ == Pointer::Busy)
        shown = QCursor(Qt::WaitCursor);
    else if (pointer_ == Pointer::Custom && mouseIcon_)
        shown = *mouseIcon_;
    setCursor(shown);
    // Only the children that exist now are set; a control created later keeps its own pointer
    // until the next change.
    for (QWidget* child : findChildren<QWidget*>())
        child->setCursor(shown);
}

void Page::commonSetUp()
{
    ApplyFaceColor(*this);
    dressWindow();
}

void Page::dressWindow()
{
    setWindowIcon(ProgramIcon());
    CenterForm(*this);
    setWindowTitle(pageCaption);
    const QString hand = wizard_.programFile(QStringLiteral("HAND-M.CUR"));
    if (FileExists(hand)) {
        if (auto cursor = LoadCursorFile(hand))
            setMouseIcon(*cursor);
    }
}

void Page::moveTo(const QString& location, const std::function<QWidget&()>& target)
{
    StepTrap trap = wizard_.trap(this, location);
    // The target is shown before this page hides, so there is never a moment with neither window
    // on screen.
    trap.step(100, [&] { target().show(); });
    trap.step(102, [&] { hide(); });
}

void Page::pointerRule(std::initializer_list<QWidget*> custom, std::initializer_list<QWidget*> plain)
{
    for (QWidget* control : custom) {
        customControls_.append(control);
        control->setMouseTracking(true);
        control->installEventFilter(this);
    }
    for (QWidget* control : plain) {
        plainControls_.append(control);
        control->setMouseTracking(true);
        control->installEventFilter(this);
    }
}

bool Page::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    // Only the control right under the pointer counts, not the parents that a
    // move the control ignored is passed on to.
    if (event->type() == QEvent::MouseMove && pointer_ != Pointer::Busy && widget
        && !widget->childAt(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        if (customControls_.contains(widget))
            setMousePointer(Pointer::Custom);
        else if (widget == this || plainControls_.contains(widget))
            setMousePointer(Pointer::Default);
    }
    return QWidget::eventFilter(watched, event);
}

void Page::connectClick(QAbstractButton* button, std::function<void()> handler, bool anyTime)
{
    // Enter presses a focused push button, as Space does.
    if (auto* push = qobject_cast<QPushButton*>(button))
        push->setAutoDefault(true);
    connect(button, &QAbstractButton::clicked, this, [this, button, handler, anyTime] {
        if (wizard_.ended())
            return;
        // A second long run must not start inside the first one.
        if (wizard_.longRunActive() && !anyTime) {
            // The click is handed to the wizard to run after the long handler ends, instead of
            // being lost.
            wizard_.deferClick(button);
            return;
        }
        // A click let through during a long run (anyTime) is nested inside it, so only the
        // outermost click sets the running button and clears it again.
        const bool outermost = !wizard_.longRunActive();
        if (outermost)
            wizard_.setRunningClick(button);
        try {
            handler();
        } catch (const ProgramEnded&) {
            // A page was closed while the handler yielded; the program is over.
        }
        if (outermost)
            wizard_.setRunningClick(nullptr);
    });
}

void Page::closeEvent(QCloseEvent* event)
{
    event->accept();
    // The close is accepted here, and the wizard then ends the whole program, not just this page.
    wizard_.endProgram();
}
