#pragma once

#include "preview/widget/preview_box_colours.h"

#include <QFont>
#include <QHash>
#include <QTextLayout>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class LineLayouts;
class PreviewDocument;
class QPaintDevice;
class QPainter;

// A run of a line laid out on its own, and where its characters are in the
// document. A short line is one run; a long one is cut into runs that are
// laid out only when they are in view or asked about.
struct LaidChunk {
    qint64 start = 0;
    std::vector<int> byteOf;  // for every UTF-16 position and the end, its byte in the run
    std::unique_ptr<QTextLayout> layout;

    int positionOf(qint64 offset) const;
    qint64 offsetOf(int position) const;
    QTextLine text() const { return layout->lineAt(0); }
};

// One line as shown. Its runs' places are known from the start (for a long
// line from the advances of its characters, without laying it out); the
// runs themselves are laid out when first needed, and only a few are kept.
class LaidLine {
public:
    qint64 start() const { return starts_.front(); }
    qint64 end() const { return starts_.back(); }  // where its text ends, before the line break
    qreal width() const { return x_.back(); }
    // The caret's x for a byte offset in the line, and the offset nearest to an x.
    qreal xOf(qint64 offset) const;
    qint64 offsetAt(qreal x) const;
    // Draws the runs that meet [left, right) of the line's x, with the
    // selection [from, to) and the caret (-1 for none).
    void draw(QPainter* painter, QPointF origin, qreal left, qreal right, qint64 from, qint64 to,
              const QTextCharFormat& selected, qint64 caret) const;

    size_t chunkCount() const { return starts_.size() - 1; }
    // The run holding `offset`, laid out when it is not yet; valid until
    // another run of the line is asked for.
    const LaidChunk& chunkAt(qint64 offset) const;
    qint64 charactersLaidOut() const;  // in the runs kept now

private:
    friend class LineLayouts;
    size_t chunkIndexOf(qint64 offset) const;
    const LaidChunk& chunk(size_t index) const;

    const LineLayouts* layouts_ = nullptr;
    QFont font_;
    std::vector<qint64> starts_;  // where each run starts, then the line's end
    std::vector<qreal> x_;        // where each run starts on screen, then the line's width
    mutable std::vector<std::unique_ptr<LaidChunk>> laid_;  // by run; empty until laid out
    mutable std::vector<size_t> kept_;  // the runs laid out now, the latest last
};

// The layouts of the lines lately shown or asked about, so that the caret's
// blink and the questions about the caret and the pointer reuse a line's
// layout instead of laying the line out again. Whatever changes the text,
// the font, the colours or the view throws them away (clear()).
class LineLayouts {
public:
    // A line longer than this (in bytes) is laid out in runs of about
    // `chunkBytes`, so that it costs what a screenful costs.
    static constexpr qint64 longLine = 16 * 1024;
    static constexpr qint64 chunkBytes = 4 * 1024;

    LineLayouts(const PreviewDocument& document, QPaintDevice* device);
    ~LineLayouts();

    // The line laid out in `font`: kept from before when it can be. The
    // reference stays valid until clear() or until another line is asked for.
    const LaidLine& line(qint64 line, const QFont& font);
    void clear();
    // How many lines to keep: about two views' worth.
    void setCapacity(size_t lines) { capacity_ = std::max<size_t>(lines, 2); }
    size_t size() const { return lines_.size(); }
    // The XML's colours, or none for plain text.
    void setColours(std::optional<XmlColours> colours);

private:
    friend class LaidLine;
    struct Kept {
        std::unique_ptr<LaidLine> line;
        quint64 used;
    };
    std::unique_ptr<LaidLine> layOut(qint64 line, const QFont& font) const;
    std::unique_ptr<LaidChunk> layChunk(qint64 start, qint64 end, const QFont& font) const;
    // Cuts a long line into runs and places them by their characters' advances.
    void measure(LaidLine& line, const QFont& font) const;
    // The advance of a character as shown (control characters as their symbols).
    qreal advanceOf(char32_t code, const QFont& font) const;
    void measureFont(const QFont& font) const;

    const PreviewDocument& document_;
    QPaintDevice* device_;
    std::optional<XmlColours> colours_;
    std::unordered_map<qint64, Kept> lines_;
    quint64 uses_ = 0;
    size_t capacity_ = 64;
    // Advances of the characters met in long lines, in the font they were measured in.
    mutable QFont measuredFont_;
    mutable std::vector<qreal> bmpAdvances_;  // by code point; negative while unknown
    mutable QHash<char32_t, qreal> advances_;  // past the BMP
};
