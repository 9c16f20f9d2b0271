#pragma once

#include <QElapsedTimer>

class QProgressBar;

// Moves a progress bar to the whole number a percentage shows. The bar tells
// a listening screen reader of every move, so while one listens the moves
// between the ends come at most a few times a second; the ends, where the
// work stops, always come.
class PacedProgress {
public:
    explicit PacedProgress(QProgressBar* bar) : bar_(bar) {}
    void set(double percent);

private:
    QProgressBar* bar_;
    int wanted_ = -1;  // the value last asked for: asked again, it costs not even a clock reading
    QElapsedTimer sinceMove_;
};
