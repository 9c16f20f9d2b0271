#pragma once

#include <QCursor>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <optional>

class QAbstractButton;
class Wizard;

// Mouse pointer codes of a page.
namespace Pointer {
constexpr int Default = 0;
constexpr int Busy = 11;
constexpr int Custom = 99;
}

// A wizard page: one top-level window of a fixed inner size in twips, with
// one pointer setting over the whole page and the pointer rule for its
// controls. Closing the window ends the program.
class Page : public QWidget {
    Q_OBJECT
public:
    Page(Wizard& wizard, int widthTwips, int heightTwips);

    Wizard& wizard() { return wizard_; }
    // The page's loading, run once when it is first touched: the common
    // set-up, unless the page has more to do.
    virtual void Form_Load() { commonSetUp(); }

    int MousePointer() const { return pointer_; }
    void setMousePointer(int code);
    // The hand picture, loaded when the program folder has one.
    void setMouseIcon(const QCursor& cursor);
    bool hasMouseIcon() const { return mouseIcon_.has_value(); }
    Qt::CursorShape shownPointerShape() const;

protected:
    // The common set-up of a page's loading: face colour, then dressWindow().
    void commonSetUp();
    // What every page's loading does, the login page's too: icon, centring,
    // caption and the hand picture from the program folder, when it is there.
    void dressWindow();
    // "Next >" or "< Back": under the handler's trap, shows the target page
    // (step 100), then hides this one (step 102).
    void moveTo(const QString& location, const std::function<QWidget&()>& target);
    // Moving over `custom` controls shows the custom pointer, over `plain`
    // ones the default pointer; never while the page is busy.
    void pointerRule(std::initializer_list<QWidget*> custom, std::initializer_list<QWidget*> plain);
    // Runs `handler` on a click (the mouse, Space or Enter on the focused
    // button); during a long handler, once that has ended.
    template <class PageClass>
    void onClick(QAbstractButton* button, void (PageClass::*handler)())
    {
        connectClick(button, [this, handler] { (static_cast<PageClass*>(this)->*handler)(); }, false);
    }
    // The same for a handler that only shows a message: it runs at once, also
    // in the middle of a long handler.
    template <class PageClass>
    void onClickAnyTime(QAbstractButton* button, void (PageClass::*handler)())
    {
        connectClick(button, [this, handler] { (static_cast<PageClass*>(this)->*handler)(); }, true);
    }

    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectClick(QAbstractButton* button, std::function<void()> handler, bool anyTime);
    void applyPointer();

    Wizard& wizard_;
    int pointer_ = Pointer::Default;
    std::optional<QCursor> mouseIcon_;
    QList<QWidget*> customControls_;
    QList<QWidget*> plainControls_;
};
