/*
 * Builds the login page and runs the program's start-up. The constructor lays out five login
 * boxes, their labels and three buttons, and chains their tab order. It also saves every edit of a
 * box to the settings as it happens. Form_Load fills the boxes from those settings. When all five
 * have values and the connection check passes, it goes straight on as "Next >" does. "Next >"
 * lists the tables into the table page's list, then shows that page and hides this one.
 * StartWizard shows this page only when start-up ended up on neither the table page nor a program
 * end.
 */
#include "pages/form1.h"

#include "db/data_access.h"
#include "db/table_list.h"
#include "pages/form2.h"
#include "pages/splash.h"
#include "base/failure_description.h"
#include "base/settings_store.h"
#include "shell/enter_key.h"
#include "shell/error_report.h"
#include "shell/fonts.h"
#include "shell/twips.h"
#include "shell/window_helpers.h"
#include "shell/wizard.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {
// Each click handler gives its own location string to the wizard's trap, which names it in error
// reports.
const QString nextLocation = QStringLiteral("in Tessaline11/7/2013.Form1.PushButton3_Click ");
const QString testLocation = QStringLiteral("in Tessaline11/7/2013.Form1.PushButton5_Click ");
const QString helpLocation = QStringLiteral("in Tessaline11/7/2013.Form1.PushButton2_Click ");
}

void LoginBox::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // Selecting after the base handler runs keeps its focus handling from replacing the full
    // selection.
    selectAll();
}

Form1::Form1(Wizard& wizard) : Page(wizard, 8040, 3645)
{
    const QFont text = arialBold(9);
    const QFont button = arialBold(11.25);

    Frame1 = placeNew<QGroupBox>(this, {120, 120, 7800, 2865}, QStringLiteral("MySQL Login"));
    Frame1->setFont(text);

    const auto label = [&](const char* caption, int left, int top, int width) {
        auto* l = placeNew<QLabel>(Frame1, {left, top, width, 255}, QString::fromLatin1(caption));
        l->setFont(text);
        return l;
    };
    // A screen reader names each box after its label, not after the frame.
    const auto box = [&](QLabel* label, int left, int top, int width) {
        auto* b = placeNew<LoginBox>(Frame1, {left, top, width, 345});
        b->setFont(text);
        label->setBuddy(b);
        // chopped(1) drops the label's colon, so "Server:" gives the name "Server".
        b->setAccessibleName(label->text().chopped(1));
        return b;
    };
    Label2 = label("Server:", 240, 405, 1095);
    Text1 = box(Label2, 1320, 360, 4575);
    Label9 = label("Port:", 6000, 405, 495);
    Text5 = box(Label9, 6480, 360, 1095);
    Label1 = label("Username:", 240, 885, 1095);
    Text2 = box(Label1, 1320, 840, 6255);
    Label4 = label("Password:", 240, 1365, 1095);
    Text3 = box(Label4, 1320, 1320, 6255);
    Text3->setEchoMode(QLineEdit::Password);
    Label3 = label("Database:", 240, 1845, 975);
    Text4 = box(Label3, 1320, 1800, 6255);

    PushButton5 = placeNew<QPushButton>(Frame1, {240, 2280, 3600, 405},
                                        QStringLiteral("Test Connection"));
    PushButton2 = placeNew<QPushButton>(Frame1, {3960, 2280, 3600, 405}, QStringLiteral("Help"));
    PushButton3 = placeNew<QPushButton>(this, {120, 3120, 7800, 405}, QStringLiteral("Next >"));
    for (QPushButton* b : {PushButton5, PushButton2, PushButton3})
        b->setFont(button);

    // Tab order 0 to 7.
    QWidget* order[] = {Text1, Text5, Text2, Text3, Text4, PushButton5, PushButton2, PushButton3};
    // Starting at 1 links each widget to the one before it, seven links for eight widgets.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Enter in a login box is "Next >".
    for (LoginBox* b : {Text1, Text5, Text2, Text3, Text4})
        PressOnEnter(b, PushButton3);

    // Every change of a login box is remembered at once.
    const auto remember = [this](LoginBox* b, const char* key) {
        // The key is a literal with static storage, so capturing the pointer outlives the
        // constructor.
        connect(b, &QLineEdit::textChanged, this, [this, key](const QString& value) {
            this->wizard().settings().write(Settings::application, Settings::section,
                                            QString::fromLatin1(key), value);
        });
    };
    remember(Text1, "MyServer");
    remember(Text2, "MyUser");
    remember(Text3, "MyPassword");
    remember(Text4, "MyDatabase");
    remember(Text5, "MyPort");

    pointerRule({PushButton2, PushButton3, PushButton5}, {this, Frame1, Text1, Text2, Text3, Text4});
    onClickAnyTime(PushButton2, &Form1::PushButton2_Click);
    onClick(PushButton3, &Form1::PushButton3_Click);
    onClick(PushButton5, &Form1::PushButton5_Click);
}

Form1::~Form1() = default;

