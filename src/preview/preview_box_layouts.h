#pragma once

#include <QTextLayout>

#include <memory>
#include <unordered_map>
#include <vector>

class PreviewDocument;
class QFont;
class QPaintDevice;

// One line as shown: its layout and where its characters are in the document.
struct LaidLine {
    qint64 start = 0;
    std::vector<int> byteOf;  // for every UTF-16 position and the end, its byte in the line
    std::unique_ptr<QTextLayout> layout;

    int positionOf(qint64 offset) const;
    qint64 offsetOf(int position) const;
    QTextLine text() const { return layout->lineAt(0); }
};

// The layouts of the lines lately shown or asked about, so that the caret's
// blink and the questions about the caret and the pointer reuse a line's
// layout instead of laying the line out again. Whatever changes the text,
// the font or the view throws them away (clear()).
class LineLayouts {
public:
    LineLayouts(const PreviewDocument& document, QPaintDevice* device);
    ~LineLayouts();

    // The line laid out in `font`: kept from before when it can be. The
    // reference stays valid until clear() or until another line is asked for.
    const LaidLine& line(qint64 line, const QFont& font);
    void clear();
    // How many lines to keep: about two views' worth.
    void setCapacity(size_t lines) { capacity_ = std::max<size_t>(lines, 2); }
    size_t size() const { return lines_.size(); }

private:
    struct Kept {
        std::unique_ptr<LaidLine> line;
        quint64 used;
    };
    std::unique_ptr<LaidLine> layOut(qint64 line, const QFont& font) const;

    const PreviewDocument& document_;
    QPaintDevice* device_;
    std::unordered_map<qint64, Kept> lines_;
    quint64 uses_ = 0;
    size_t capacity_ = 64;
};
