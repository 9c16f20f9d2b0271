#include "shell/wizard.h"

#include "pages/form1.h"
#include "pages/form2.h"
#include "pages/form3.h"
#include "pages/form4.h"
#include "pages/splash.h"
#include "shell/error_report.h"

#include <QTimer>

Wizard::Wizard(Desktop& desktop, SettingsStore& settings, QString programFolder)
    : desktop_(desktop), settings_(settings), programFolder_(std::move(programFolder))
{
    sinceYield_.start();
}

Wizard::~Wizard() = default;

QString Wizard::programFile(const QString& relative) const
{
    return programFolder_ + QLatin1Char('/') + relative;
}

// Each page is created the first time anything touches it; its loading runs
// then, and only then.
template <class PageClass>
static PageClass& touch(std::unique_ptr<PageClass>& page, Wizard& wizard)
{
    if (!page) {
        page = std::make_unique<PageClass>(wizard);
        page->Form_Load();
    }
    return *page;
}

Form1& Wizard::form1() { return touch(form1_, *this); }
Form2& Wizard::form2() { return touch(form2_, *this); }
Form3& Wizard::form3() { return touch(form3_, *this); }
Form4& Wizard::form4() { return touch(form4_, *this); }

Splash& Wizard::splash()
{
    if (!splash_)
        splash_ = std::make_unique<Splash>(desktop_, settings_, programFolder_);
    return *splash_;
}

void Wizard::start()
{
    try {
        Form1& login = form1();
        if (!ended_ && !(form2_ && form2_->isVisible()))
            login.show();
    } catch (const ProgramEnded&) {
        // Closed during start-up.
    } catch (const std::exception& e) {
        // Start-up has no trap of its own; its failure is reported the standard way.
        ErrorReport(desktop_, nullptr, QString::fromUtf8(e.what()),
                    QStringLiteral("in Tessaline11/7/2013.Form1.Form_Load "), 0);
        if (!ended_)
            form1().show();
    }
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
    for (QWidget* page : std::initializer_list<QWidget*>{form1_.get(), form2_.get(), form3_.get(),
                                                        form4_.get(), splash_.get()}) {
        if (page)
            page->hide();
    }
    desktop_.endProgram();
}
