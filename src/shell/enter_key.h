#pragma once

#include <functional>

class QAbstractButton;
class QWidget;

// Enter (or the keypad's Enter) in `box` presses `button`, as a dialog's
// default button would be pressed, while `when` allows it (always without
// it). The box's other keys stay its own.
void PressOnEnter(QWidget* box, QAbstractButton* button, std::function<bool()> when = {});
