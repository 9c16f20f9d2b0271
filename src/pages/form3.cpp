/*
 * Builds the options and preview page: the editable XML preview, the row-tag and XML-tag options
 * with "Apply Changes", and the Back and Next buttons. Form2 stores the table's delimited text in
 * Text1 and its measured lines in measuredLines, then calls convert. convert runs ConvertToXml
 * over that text with options read live from this page's controls and writes into the preview
 * through its sink. "Apply Changes" reruns the same conversion from the same Text1, so changing
 * tags needs no new read of the table. contentChanged keeps "Next >" enabled only while the
 * preview holds text, and Form4 saves documentToSave.
 */
#include "pages/form3.h"

#include "pages/form2.h"
#include "pages/form4.h"
#include "preview/widget/preview_box.h"
#include "shell/error_report.h"
#include "shell/enter_key.h"
#include "shell/fonts.h"
#include "shell/paced_progress.h"
#include "shell/twips.h"
#include "shell/wizard.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace {
const QString applyLocation = QStringLiteral("in Tessaline11/7/2013.Form3.PushButton17_Click ");
const QString nextLocation = QStringLiteral("in Tessaline11/7/2013.Form3.PushButton7_Click ");
const QString backLocation = QStringLiteral("in Tessaline11/7/2013.Form3.PushButton8_Click ");
}

Form3::Form3(Wizard& wizard) : Page(wizard, 5880, 5010)
{
    const QFont text = arialBold(9);
    const QFont button = arialBold(11.25);

    // Not shown: the header-row flag, the separating character and the bar.
    Text3.setText(QStringLiteral(","));
    Check1 = new QCheckBox(QStringLiteral("There is a Header Row"), this);
    Check1->setChecked(true);
    Check1->hide();
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->hide();
    ProgressBar1->setAccessibleName(QStringLiteral("Progress"));
    ProgressBar1->setAccessibleDescription(QStringLiteral("Converting the table again"));

    RichTextBox1 = placeNew<PreviewBox>(this, {120, 120, 5640, 2055});
    RichTextBox1->setAccessibleName(QStringLiteral("XML preview"));
    RichTextBox1->setAccessibleDescription(
        QStringLiteral("The XML that will be saved; it can be edited"));

    Frame2 = placeNew<QGroupBox>(this, {120, 2280, 5640, 2100}, QStringLiteral("Options"));
    Frame2->setFont(text);
    Check2 = placeNew<QCheckBox>(Frame2, {240, 300, 1575, 255}, QStringLiteral("Use Row Tags"));
    Check2->setChecked(true);
    Label3 = placeNew<QLabel>(Frame2, {240, 695, 975, 210}, QStringLiteral("Row Tag:"));
    Text4 = placeNew<QLineEdit>(Frame2, {1200, 650, 4215, 345}, QStringLiteral("row"));
    Label4 = placeNew<QLabel>(Frame2, {240, 1145, 1095, 255}, QStringLiteral("XML Tag:"));
    Text5 = placeNew<QLineEdit>(Frame2, {1200, 1100, 4200, 345}, QStringLiteral("XML"));
    for (QWidget* w : std::initializer_list<QWidget*>{Check2, Label3, Text4, Label4, Text5})
        w->setFont(text);
    PushButton17 = placeNew<QPushButton>(Frame2, {240, 1560, 5160, 405},
                                         QStringLiteral("Apply Changes"));
    // Named after their labels, not after the frame; Enter in them applies the tags.
    for (auto [label, box] : {std::pair{Label3, Text4}, std::pair{Label4, Text5}}) {
        label->setBuddy(box);
        // The accessible name drops the label's trailing colon: "Row Tag:" becomes "Row Tag".
        box->setAccessibleName(label->text().chopped(1));
        PressOnEnter(box, PushButton17);
    }

    PushButton8 = placeNew<QPushButton>(this, {120, 4480, 2775, 405}, QStringLiteral("< Back"));
    PushButton7 = placeNew<QPushButton>(this, {3000, 4480, 2760, 405}, QStringLiteral("Next >"));
    for (QPushButton* b : {PushButton17, PushButton8, PushButton7})
        b->setFont(button);

    // Tab order 10 to 19; frames and labels take no focus.
    QWidget* order[] = {RichTextBox1, PushButton8, PushButton7, Text5, Text4, Check2, PushButton17};
    // Each pass links one control to the next, so the seven controls listed give six links, in
    // that order.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // The preview starts empty, so "Next >" starts disabled.
    PushButton7->setEnabled(false);
    // The preview reports every change of its text here; this is what enables "Next >" once a
    // conversion has written something.
    connect(RichTextBox1, &PreviewBox::contentChanged, this, &Form3::RichTextBox1_Change);

    pointerRule({PushButton7, PushButton8, PushButton17},
                {this, Frame2, Label3, Check1, Check2, RichTextBox1, RichTextBox1->viewport(),
                 Text4, Text5});
    onClick(PushButton17, &Form3::PushButton17_Click);
    onClick(PushButton7, &Form3::PushButton7_Click);
    onClick(PushButton8, &Form3::PushButton8_Click);
}

