/*
 * Drives the preview's find bar. Typing, the match-case box, the arrow buttons and Enter, F3 and
 * Esc lead to search() or close(). search() replaces any running DocumentSearch and starts it,
 * then searchOn() runs it for one slice; while it is unfinished, a zero-delay timer brings control
 * back through timerEvent() to searchOn(). A finished search selects its match in the box, and for
 * searches started by find() the match also becomes origin_, where typing searches from.
 */
#include "preview/widget/preview_box_find_bar.h"

#include "preview/widget/preview_box.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTimerEvent>
#include <QToolButton>

namespace {
// A slice of searching leaves the window well inside what feels immediate.
constexpr int sliceMs = 20;
}

PreviewFindBar::PreviewFindBar(PreviewBox& box)
    : QWidget(&box), box_(box), field_(new QLineEdit(this)), previous_(new QToolButton(this)),
      next_(new QToolButton(this)), matchCase_(new QCheckBox(tr("Match case"), this)), status_(new QLabel(this)),
      close_(new QToolButton(this))
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    field_->setPlaceholderText(tr("Find"));
    field_->setClearButtonEnabled(true);
    previous_->setArrowType(Qt::UpArrow);
    previous_->setToolTip(tr("Previous (Shift+F3)"));
    next_->setArrowType(Qt::DownArrow);
    next_->setToolTip(tr("Next (F3)"));
    close_->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    close_->setToolTip(tr("Close (Esc)"));
    close_->setAutoRaise(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(2);
    layout->addWidget(field_, 1);
    layout->addWidget(previous_);
    layout->addWidget(next_);
    layout->addWidget(matchCase_);
    layout->addWidget(status_);
    layout->addWidget(close_);
    connect(previous_, &QToolButton::clicked, this, [this] { find(true); });
    connect(next_, &QToolButton::clicked, this, [this] { find(false); });
    connect(close_, &QToolButton::clicked, this, &PreviewFindBar::close);
    // A changed question is answered at once.
    connect(field_, &QLineEdit::textEdited, this, &PreviewFindBar::searchAsTyped);
    connect(matchCase_, &QCheckBox::toggled, this, &PreviewFindBar::searchAsTyped);
    // The bar stays hidden until open() shows it.
    hide();
}

PreviewFindBar::~PreviewFindBar() = default;

void PreviewFindBar::open(const QString& text)
{
    if (!text.isEmpty()) {
        field_->setText(text);
        status_->clear();
    }
    // Typing searches from here, so widening the text keeps finding the same place.
    origin_ = box_.selectionStart();
    show();
    emit shownOrHidden();
    field_->setFocus(Qt::ShortcutFocusReason);
    field_->selectAll();
}

void PreviewFindBar::close()
{
    ticks_.stop();
    search_.reset();
    status_->clear();
    hide();
    emit shownOrHidden();
    box_.setFocus(Qt::OtherFocusReason);
}

QString PreviewFindBar::text() const
{
    return field_->text();
}

QString PreviewFindBar::status() const
{
    return status_->text();
}

void PreviewFindBar::find(bool backwards)
{
    // With nothing to find, the bar is opened and focused instead of searching.
    if (field_->text().isEmpty()) {
        ticks_.stop();
        open({});
        return;
    }
    // Forward searches start at the selection's end, so the match already selected is not found
    // again.
    search(backwards ? box_.selectionStart() : box_.selectionEnd(), backwards, true);
}

void PreviewFindBar::searchAsTyped()
{
    // Toggling match case while the bar is hidden starts no search.
    if (!isVisible())
        return;
    if (field_->text().isEmpty()) {
        ticks_.stop();
        search_.reset();
        status_->clear();
        return;
    }
    search(box_.document().validPosition(origin_), false, false);
}

void PreviewFindBar::search(qint64 from, bool backwards, bool moveOrigin)
{
    ticks_.stop();
    // Each new search replaces the running one, whose partial work is discarded.
    search_ = std::make_unique<DocumentSearch>(box_.document(), field_->text(), matchCase_->isChecked());
    search_->start(from, backwards);
    moveOrigin_ = moveOrigin;
    status_->setText(tr("Searching…"));
    searchOn();
}

void PreviewFindBar::searchOn()
{
    if (!search_->run(QDeadlineTimer(sliceMs))) {
        // Unfinished after this slice: a zero timer resumes it once pending events are handled, so
        // the window stays responsive.
        ticks_.start(0, this);
        return;
    }
    ticks_.stop();
    const std::optional<DocumentSearch::Match> match = search_->result();
    search_.reset();
    status_->setText(match ? QString() : tr("No match"));
    if (!match)
        return;
    // Only find() moves the origin; as-typed searches leave it where the bar opened.
    if (moveOrigin_)
        origin_ = match->offset;
    box_.select(match->offset, match->offset + match->length);
}

void PreviewFindBar::timerEvent(QTimerEvent* event)
{
    // The search_ check keeps a tick that arrives after close() or an emptied field from reaching
    // a search that is gone.
    if (event->timerId() == ticks_.timerId() && search_)
        searchOn();
    else
        QWidget::timerEvent(event);
}

void PreviewFindBar::keyPressEvent(QKeyEvent* event)
{
    // Shift turns Enter and F3 into a search backwards.
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F3:
        find(shift);
        break;
    case Qt::Key_Escape:
        close();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}
