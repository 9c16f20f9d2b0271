#pragma once

#include "base/step_trap.h"
#include "shell/desktop.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

class SettingsStore;

// The program: its pages, each created and loaded the first time anything
// touches it and never destroyed, plus what every page shares (the desktop,
// the settings store, the program folder, yielding and ending). The pages
// are of the layer above: the wizard knows them only as windows.
class Wizard {
public:
    Wizard(Desktop& desktop, SettingsStore& settings, QString programFolder);
    ~Wizard();

    Desktop& desktop() { return desktop_; }
    SettingsStore& settings() { return settings_; }
    // The program folder's path followed by a relative path ("HAND-M.CUR", "x/o.cjs").
    QString programFile(const QString& relative) const;
    const QString& programFolder() const { return programFolder_; }

    // The page of that class, made from this wizard (and loaded, when it
    // has a loading) the first time anything touches it.
    template <class PageClass>
    PageClass& page()
    {
        if (QWidget* made = find(typeid(PageClass)))
            return static_cast<PageClass&>(*made);
        auto made = std::make_unique<PageClass>(*this);
        PageClass& page = *made;
        pages_.emplace_back(typeid(PageClass), std::move(made));  // before loading, which may touch it
        if constexpr (requires { page.Form_Load(); })
            page.Form_Load();
        return page;
    }
    template <class PageClass>
    bool loaded() const { return find(typeid(PageClass)) != nullptr; }

    // A trap whose reports go through the error report, owned by that page.
    StepTrap trap(QWidget* owner, const QString& location);
    // A message box of the program's own: no icon, the title "Quillborne".
    MessageAnswer message(QWidget* owner, const QString& text,
                          MessageButtons buttons = MessageButtons::Ok);

    // Lets pending events run once. Throws ProgramEnded once the program has ended.
    void yieldNow();
    // Lets pending events run when the last yield is more than a few
    // milliseconds ago; once the program has ended, throws ProgramEnded at once.
    void yieldThrottled()
    {
        if (ended_ || sinceYield_.elapsed() >= yieldIntervalMs)
            yieldNow();
    }
    // The same for loops that call it once per value: reading the clock
    // costs more than a short value, so only every 32nd call reads it.
    void yieldPerValue()
    {
        if (++valueCalls_ % 32 == 0)
            yieldThrottled();
    }

    // Marks a long handler. While one runs, a click that would start another
    // handler waits for its end (see deferClick); only clicks that merely
    // answer with a message run at once.
    class LongRun {
    public:
        explicit LongRun(Wizard& wizard) : wizard_(wizard) { ++wizard_.longRuns_; }
        ~LongRun() { wizard_.longRunEnded(); }
        LongRun(const LongRun&) = delete;
        LongRun& operator=(const LongRun&) = delete;

    private:
        Wizard& wizard_;
    };
    bool longRunActive() const { return longRuns_ > 0; }
    // Remembers a click made during a long run; once the run has ended it is
    // made again, if its button can still be clicked then. The button whose
    // handler is the long run, and a second click on one already waiting,
    // are not remembered.
    void deferClick(QAbstractButton* button);
    // The button whose click is being handled outside any long run.
    void setRunningClick(QAbstractButton* button) { runningClick_ = button; }

    // Ends the program at once: every page is hidden and the event loop left.
    void endProgram();
    bool ended() const { return ended_; }

    static constexpr qint64 yieldIntervalMs = 10;

private:
    Desktop& desktop_;
    SettingsStore& settings_;
    QString programFolder_;
    std::vector<std::pair<std::type_index, std::unique_ptr<QWidget>>> pages_;  // in the order made
    QElapsedTimer sinceYield_;
    unsigned valueCalls_ = 0;
    int longRuns_ = 0;
    bool ended_ = false;
    QPointer<QAbstractButton> runningClick_;
    QList<QPointer<QAbstractButton>> deferredClicks_;
    QObject context_;  // what the deferred clicks are run from; goes with the wizard

    QWidget* find(std::type_index type) const;
    void longRunEnded();
};

inline const QString applicationTitle = QStringLiteral("Quillborne");
inline const QString pageCaption = QStringLiteral("Orvessa");
