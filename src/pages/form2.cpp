/*
 * Builds the table page, where the user picks one table from a single-selection list and then goes
 * back to Form1 or on to Form3. "Next >" reads the chosen table through a DataAccess object into
 * UTF-8 text, using Form1's connection string. It stores that text and its measured lines in Form3
 * and lets Form3 convert it, while this page's progress bar and pointer show the work. It then
 * shows Form3 and hides this page. Each fallible step runs inside a StepTrap tagged with a step
 * number and the click's location string.
 */
#include "pages/form2.h"

#include "db/table_extraction.h"
#include "pages/form1.h"
#include "pages/form3.h"
#include "shell/enter_key.h"
#include "shell/fonts.h"
#include "shell/paced_progress.h"
#include "shell/twips.h"
#include "shell/wizard.h"

#include <QGroupBox>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

namespace {
const QString backLocation = QStringLiteral("in Tessaline11/7/2013.Form2.PushButton2_Click ");
const QString nextLocation = QStringLiteral("in Tessaline11/7/2013.Form2.PushButton3_Click ");
}

Form2::Form2(Wizard& wizard) : Page(wizard, 5880, 3090)
{
    Frame1 = placeNew<QGroupBox>(this, {120, 120, 5640, 1870},
                                 QStringLiteral("Which table would you like to convert to XML?"));
    Frame1->setFont(arialBold(9));
    List1 = placeNew<QListWidget>(Frame1, {240, 300, 5160, 1410});
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    List1->setSortingEnabled(false);
    List1->setAccessibleName(QStringLiteral("Tables"));
    List1->setAccessibleDescription(Frame1->title());
    ProgressBar1 = placeNew<QProgressBar>(this, {120, 2100, 5640, 405});
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setAccessibleName(QStringLiteral("Progress"));
    ProgressBar1->setAccessibleDescription(QStringLiteral("Reading and converting the table"));
    PushButton2 = placeNew<QPushButton>(this, {120, 2640, 2775, 405}, QStringLiteral("< Back"));
    PushButton3 = placeNew<QPushButton>(this, {3000, 2640, 2775, 405}, QStringLiteral("Next >"));
    for (QPushButton* b : {PushButton2, PushButton3})
        b->setFont(arialBold(11.25));

    pointerRule({PushButton2, PushButton3}, {this, Frame1, List1, List1->viewport()});
    // Enter on the list, and a double click on a table, are "Next >".
    PressOnEnter(List1, PushButton3);
    connect(List1, &QListWidget::itemDoubleClicked, PushButton3, &QPushButton::click);
    onClick(PushButton2, &Form2::PushButton2_Click);
    onClick(PushButton3, &Form2::PushButton3_Click);
}

Form2::~Form2() = default;

void Form2::PushButton2_Click()
{
    moveTo(backLocation, [this]() -> QWidget& { return wizard().page<Form1>(); });
}

void Form2::PushButton3_Click()
{
    Wizard& w = wizard();
    // Held for the whole handler, so the wizard's long-run state lasts until any of the returns
    // below.
    Wizard::LongRun longRun(w);
    StepTrap trap = w.trap(this, nextLocation);
    // The DataAccess reports through the same trap and lets the wizard process events, throttled,
    // while it waits.
    DataAccess db(trap, [&w] { w.yieldThrottled(); });

    // With no row selected currentRow() is -1; returning here also keeps currentItem() below from
    // being null.
    if (trap.test(106, [&] { return List1->currentRow() == -1; })) {
        trap.step(288, [&] { w.message(this, QStringLiteral("Please select a table")); });
        return;
    }
    trap.step(108, [&] { setMousePointer(Pointer::Busy); });

    ReadHooks hooks;
    hooks.yield = [&w] { w.yieldPerValue(); };
    // The PacedProgress is moved into the lambda, so its pacing state lasts across every progress
    // call of the read.
    hooks.progress = [paced = PacedProgress(ProgressBar1)](double percent) mutable { paced.set(percent); };
    QByteArray tableText;  // UTF-8
    MeasuredLines measured;
    // The connection string is asked of Form1 only when ReadTable calls for it, so a read that
    // never connects never touches Form1.
    if (!ReadTable(trap, db, [&w] { return w.page<Form1>().connectionString(); },
                   List1->currentItem()->text(), hooks, tableText, &measured)) {
        // Nothing could be read: one report is enough, and the page stays usable.
        ProgressBar1->setValue(0);
        setMousePointer(Pointer::Default);
        return;
    }

    // If step 160 does not get as far as the assignment, options stays null and the page is
    // fetched again below, so the conversion still runs.
    Form3* options = nullptr;
    trap.step(160, [&] {
        options = &w.page<Form3>();
        options->Text1.setText(tableText);
        options->measuredLines = measured;
    });
    if (!options)
        options = &w.page<Form3>();
    // Form2 is passed as the caller, so the busy pointer and this page's visible progress bar show
    // the conversion rather than Form3's hidden bar.
    options->convert(*this, ProgressBar1, trap, ConversionSteps::tablePageNext);
    trap.step(282, [&] { options->Text1.setText(tableText); });
    trap.step(284, [&] { options->show(); });
    trap.step(286, [&] { hide(); });
}
