#pragma once

#include <QRect>

class QWidget;

// Page designs are measured in twips (1/1440 inch); the screen's logical DPI
// turns them into pixels.
int twipsToPixels(int twips);
int pixelsToTwips(int pixels);

// Places a control by its design position and size in twips.
void placeTwips(QWidget* control, int left, int top, int width, int height);
