#pragma once

#include <QLine>
#include <QWidget>

class Desktop;
class SettingsStore;
class Wizard;
class QCheckBox;
class QLabel;
class QPainter;

// Start screen: a picture from the program folder's "Splash/" for four seconds,
// with a check box that hides it at later starts.
class Splash : public QWidget {
    Q_OBJECT
public:
    Splash(Desktop& desktop, SettingsStore& settings, QString programFolder);
    explicit Splash(Wizard& wizard);  // the wizard's desktop, settings and program folder
    ~Splash() override;

    void SplashShow();
    void Check1_Click();

    QLabel* Image1 = nullptr;
    QCheckBox* Check1 = nullptr;
    QLine Line1, Line2, Line3, Line4;  // the frame, in twips

    // Draws Line1 to Line4; the picture box calls it after painting the
    // picture, which covers the whole window.
    void drawFrame(QPainter& painter) const;

private:
    Desktop& desktop_;
    SettingsStore& settings_;
    QString programFolder_;
};

// Returns after that many seconds, processing pending events meanwhile.
void PauseSeconds(Desktop& desktop, double seconds);
