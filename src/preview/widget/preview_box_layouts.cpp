/*
 * Lays out the lines of a PreviewDocument for showing and keeps the latest ones, each stamped with
 * a use count so that line() drops the least lately used when at capacity. A line of up to
 * longLine bytes is one run, laid out at once. A longer line is measured instead: cached advances
 * of its bytes' shown characters are summed to cut it into runs of about chunkBytes and place
 * them, and its runs are laid out only when LaidLine asks layChunk. layChunk decodes a run's bytes
 * into shown text with a byte map, adds the XML colours and sets one unwrapped row. measure calls
 * measureFont first, so the advance caches match the font.
 */
#include "preview/widget/preview_box_layouts.h"

#include "base/utf8.h"
#include "preview/preview_document.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// 2^24 pixels, wide enough that the one unwrapped row is never cut.
constexpr qreal unboundedWidth = 1 << 24;

// What a byte or character is shown as: control characters (a bare CR among
// them) as their visible symbols, stray bytes as the replacement character.
char32_t shownAs(const uchar* at, int length)
{
    const uchar lead = *at;
    // A length of 0, or a lone byte of 0x80 or more, is shown as U+FFFD. Control characters other
    // than tab map into the Control Pictures block at U+2400 plus the code, and DEL maps to
    // U+2421.
    if (length == 0 || (length == 1 && lead >= 0x80))
        return QChar::ReplacementCharacter;
    if (lead < 0x20 && lead != '\t')
        return 0x2400 + lead;
    if (lead == 0x7F)
        return 0x2421;
    return Utf8::decode(at, length);
}

// Decodes a run's bytes for showing. `byteOf` gets, for every UTF-16
// position and the end, its byte offset.
QString decodeRun(const QByteArray& bytes, std::vector<int>& byteOf)
{
    QString text;
    text.reserve(bytes.size());
    byteOf.clear();
    byteOf.reserve(size_t(bytes.size()) + 1);
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    for (qsizetype at = 0; at < bytes.size();) {
        const int length = Utf8::sequenceLength(data + at, bytes.size() - at);
        // A character past the BMP gives two UTF-16 units, both mapped to its first byte. An 'a',
        // a two-byte character and a 'b' give three units and byteOf {0, 1, 3, 4}.
        for (QChar unit : QChar::fromUcs4(shownAs(data + at, length))) {
            text += unit;
            byteOf.push_back(int(at));
        }
        // A stray byte with length 0 still advances one byte.
        at += std::max(1, length);
    }
    byteOf.push_back(int(bytes.size()));
    return text;
}

qreal tabStop(const QFontMetricsF& metrics)
{
    return 8 * metrics.horizontalAdvance(QLatin1Char(' '));
}
}

int LaidChunk::positionOf(qint64 offset) const
{
    // The offset is clamped into the run, and an offset inside a character maps to the position
    // after it. With byteOf {0, 1, 3, 4}, byte 2 gives position 2.
    const auto rel = int(std::clamp<qint64>(offset - start, 0, byteOf.back()));
    return int(std::lower_bound(byteOf.begin(), byteOf.end(), rel) - byteOf.begin());
}

qint64 LaidChunk::offsetOf(int position) const
{
    return start + byteOf[size_t(std::clamp<int>(position, 0, int(byteOf.size()) - 1))];
}

LineLayouts::LineLayouts(const PreviewDocument& document, QPaintDevice* device)
    : document_(document), device_(device)
{
}

LineLayouts::~LineLayouts() = default;

void LineLayouts::clear()
{
    lines_.clear();
}

void LineLayouts::setColours(std::optional<XmlColours> colours)
{
    colours_ = std::move(colours);
    clear();
}

const LaidLine& LineLayouts::line(qint64 line, const QFont& font)
{
    ++uses_;
    // The font is not part of the key, so a kept line comes back in the font it was laid out in.
    if (auto kept = lines_.find(line); kept != lines_.end()) {
        kept->second.used = uses_;
        return *kept->second.line;
    }
    // A linear scan finds the least lately used line to drop.
    if (lines_.size() >= capacity_) {
        const auto oldest = std::min_element(lines_.begin(), lines_.end(), [](const auto& a, const auto& b) {
            return a.second.used < b.second.used;
        });
        lines_.erase(oldest);
    }
    return *lines_.emplace(line, Kept{layOut(line, font), uses_}).first->second.line;
}

std::unique_ptr<LaidLine> LineLayouts::layOut(qint64 line, const QFont& font) const
{
    auto laid = std::make_unique<LaidLine>();
    laid->layouts_ = this;
    laid->font_ = font;
    const qint64 start = document_.lineStart(line), end = document_.lineEnd(line);
    laid->starts_ = {start, end};
    if (end - start <= longLine) {
        // laid_ is sized before chunk(0), which indexes it; the width comes from the laid-out row.
        laid->laid_.resize(1);
        laid->x_ = {0, laid->chunk(0).text().naturalTextWidth()};
        return laid;
    }
    // Runs laid out apart cannot kern across their ends; no run kerns, so
    // that each is as wide as its characters' advances say.
    laid->font_.setKerning(false);
    measure(*laid, laid->font_);
    // Sized after measure, which sets starts_ and so chunkCount().
    laid->laid_.resize(laid->chunkCount());
    return laid;
}

