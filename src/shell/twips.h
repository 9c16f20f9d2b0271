#pragma once

#include <QRect>
#include <utility>

class QWidget;

// Page designs are measured in twips (1/1440 inch); the screen's logical DPI
// turns them into pixels.
int twipsToPixels(int twips);
int pixelsToTwips(int pixels);
// The screen's logical resolution, in dots per inch.
double screenDpi();
// Dots at another resolution (a picture's own) as twips.
int dotsToTwips(int dots, double dpi);

// Places a control by its design position and size in twips.
void placeTwips(QWidget* control, int left, int top, int width, int height);

// A new control of `parent`, made with `args` and placed at `twips`
// (left, top, width, height).
template <class Control, class... Args>
Control* placeNew(QWidget* parent, QRect twips, Args&&... args)
{
    auto* control = new Control(std::forward<Args>(args)..., parent);
    placeTwips(control, twips.left(), twips.top(), twips.width(), twips.height());
    return control;
}