Form3::~Form3() = default;

XmlOptionReaders Form3::xmlOptions() const
{
    XmlOptionReaders options;
    // Each reader captures this and reads its control only when called, so an edit made after
    // xmlOptions returns is still seen; the readers must not be called after the page is gone.
    options.separator = [this] { return Text3.text(); };
    options.xmlTag = [this] { return Text5->text(); };
    options.rowTag = [this] { return Text4->text(); };
    options.headerRow = [this] { return Check1->checkState() == Qt::Checked; };
    options.useRowTags = [this] { return Check2->checkState() == Qt::Checked; };
    return options;
}

XmlSink& Form3::previewSink()
{
    return RichTextBox1->sink();
}

QString Form3::previewText()
{
    return RichTextBox1->previewText();
}

const PreviewDocument& Form3::documentToSave()
{
    // Flushing first moves gathered but unshown output into the document, so the document returned
    // holds everything the conversion wrote.
    RichTextBox1->flush();
    return RichTextBox1->document();
}

void Form3::RichTextBox1_Change(bool holdsText)
{
    PushButton7->setEnabled(holdsText);
}

void Form3::PushButton17_Click()
{
    Wizard& w = wizard();
    Wizard::LongRun longRun(w);
    // The rows converted before a failure are on show while its report is.
    StepTrap trap(applyLocation, [this, &w](const QString& description, const QString& location,
                                            int step) {
        RichTextBox1->flush();
        ErrorReport(w.desktop(), this, description, location, step);
    });
    // This page is the caller here, so its hidden ProgressBar1 receives the progress and this
    // page's own pointer turns busy.
    convert(*this, ProgressBar1, trap, ConversionSteps::applyChanges);
}

void Form3::convert(Page& caller, QProgressBar* progressBar, StepTrap& trap,
                    const ConversionSteps& steps)
{
    ConversionHooks hooks;
    // The bar is whichever one the caller passed: Form2's visible bar on "Next >", this page's
    // hidden one on "Apply Changes".
    hooks.progress = [paced = PacedProgress(progressBar)](double percent) mutable { paced.set(percent); };
    // Gathered rows reach the preview while events are processed.
    Wizard& w = wizard();
    hooks.yield = [&w] { w.yieldPerValue(); };
    // The pointer change goes to the calling page, which is the page on screen when Form2 starts
    // the conversion.
    hooks.busyPointer = [&caller](bool busy) {
        caller.setMousePointer(busy ? Pointer::Busy : Pointer::Default);
    };
    // Text1 and measuredLines are passed as they stand, so both must be set before convert is
    // called; the output reaches the preview box through previewSink.
    ConvertToXml(Text1.text(), xmlOptions(), previewSink(), hooks, trap, steps, measuredLines);
}

void Form3::PushButton7_Click()
{
    moveTo(nextLocation, [this]() -> QWidget& { return wizard().page<Form4>(); });
}

void Form3::PushButton8_Click()
{
    moveTo(backLocation, [this]() -> QWidget& { return wizard().page<Form2>(); });
}
