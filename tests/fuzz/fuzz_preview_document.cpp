// Random appends, edits, undo and redo on the preview's text, checked
// against a plain string after every step. Text comes from the input with
// UTF-8 sequences and CR LF among it, and fillers bring the stored text to
// just before a block boundary so that what follows is cut there.
#include "preview/preview_document.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
constexpr qint64 blockSize = 64 * 1024;  // the first block the document stores text in
constexpr qint64 storedAtMost = 1024 * 1024;

// Names the check that failed before the fuzzer keeps the input.
#define check(ok) \
    if (!(ok)) { \
        std::fprintf(stderr, "failed at line %d: %s\n", __LINE__, #ok); \
        std::abort(); \
    }

std::string someText(FuzzedDataProvider& input, qint64 stored)
{
    static const char* const pieces[] = {"\r\n", "\r", "\n", "\xC3\xA9", "\xE2\x82\xAC",
                                         "\xF0\x9F\x98\x80", "\xED\xA0\x80", "\xF0\x9F", "x"};
    std::string text;
    switch (input.ConsumeIntegralInRange(0, 2)) {
    case 0:
        return input.ConsumeRandomLengthString(64);
    case 1:
        for (int n = input.ConsumeIntegralInRange(1, 8); n > 0; --n)
            text += pieces[input.ConsumeIntegralInRange(0, 8)];
        return text;
    default: {  // up to a few bytes before the next block boundary, then a cut piece
        if (stored >= storedAtMost)
            return "y";
        const qint64 boundary = (stored / blockSize + 1) * blockSize;
        const qint64 fill = boundary - stored - input.ConsumeIntegralInRange(0, 3);
        text.assign(size_t(std::max<qint64>(fill, 0)), 'f');
        if (!text.empty())
            text[text.size() / 2] = '\n';
        return text + pieces[input.ConsumeIntegralInRange(0, 8)];
    }
    }
}

// The model: the text, and the texts before each step still in the history.
struct Model {
    std::string text;
    std::vector<std::string> states{""};  // states[at] is the current text
    size_t at = 0;

    void forget() { states = {text}, at = 0; }
};

void compare(const PreviewDocument& doc, const Model& m, FuzzedDataProvider& input)
{
    const QByteArray bytes = doc.toUtf8();
    check(std::string(bytes.constData(), size_t(bytes.size())) == m.text);
    check(doc.size() == qint64(m.text.size()));
    check(doc.lineCount() == qint64(std::count(m.text.begin(), m.text.end(), '\n')) + 1);
    check(doc.canUndo() == (m.at > 0));
    check(doc.canRedo() == (m.at + 1 < m.states.size()));
    const qint64 line = input.ConsumeIntegralInRange<qint64>(0, doc.lineCount() - 1);
    size_t start = 0;
    for (qint64 k = 0; k < line; ++k)
        start = m.text.find('\n', start) + 1;
    check(doc.lineStart(line) == qint64(start));
    size_t end = std::min(m.text.find('\n', start), m.text.size());
    if (end > start && end < m.text.size() && m.text[end - 1] == '\r')
        --end;
    const QByteArray lineText = doc.lineText(line);
    check(std::string(lineText.constData(), size_t(lineText.size())) == m.text.substr(start, end - start));
    const QString utf16 = QString::fromUtf8(bytes);
    if (utf16.toUtf8() == bytes)
        check(doc.utf16Size() == utf16.size());
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    PreviewDocument doc;
    Model m;
    qint64 stored = 0;  // bytes the document has stored since it was emptied
    while (input.remaining_bytes() > 0) {
        switch (input.ConsumeIntegralInRange(0, 6)) {
        case 0: {
            const std::string text = someText(input, stored);
            doc.append(QByteArrayView(text.data(), qsizetype(text.size())));
            stored += qint64(text.size());
            m.text += text;
            m.forget();
            break;
        }
        case 1: case 2: {
            const qint64 offset = input.ConsumeIntegralInRange<qint64>(0, qint64(m.text.size()));
            const qint64 length =
                input.ConsumeIntegralInRange<qint64>(0, std::min<qint64>(qint64(m.text.size()) - offset, 200));
            const std::string text = length > 0 && input.ConsumeBool() ? std::string() : someText(input, stored);
            // Typing only inserts and erasing only removes, as the keys do.
            const bool joins = input.ConsumeBool();
            const EditKind kind = !joins ? EditKind::Other
                                  : length == 0 ? EditKind::Typing
                                  : text.empty() ? EditKind::Erasing
                                                 : EditKind::Other;
            doc.replace(offset, length, QByteArrayView(text.data(), qsizetype(text.size())), kind);
            if (length == 0 && text.empty())
                break;
            stored += qint64(text.size());
            m.text.replace(size_t(offset), size_t(length), text);
            m.states.resize(m.at + 1);
            m.states.push_back(m.text);
            ++m.at;
            break;
        }
        case 3: {
            // Undo goes back to the latest earlier state with that text: a
            // joined step of typing or erasing spans several of them.
            const qint64 caret = doc.undo();
            const QByteArray bytes = doc.toUtf8();
            const std::string now(bytes.constData(), size_t(bytes.size()));
            if (m.at > 0) {
                size_t k = m.at;
                while (k > 0 && m.states[--k] != now) {}
                check(m.states[k] == now && k < m.at);
                m.at = k;
                m.text = now;
            }
            check(caret >= 0 && caret <= qint64(m.text.size()));
            break;
        }
        case 4: {
            const qint64 caret = doc.redo();
            const QByteArray bytes = doc.toUtf8();
            const std::string now(bytes.constData(), size_t(bytes.size()));
            if (m.at + 1 < m.states.size()) {
                size_t k = m.at + 1;
                while (k + 1 < m.states.size() && m.states[k] != now)
                    ++k;
                check(m.states[k] == now);
                m.at = k;
                m.text = now;
            }
            check(caret >= 0 && caret <= qint64(m.text.size()));
            break;
        }
        case 5:
            doc.endTyping();
            break;
        default:
            doc.clear();
            stored = 0;
            m.text.clear();
            m.forget();
            break;
        }
        compare(doc, m, input);
    }
    return 0;
}
