/*
 * Builds the save page: a path field, a "..." button that fills it from a save dialog, "< Back" to
 * Form3, and "Finish". "Finish" streams Form3's preview document to the chosen path in chunks and
 * asks any yes/no question through the wizard's message box. After a successful write it relabels
 * itself "Exit", and a later click then ends the program. Form_Load empties the path, while
 * CommonDialog1 keeps its last file name between uses.
 */
#include "pages/form4.h"

#include "output/save_text_to_file.h"
#include "pages/form3.h"
#include "shell/enter_key.h"
#include "shell/fonts.h"
#include "shell/twips.h"
#include "shell/wizard.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString browseLocation = QStringLiteral("in Tessaline11/7/2013.Form4.PushButton5_Click ");
const QString finishLocation = QStringLiteral("in Tessaline11/7/2013.Form4.PushButton6_Click ");
const QString backLocation = QStringLiteral("in Tessaline11/7/2013.Form4.PushButton8_Click ");
const QString exitCaption = QStringLiteral("Exit");
}

Form4::Form4(Wizard& wizard) : Page(wizard, 5880, 1470)
{
    Label1 = placeNew<QLabel>(this, {240, 120, 4575, 255},
                              QStringLiteral(" Where would you like to save XML file?"));
    Label1->setFont(arialBold(9));
    Text1 = placeNew<QLineEdit>(this, {120, 480, 5055, 360});
    Text1->setFont(arialBold(9));
    Label1->setBuddy(Text1);
    Text1->setAccessibleName(QStringLiteral("Output path"));
    Text1->setAccessibleDescription(Label1->text().trimmed());
    PushButton5 = placeNew<QPushButton>(this, {5280, 480, 480, 345}, QStringLiteral("..."));
    PushButton8 = placeNew<QPushButton>(this, {120, 960, 2775, 405}, QStringLiteral("< Back"));
    PushButton6 = placeNew<QPushButton>(this, {3000, 960, 2760, 405}, QStringLiteral("Finish"));
    for (QPushButton* b : {PushButton5, PushButton8, PushButton6})
        b->setFont(arialBold(11.25));
    PushButton5->setAccessibleName(QStringLiteral("Choose output file"));
    PushButton5->setAccessibleDescription(QStringLiteral("Opens a save dialog for the output path"));
    // Enter in the path saves; once the button reads "Exit" it no longer
    // answers Enter there, so that typing another path cannot end the program.
    PressOnEnter(Text1, PushButton6, [this] { return PushButton6->text() != exitCaption; });

    // Tab order: the path, "< Back", "Finish", "...".
    setTabOrder(Text1, PushButton8);
    setTabOrder(PushButton8, PushButton6);
    setTabOrder(PushButton6, PushButton5);

    pointerRule({PushButton5, PushButton6, PushButton8}, {this});
    onClick(PushButton5, &Form4::PushButton5_Click);
    onClick(PushButton6, &Form4::PushButton6_Click);
    onClick(PushButton8, &Form4::PushButton8_Click);
}

Form4::~Form4() = default;

void Form4::Form_Load()
{
    commonSetUp();
    // The path is emptied after commonSetUp, so a path typed on an earlier visit is not offered
    // again.
    Text1->clear();
}

void Form4::PushButton5_Click()
{
    StepTrap trap = wizard().trap(this, browseLocation);
    // The dialog never asks about replacing a file: "Finish" does.
    trap.step(104, [&] { CommonDialog1.title = QStringLiteral("XML Output File"); });
    trap.step(106, [&] {
        CommonDialog1.filters = {QStringLiteral("XML Files (*.xml)"),
                                 QStringLiteral("All Files (*.*)")};
    });
    // The dialog leaves its chosen name in CommonDialog1, which step 110 then copies into the
    // field.
    trap.step(108, [&] { wizard().desktop().saveFileDialog(this, CommonDialog1); });
    // After a cancel this puts back the name the dialog remembers.
    trap.step(110, [&] { Text1->setText(CommonDialog1.fileName); });
}

void Form4::PushButton6_Click()
{
    Wizard& w = wizard();
    Wizard::LongRun longRun(w);
    StepTrap trap = w.trap(this, finishLocation);
    // The caption is the page's only record that a file was written; once it reads "Exit", this
    // click ends the program instead of saving.
    if (trap.test(100, [&] { return PushButton6->text() == exitCaption; })) {
        trap.step(102, [&] { w.endProgram(); });
        return;
    }
    QString path;
    trap.step(110, [&] { path = Text1->text(); });
    // An empty path ends the click quietly, before the pointer turns busy and with no message.
    if (trap.leaveIf(112, [&] { return path.isEmpty(); }))
        return;
    trap.step(114, [&] { setMousePointer(Pointer::Busy); });
    bool written = false;
    trap.step(116, [&] {
        written = SaveTextToFile(
            [&w](const std::function<void(QByteArrayView)>& write) {
                // Chunks go to the writer straight from Form3's document; documentToSave flushes
                // the preview first, so output still pending is included.
                w.page<Form3>().documentToSave().forEachChunk(write);
            },
            path,
            [this, &w](const QString& question) {
                // Questions from the save, such as whether to replace an existing file, are put as
                // Yes/No; only Yes returns true.
                return w.message(this, question, MessageButtons::YesNo) == MessageAnswer::Yes;
            },
            [&w] { w.yieldThrottled(); });
    });
    // Only a file really written ends the wizard's work; after "No" or a
    // failure the user may choose another path.
    if (written)
        trap.step(118, [&] { PushButton6->setText(exitCaption); });
    // The pointer is reset whether or not the file was written, unlike the caption above.
    trap.step(120, [&] { setMousePointer(Pointer::Default); });
}

void Form4::PushButton8_Click()
{
    moveTo(backLocation, [this]() -> QWidget& { return wizard().page<Form3>(); });
}
