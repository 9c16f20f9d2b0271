/*
 * Keeps the pages in the order made and finds them by type, and holds what they share: yielding,
 * clicks deferred during long runs, and the end of the program. yieldNow runs pending events and,
 * once endProgram has run, throws ProgramEnded; longRunEnded replays the deferred clicks after the
 * last LongRun closes; endProgram acts only on its first call.
 */
#include "shell/wizard.h"

#include "shell/error_report.h"

#include <QTimer>

Wizard::Wizard(Desktop& desktop, SettingsStore& settings, QString programFolder)
    : desktop_(desktop), settings_(settings), programFolder_(std::move(programFolder))
{
    // Started with the wizard, so yieldThrottled measures its first interval from the wizard's
    // creation.
    sinceYield_.start();
}

Wizard::~Wizard()
{
    // The last page made goes first.
    while (!pages_.empty())
        pages_.pop_back();
}

QString Wizard::programFile(const QString& relative) const
{
    return programFolder_ + QLatin1Char('/') + relative;
}

QWidget* Wizard::find(std::type_index type) const
{
    for (const auto& [made, page] : pages_) {
        if (made == type)
            return page.get();
    }
    return nullptr;
}

StepTrap Wizard::trap(QWidget* owner, const QString& location)
{
    return StepTrap(location, [this, owner](const QString& description, const QString& where,
                                            int step) {
        ErrorReport(desktop_, owner, description, where, step);
    });
}

MessageAnswer Wizard::message(QWidget* owner, const QString& text, MessageButtons buttons)
{
    return desktop_.messageBox(owner, text, applicationTitle, MessageIcon::None, buttons);
}

void Wizard::yieldNow()
{
    desktop_.processEvents();
    sinceYield_.restart();
    // Checked after the events ran, so an end requested by one of them unwinds the caller at once.
    if (ended_)
        throw ProgramEnded{};
}

void Wizard::deferClick(QAbstractButton* button)
{
    if (button == runningClick_ || deferredClicks_.contains(button))
        return;
    deferredClicks_.append(button);
}

void Wizard::longRunEnded()
{
    // Nested runs each count; the clicks wait until the outermost run ends.
    if (--longRuns_ > 0 || deferredClicks_.isEmpty())
        return;
    // From the event loop, once the handler that ran long has returned.
    QTimer::singleShot(0, &context_, [this] {
        const QList<QPointer<QAbstractButton>> clicks = std::exchange(deferredClicks_, {});
        for (const QPointer<QAbstractButton>& button : clicks) {
            if (button && button->isVisible() && button->isEnabled() && !ended_)
                button->click();
        }
    });
}

void Wizard::endProgram()
{
    if (ended_)
        return;
    ended_ = true;
    for (const auto& made : pages_)
        made.second->hide();
    desktop_.endProgram();
}
