#pragma once

#include "convert/convert_to_xml.h"
#include "convert/measured_lines.h"
#include "preview/preview_document.h"
#include "shell/page.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class PreviewBox;

// Text the page holds out of the user's sight.
template <class Text>
class HiddenText {
public:
    const Text& text() const { return text_; }
    void setText(const Text& text) { text_ = text; }

private:
    Text text_;
};

// Options and preview page.
class Form3 : public Page {
    Q_OBJECT
public:
    explicit Form3(Wizard& wizard);
    ~Form3() override;

    // The options as the conversion reads them, live from the controls.
    XmlOptionReaders xmlOptions() const;
    // The preview as the conversion's output.
    XmlSink& previewSink();
    // The preview's whole text, exactly as shown (CR LF line breaks). What
    // the conversion wrote and the preview does not show yet is shown first.
    QString previewText();
    // The text to save: the same, held once in UTF-8 and read in pieces
    // without a copy; shown first likewise, and valid until the preview changes.
    const PreviewDocument& documentToSave();

    // Every change of the preview's text: "Next >" only while it holds text.
    void RichTextBox1_Change(bool holdsText);

    // Converts Text1 into the preview, on behalf of the caller's page and progress bar.
    void convert(Page& caller, QProgressBar* progressBar, StepTrap& trap,
                 const ConversionSteps& steps);

    void PushButton17_Click();  // "Apply Changes"
    void PushButton7_Click();   // "Next >"
    void PushButton8_Click();   // "< Back"

    HiddenText<QByteArray> Text1;  // the delimited text every conversion starts from, UTF-8
    MeasuredLines measuredLines;   // Text1's lines, as the reading measured them
    HiddenText<QString> Text3;     // separating character, ","
    QCheckBox* Check1 = nullptr;  // "There is a Header Row", not shown
    QProgressBar* ProgressBar1 = nullptr;  // not shown
    PreviewBox* RichTextBox1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QCheckBox* Check2 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* Text4 = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* Text5 = nullptr;
    QPushButton* PushButton17 = nullptr;
    QPushButton* PushButton8 = nullptr;
    QPushButton* PushButton7 = nullptr;
};
