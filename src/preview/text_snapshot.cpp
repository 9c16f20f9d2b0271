#include "preview/text_snapshot.h"

#include "base/worker_threads.h"
#include "convert/xml_rows.h"

#include <QScopeGuard>

#include <algorithm>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <thread>
#include <utility>

namespace {
// Generated text read in order is made this much at a time, ahead of the
// batch being read.
constexpr qint64 batchBytes = 1024 * 1024;

// The text of the generated parts among parts [first, end): the whole
// block of each, one after the other.
struct Batch {
    size_t end = 0;
    std::vector<qsizetype> starts;  // where each generated part's block begins in `text`
    PendingXml text;
};

// One row maker per core, kept for the program's life: a save hands over
// hundreds of batches, and a thread's start for each costs more than a batch.
WorkerThreads& rowMakers()
{
    static WorkerThreads makers(int(std::max(1u, std::thread::hardware_concurrency())));
    return makers;
}
}

void TextSnapshot::add(const TextBlocks& blocks, const Piece& piece)
{
    Part part{piece, {}, {}, 0};
    if (TextBlocks::isGenerated(piece)) {
        part.run = blocks.runOf(piece);
        part.runLength = blocks.runLengthOf(piece);
    } else {
        part.stored = blocks.chunkOf(piece, 0);
    }
    parts_.push_back(std::move(part));
    size_ += piece.length;
}

void TextSnapshot::forEachChunk(const std::function<void(QByteArrayView)>& visit) const
{
    using Making = std::packaged_task<std::unique_ptr<Batch>()>;
    const size_t count = parts_.size();
    size_t planned = 0;
    // Batches read are made again into: fresh memory costs as much as making the text.
    std::vector<std::unique_ptr<Batch>> spare;
    // The parts to make are picked here; only making them runs elsewhere.
    const auto makeAhead = [&]() -> std::future<std::unique_ptr<Batch>> {
        std::vector<const Part*> generated;
        qint64 bytes = 0;
        for (; planned < count && bytes < batchBytes; ++planned) {
            const Part& part = parts_[planned];
            if (TextBlocks::isGenerated(part.piece)) {
                generated.push_back(&part);
                bytes += part.piece.length;
            }
        }
        std::unique_ptr<Batch> reused = spare.empty() ? std::make_unique<Batch>() : std::move(spare.back());
        if (!spare.empty())
            spare.pop_back();
        auto making = std::make_shared<Making>(
            [generated = std::move(generated), end = planned, batch = std::move(reused)]() mutable {
                batch->end = end;
                batch->starts.clear();
                batch->text.clear();
                for (const Part* part : generated) {
                    const GeneratedRun& run = part->run;
                    batch->starts.push_back(batch->text.text().size());
                    run.rows->write(run.line, run.count, run.useRowTags, part->runLength, batch->text);
                }
                return std::move(batch);
            });
        std::future<std::unique_ptr<Batch>> made = making->get_future();
        if (bytes > 0)
            rowMakers().run([making] { (*making)(); });
        else
            (*making)();
        return made;
    };
    std::deque<std::future<std::unique_ptr<Batch>>> ahead;
    // The makers read our parts: none may still run when we return or throw.
    const auto awaitAhead = qScopeGuard([&] {
        for (const auto& batch : ahead)
            batch.wait();
    });
    // Every maker has a second batch to go on with while the one it made is read.
    const size_t batchesAhead = size_t(2 * rowMakers().count() + 1);
    for (size_t index = 0; index < count;) {
        while (ahead.size() < batchesAhead && planned < count)
            ahead.push_back(makeAhead());
        std::unique_ptr<Batch> batch = ahead.front().get();
        ahead.pop_front();
        QByteArrayView rows;  // generated parts that lie one after the other in the batch
        for (size_t made = 0; index < batch->end; ++index) {
            const Part& part = parts_[index];
            if (TextBlocks::isGenerated(part.piece)) {
                const char* at = batch->text.text().data() + batch->starts[made++] + part.piece.start;
                if (rows.data() + rows.size() != at) {
                    if (!rows.isEmpty())
                        visit(rows);
                    rows = QByteArrayView(at, 0);
                }
                rows = QByteArrayView(rows.data(), rows.size() + part.piece.length);
            } else {
                if (!rows.isEmpty())
                    visit(std::exchange(rows, {}));
                visit(part.stored.view());
            }
        }
        if (!rows.isEmpty())
            visit(rows);
        spare.push_back(std::move(batch));
    }
}

QByteArray TextSnapshot::toUtf8() const
{
    QByteArray text(size_, Qt::Uninitialized);
    char* to = text.data();
    forEachChunk([&](QByteArrayView chunk) {
        std::memcpy(to, chunk.data(), size_t(chunk.size()));
        to += chunk.size();
    });
    return text;
}

bool TextSnapshot::isAsPasted() const
{
    bool asPasted = true;
    qint64 returns = 0, lineFeeds = 0;
    char before = 0;  // the last byte of the chunk before
    forEachChunk([&](QByteArrayView chunk) {
        // A character cut between two blocks fails too; such text goes the long way.
        asPasted = asPasted && chunk.isValidUtf8();
        if (!asPasted)
            return;
        for (qsizetype at = chunk.indexOf('\n'); asPasted && at >= 0; at = chunk.indexOf('\n', at + 1)) {
            asPasted = (at > 0 ? chunk[at - 1] : before) == '\r';
            ++lineFeeds;
        }
        returns += chunk.count('\r');
        before = chunk.back();
    });
    // With a CR in front of every LF, as many CRs as LFs are each followed by one.
    return asPasted && returns == lineFeeds;
}

std::vector<Piece> TextSnapshot::pieces() const
{
    std::vector<Piece> pieces;
    pieces.reserve(parts_.size());
    for (const Part& part : parts_)
        pieces.push_back(part.piece);
    return pieces;
}
