/*
 * Tests BlockFetcher, which fetches blocks into a fixed number of slots on its own thread and
 * hands them to the reader through next() and release(). The cases check slot rotation and row
 * counts, that the thread stops once every slot is full, that next() calls its wait callback until
 * a block comes, that a driver error or an exception ends the fetching, and that destroying the
 * fetcher while its thread waits for room returns.
 */
#include "db/block_fetcher.h"

#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

class TestBlockFetcher : public QObject {
    Q_OBJECT
private slots:
    void blocksArriveInOrderAndNeverOverrunTheReader()
    {
        // Five blocks of 10 rows, then the end. The fetching thread may hold
        // at most two blocks besides the one being read.
        std::atomic<int> fetchedBlocks{0};
        // Call n gives 10 + n rows, so the counts show the order; the sixth call ends with
        // SQL_NO_DATA.
        BlockFetcher fetcher(3, [&](int, SQLULEN& rows) {
            const int n = fetchedBlocks++;
            if (n == 5)
                return SQLRETURN(SQL_NO_DATA);
            rows = 10 + SQLULEN(n);
            return SQLRETURN(SQL_SUCCESS);
        });
        QList<int> slotOrder;
        QList<SQLULEN> rows;
        for (int i = 0; i < 5; ++i) {
            const BlockFetcher::Block block = fetcher.next({});
            QCOMPARE(block.rc, SQLRETURN(SQL_SUCCESS));
            slotOrder << block.slot;
            rows << block.rows;
            if (i == 0) {
                // Not released yet: the thread fills the other slots, then stops.
                QTRY_COMPARE_WITH_TIMEOUT(fetchedBlocks.load(), 3, 5000);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                QCOMPARE(fetchedBlocks.load(), 3);
            }
            fetcher.release();
        }
        // The fourth block reuses slot 0 once it was released.
        QCOMPARE(slotOrder, QList<int>({0, 1, 2, 0, 1}));
        QCOMPARE(rows, QList<SQLULEN>({10, 11, 12, 13, 14}));
        QCOMPARE(fetcher.next({}).rc, SQLRETURN(SQL_NO_DATA));
    }

    void theReaderSleepsUntilTheBlockAndAFailureEndsTheFetching_data()
    {
        QTest::addColumn<bool>("throws");
        QTest::newRow("driver error") << false;
        QTest::newRow("exception on the fetching thread") << true;
    }

    void theReaderSleepsUntilTheBlockAndAFailureEndsTheFetching()
    {
        QFETCH(bool, throws);
        std::atomic<bool> go{false};
        std::atomic<int> calls{0};
        BlockFetcher fetcher(2, [&](int, SQLULEN&) {
            ++calls;
            while (!go)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (throws)
                throw std::bad_alloc();
            return SQLRETURN(SQL_ERROR);
        });
        // Only events wake the reader: the timer's, then the block's arrival.
        QTimer::singleShot(30, [&go] { go = true; });
        int waits = 0;
        std::optional<BlockFetcher::Block> block;
        try {
            // At least one wait is needed, since the fetch cannot return before the timer sets go.
            block = fetcher.next([&waits] { ++waits; });
        } catch (const std::bad_alloc&) {
            QVERIFY(throws);
        }
        QVERIFY(waits >= 1);
        QCOMPARE(block.has_value(), !throws);
        if (block)
            QCOMPARE(block->rc, SQLRETURN(SQL_ERROR));
        fetcher.release();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Releasing the slot after a failure brings no second call.
        QCOMPARE(calls.load(), 1);
    }

    void endingWhileTheThreadWaitsForRoom()
    {
        auto fetcher = std::make_unique<BlockFetcher>(1, [](int, SQLULEN& rows) {
            rows = 1;
            return SQLRETURN(SQL_SUCCESS);
        });
        QCOMPARE(fetcher->next({}).rows, SQLULEN(1));
        // The single slot holds the block that was read and never released, so the thread has
        // nowhere to put the next one.
        fetcher.reset();  // the thread waits for a free slot; this must not hang
    }
};

QTEST_GUILESS_MAIN(TestBlockFetcher)
#include "test_block_fetcher.moc"
