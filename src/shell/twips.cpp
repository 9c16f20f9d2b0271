/*
 * Converts twips to pixels and back through the primary screen's logical DPI, or 96 when there is
 * no screen, and places controls by twips.
 */
#include "shell/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

double screenDpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() : 96.0;
}

int twipsToPixels(int twips)
{
    // At 96 DPI, 1440 twips give 96 pixels; 7 twips give 0.47, rounded to 0.
    return static_cast<int>(std::lround(twips * screenDpi() / 1440.0));
}

int pixelsToTwips(int pixels)
{
    return dotsToTwips(pixels, screenDpi());
}

int dotsToTwips(int dots, double dpi)
{
    return static_cast<int>(std::lround(dots * 1440.0 / dpi));
}

void placeTwips(QWidget* control, int left, int top, int width, int height)
{
    control->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
                         twipsToPixels(height));
}
