/*
 * Lays out single document lines for display and caches them by line number, evicting the least
 * recently used once capacity_ is reached. Each line's bytes are decoded with byteOf mapping every
 * UTF-16 position back to its byte, which LaidLine uses to convert between document offsets and
 * layout positions.
 */
#include "preview/preview_box_layouts.h"

#include "base/utf8.h"
#include "preview/preview_document.h"

#include <QFontMetricsF>

#include <algorithm>

namespace {
constexpr qreal unboundedWidth = 1 << 24;

// Decodes one line's bytes for showing: control characters (a bare CR among
// them) become their visible symbols, stray bytes the replacement character.
// `byteOf` gets, for every UTF-16 position and the end, its byte offset.
QString decodeLine(const QByteArray& bytes, std::vector<int>& byteOf)
{
    QString text;
    text.reserve(bytes.size());
    byteOf.clear();
    byteOf.reserve(size_t(bytes.size()) + 1);
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    for (qsizetype at = 0; at < bytes.size();) {
        // An invalid or cut-off sequence counts as one byte, so decoding always moves forward.
        const int length = std::max(1, Utf8::sequenceLength(data + at, bytes.size() - at));
        const uchar lead = data[at];
        char32_t code = Utf8::decode(data + at, length);
        // A lone byte from 0x80 up becomes U+FFFD; controls other than tab map into the Control
        // Pictures block (U+2400 plus the code, DEL to U+2421), so a bare CR shows as a symbol.
        if (length == 1 && lead >= 0x80)
            code = QChar::ReplacementCharacter;
        else if (lead < 0x20 && lead != '\t')
            code = 0x2400 + lead;
        else if (lead == 0x7F)
            code = 0x2421;
        // A character beyond the BMP yields two units, both mapped to its first byte, so byteOf
        // never decreases.
        for (QChar unit : QChar::fromUcs4(code)) {
            text += unit;
            byteOf.push_back(int(at));
        }
        at += length;
    }
    byteOf.push_back(int(bytes.size()));
    return text;
}
}

int LaidLine::positionOf(qint64 offset) const
{
    const auto rel = int(std::clamp<qint64>(offset - start, 0, byteOf.back()));
    // The first position whose byte is at or past offset: with byteOf {0, 1, 4, 5}, an offset 2
    // bytes in, inside a three-byte character, gives position 2.
    return int(std::lower_bound(byteOf.begin(), byteOf.end(), rel) - byteOf.begin());
}

qint64 LaidLine::offsetOf(int position) const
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

const LaidLine& LineLayouts::line(qint64 line, const QFont& font)
{
    ++uses_;
    if (auto kept = lines_.find(line); kept != lines_.end()) {
        kept->second.used = uses_;
        return *kept->second.line;
    }
    // Eviction scans for the smallest use stamp and invalidates any reference to that line.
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
    laid->start = document_.lineStart(line);
    const QString text = decodeLine(document_.lineText(line), laid->byteOf);
    laid->layout = std::make_unique<QTextLayout>(text, font, device_);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setTextDirection(Qt::LeftToRight);
    // Tab stops every eight spaces; no wrapping and one line of unbounded width keep each document
    // line on a single row.
    option.setTabStopDistance(8 * QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')));
    laid->layout->setTextOption(option);
    laid->layout->setCacheEnabled(true);
    laid->layout->beginLayout();
    QTextLine row = laid->layout->createLine();
    row.setLineWidth(unboundedWidth);
    row.setPosition(QPointF(0, 0));
    laid->layout->endLayout();
    return laid;
}