std::unique_ptr<LaidChunk> LineLayouts::layChunk(qint64 start, qint64 end, const QFont& font) const
{
    auto laid = std::make_unique<LaidChunk>();
    laid->start = start;
    const QByteArray bytes = document_.mid(start, end - start);
    laid->layout = std::make_unique<QTextLayout>(decodeRun(bytes, laid->byteOf), font, device_);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    // Absolute left alignment and a left-to-right direction keep x growing from the run's start,
    // as measure's sums do.
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setTextDirection(Qt::LeftToRight);
    option.setTabStopDistance(tabStop(QFontMetricsF(font, device_)));
    laid->layout->setTextOption(option);
    laid->layout->setCacheEnabled(true);
    if (colours_) {
        QList<QTextLayout::FormatRange> formats;
        // Spans are found in this run's bytes alone; their byte offsets become positions through
        // byteOf.
        for (const XmlSpan& span : xmlSpans(bytes)) {
            const int from = laid->positionOf(start + span.start);
            formats.append({from, laid->positionOf(start + span.start + span.length) - from,
                            colours_->format(span.part)});
        }
        laid->layout->setFormats(formats);
    }
    laid->layout->beginLayout();
    QTextLine row = laid->layout->createLine();
    row.setLineWidth(unboundedWidth);
    row.setPosition(QPointF(0, 0));
    laid->layout->endLayout();
    return laid;
}

void LineLayouts::measureFont(const QFont& font) const
{
    // A changed font throws away both advance caches; BMP entries start at -1, meaning unknown.
    if (font == measuredFont_ && !bmpAdvances_.empty())
        return;
    measuredFont_ = font;
    bmpAdvances_.assign(0x10000, -1);
    advances_.clear();
}

qreal LineLayouts::advanceOf(char32_t code, const QFont& font) const
{
    const auto measured = [&] {
        return QFontMetricsF(font, device_).horizontalAdvance(QStringView(QChar::fromUcs4(code)).toString());
    };
    if (code < 0x10000) {
        qreal& known = bmpAdvances_[code];
        if (known < 0)
            known = measured();
        return known;
    }
    auto known = advances_.constFind(code);
    if (known == advances_.cend())
        known = advances_.insert(code, measured());
    return *known;
}

namespace {
// Eight bytes that are ASCII and no tab: their advances need no order.
bool plainAscii(quint64 eight)
{
    constexpr quint64 ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    // Tab bytes become zero after the XOR, and the (v - ones) & ~v & highs test is nonzero when
    // some byte is zero. So a tab, or any byte of 0x80 or more, fails the whole eight.
    const quint64 tabs = eight ^ (ones * '\t');
    return !(eight & highs) && !((tabs - ones) & ~tabs & highs);
}
}

void LineLayouts::measure(LaidLine& line, const QFont& font) const
{
    measureFont(font);
    qreal ascii[128];
    for (int c = 0; c < 128; ++c) {
        const auto byte = uchar(c);
        // Bytes below 0x80 are measured once, with control characters measured as their symbols.
        ascii[c] = advanceOf(shownAs(&byte, 1), font);
    }
    const qreal tab = tabStop(QFontMetricsF(font, device_));
    const qint64 end = line.starts_.back();
    // starts_ held {start, end}; the end is popped here and pushed back after the run starts.
    line.starts_.pop_back();
    line.x_ = {0};
    qreal x = 0, inRun = 0;  // tabs are set from the start of their run, as the run's layout sets them
    qint64 runStart = line.starts_.front();
    for (qint64 at = runStart; at < end;) {
        const TextChunk chunk = document_.chunkAt(at);
        const QByteArrayView piece = chunk.view().first(std::min<qint64>(chunk.size(), end - at));
        const auto* bytes = reinterpret_cast<const uchar*>(piece.data());
        qsizetype i = 0;
        while (i < piece.size()) {
            // The check runs only between characters, so a run may pass chunkBytes by the rest of
            // a multi-byte character.
            if (at + i - runStart >= chunkBytes) {
                runStart = at + i;
                x += inRun;
                inRun = 0;
                line.starts_.push_back(runStart);
                line.x_.push_back(x);
            }
            // The common case, a run of plain ASCII, eight bytes at a time.
            const qsizetype plainEnd = i + std::min<qint64>(piece.size() - i, runStart + chunkBytes - at - i);
            for (quint64 eight; i + 8 <= plainEnd; i += 8) {
                std::memcpy(&eight, bytes + i, 8);
                if (!plainAscii(eight))
                    break;
                const uchar* b = bytes + i;
                inRun += ((ascii[b[0]] + ascii[b[1]]) + (ascii[b[2]] + ascii[b[3]]))
                    + ((ascii[b[4]] + ascii[b[5]]) + (ascii[b[6]] + ascii[b[7]]));
            }
            if (i >= plainEnd)
                continue;
            const uchar c = bytes[i];
            if (c < 0x80) {
                // A tab goes to the next stop counted from the run's start: with stops of 64, an
                // inRun of 70 becomes 128.
                inRun = c == '\t' ? (std::floor(inRun / tab) + 1) * tab : inRun + ascii[c];
                ++i;
                continue;
            }
            int length = Utf8::sequenceLength(bytes + i, piece.size() - i);
            char32_t code = shownAs(bytes + i, length);
            // Fewer than four bytes left in a piece that is not the line's last may be a character
            // split across pieces, so up to four bytes are read across them.
            if (length == 0 && piece.size() - i < 4 && at + piece.size() < end) {
                // A character may go on in the next piece.
                const QByteArray four = document_.mid(at + i, std::min<qint64>(4, end - at - i));
                length = Utf8::sequenceLength(four);
                code = shownAs(reinterpret_cast<const uchar*>(four.constData()), length);
            }
            inRun += advanceOf(code, font);
            i += std::max(1, length);
        }
        at += i;
    }
    line.starts_.push_back(end);
    // The last run's end and the line's width close both lists.
    line.x_.push_back(x + inRun);
}
