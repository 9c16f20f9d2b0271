#pragma once

#include "shell/page.h"

class QGroupBox;
class QListWidget;
class QProgressBar;
class QPushButton;

// Table page.
class Form2 : public Page {
    Q_OBJECT
public:
    explicit Form2(Wizard& wizard);
    ~Form2() override;

    void PushButton2_Click();  // "< Back"
    void PushButton3_Click();  // "Next >": reads the table and converts it

    QGroupBox* Frame1 = nullptr;
    QListWidget* List1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* PushButton2 = nullptr;
    QPushButton* PushButton3 = nullptr;
};