// The skin, window dressing, web page and splash come first. The boxes are filled only after them,
// and the connection attempt runs last.
void Form1::Form_Load()
{
    Wizard& w = wizard();
    // Colours only with a skin, unlike the other pages.
    LoadSkin(*this, SkinFramework1, w.programFolder());
    dressWindow();
    OpenWebPageAtRandom(w.desktop());
    w.page<Splash>().SplashShow();

    const auto stored = [&w](const char* key, const QString& fallback = {}) {
        return w.settings().read(Settings::application, Settings::section,
                                 QString::fromLatin1(key), fallback);
    };
    // setText fires textChanged, so each loaded value, fallbacks included, is written back through
    // the remember connections.
    Text1->setText(stored("MyServer", QStringLiteral("localhost")));
    Text2->setText(stored("MyUser"));
    Text3->setText(stored("MyPassword"));
    Text4->setText(stored("MyDatabase"));
    Text5->setText(stored("MyPort", QStringLiteral("3306")));

    const ConnectionSettings login = loginValues();
    // Any empty box skips the automatic connection and leaves the page waiting for the user.
    const bool complete = !login.server.isEmpty() && !login.user.isEmpty()
                       && !login.password.isEmpty() && !login.database.isEmpty()
                       && !login.port.isEmpty();
    // A passing check moves on exactly as if "Next >" were pressed. That click shows the table
    // page, so StartWizard then leaves this page hidden.
    if (complete && CheckConnection([this] { return connectionString(); },
                                      [this] { wizard().yieldThrottled(); }))
        PushButton3_Click();
}

ConnectionSettings Form1::loginValues() const
{
    // The values are listed in the order Form_Load reads back as server, user, password, database
    // and port, not in the boxes' numbering.
    return {Text1->text(), Text2->text(), Text3->text(), Text4->text(), Text5->text()};
}

void Form1::PushButton2_Click()
{
    StepTrap trap = wizard().trap(this, helpLocation);
    trap.step(114, [&] { wizard().message(this, helpText); });
}

void Form1::PushButton3_Click()
{
    Wizard& w = wizard();
    Wizard::LongRun longRun(w);
    StepTrap trap = w.trap(this, nextLocation);
    DataAccess db(trap, [&w] { w.yieldThrottled(); });
    ReadHooks hooks;
    hooks.yield = [&w] { w.yieldThrottled(); };
    // With no list, the table page keeps whatever it held and this page stays shown.
    const std::optional<QStringList> names =
        ListTables(trap, db, [this] { return connectionString(); }, hooks);
    if (!names)
        return;
    // A new pass never shows tables of an earlier one beside its own.
    QListWidget* list = w.page<Form2>().List1;
    // Clearing first keeps tables of an earlier pass out of the new list.
    list->clear();
    list->addItems(*names);
    trap.step(126, [&] {
        if (list->count() > 0)
            list->setCurrentRow(0);
    });
    // The table page is shown before this one is hidden.
    trap.step(128, [&] { w.page<Form2>().show(); });
    trap.step(130, [&] { hide(); });
}

void Form1::PushButton5_Click()
{
    Wizard& w = wizard();
    Wizard::LongRun longRun(w);
    StepTrap trap = w.trap(this, testLocation);
    std::unique_ptr<Connection> connection;
    // A failure to create the connection goes through the trap, unlike the open below, which gets
    // the fixed message instead.
    trap.step(100, [&] { connection = NewConnection([&w] { w.yieldThrottled(); }); });

    // From here on a failure is the connection's, answered by its own message.
    bool failed = false;
    try {
        setMousePointer(Pointer::Busy);
        // An unthrottled yield here lets the busy pointer actually be drawn before the blocking
        // open starts.
        w.yieldNow();  // so that the pointer is drawn
        need(connection).Open(connectionString());
        w.message(this, QStringLiteral("Connection successful."));
        // On success the pointer stays busy until the message box is dismissed.
        setMousePointer(Pointer::Default);
    } catch (const std::exception&) {
        failed = true;
    }
    if (failed) {
        w.message(this, QStringLiteral("Could not connect. Please check with your administrator. "
                                       "Make sure you are allowed to connect to your database "
                                       "remotely and not just through web-based control panels."));
        setMousePointer(Pointer::Default);
    }
}

void StartWizard(Wizard& wizard)
{
    try {
        Form1& login = wizard.page<Form1>();
        // The loaded<Form2>() check avoids creating the table page just to ask whether it is
        // visible.
        if (!wizard.ended() && !(wizard.loaded<Form2>() && wizard.page<Form2>().isVisible()))
            login.show();
    } catch (const ProgramEnded&) {
        // Closed during start-up.
    } catch (const std::exception& e) {
        // Start-up has no trap of its own; its failure is reported the standard way.
        ErrorReport(wizard.desktop(), nullptr, FailureDescription(e),
                    QStringLiteral("in Tessaline11/7/2013.Form1.Form_Load "), 0);
        // Even after a start-up failure, the login page is still shown unless the program has
        // ended.
        if (!wizard.ended())
            wizard.page<Form1>().show();
    }
}
