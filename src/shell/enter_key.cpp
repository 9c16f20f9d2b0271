/*
 * Makes Enter in a widget click a chosen button, through an event filter parented to that widget,
 * so the filter is freed with it. Only key presses are examined, and every other event passes
 * through unchanged.
 */
#include "shell/enter_key.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace {
class EnterPresses : public QObject {
public:
    EnterPresses(QWidget* box, QAbstractButton* button, std::function<bool()> when)
        : QObject(box), button_(button), when_(std::move(when))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is masked off so that keypad Enter counts; Enter with any other
        // modifier, e.g. Shift+Enter, stays the box's own.
        const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                        && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (!enter || (when_ && !when_()))
            return QObject::eventFilter(watched, event);
        // A disabled button ignores the click, as it ignores the mouse.
        button_->click();
        // The press is consumed, so the box never sees this Enter itself.
        return true;
    }

private:
    QAbstractButton* button_;
    std::function<bool()> when_;
};
}

void PressOnEnter(QWidget* box, QAbstractButton* button, std::function<bool()> when)
{
    box->installEventFilter(new EnterPresses(box, button, std::move(when)));
}
