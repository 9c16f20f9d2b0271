#pragma once

#include "shell/desktop.h"
#include "shell/page.h"

class QLabel;
class QLineEdit;
class QPushButton;

// Save page.
class Form4 : public Page {
    Q_OBJECT
public:
    explicit Form4(Wizard& wizard);
    ~Form4() override;
    void Form_Load() override;

    void PushButton5_Click();  // "..."
    void PushButton6_Click();  // "Finish" / "Exit"
    void PushButton8_Click();  // "< Back"

    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* PushButton5 = nullptr;
    QPushButton* PushButton8 = nullptr;
    QPushButton* PushButton6 = nullptr;
    SaveDialog CommonDialog1;   // remembers its file name and filter entry
};
