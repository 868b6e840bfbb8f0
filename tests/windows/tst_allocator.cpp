// The Windows build's C++ allocation (allocator_windows.cpp): new and
// delete go to mimalloc, each thread allocating from a heap of its own. A
// block may be freed from any thread, and a request that cannot be met
// throws std::bad_alloc, which the editor turns into a notice.
#include <QTest>

#include <mimalloc.h>

#include <memory>
#include <new>
#include <thread>

class tst_Allocator : public QObject
{
    Q_OBJECT

private slots:
    void eachThreadAllocatesFromItsOwnHeap();
    void blocksAreFreedFromAnyThread();
    void requestBeyondMemoryThrows_data();
    void requestBeyondMemoryThrows();
};

namespace {

// Runs work on a thread of its own and waits for it.
template<typename Work> void onOtherThread(Work work)
{
    std::thread thread(work);
    thread.join();
}

} // namespace

void tst_Allocator::eachThreadAllocatesFromItsOwnHeap()
{
    mi_heap_t *const mainHeap = mi_heap_get_backing();
    std::unique_ptr<char[]> mainBlock(new char[40]);
    QVERIFY(mi_heap_check_owned(mainHeap, mainBlock.get()));

    bool fromOwnHeap = false;
    bool fromMainHeap = true;
    onOtherThread([&] {
        std::unique_ptr<char[]> block(new char[40]);
        fromOwnHeap = mi_heap_check_owned(mi_heap_get_backing(), block.get());
        fromMainHeap = mi_heap_check_owned(mainHeap, block.get());
    });
    QVERIFY(fromOwnHeap);
    QVERIFY(!fromMainHeap);
}

void tst_Allocator::blocksAreFreedFromAnyThread()
{
    // Freed on the other thread, the main thread's blocks go back to its heap
    // and are handed out again; and the other way round.
    for (int round = 0; round < 3; ++round) {
        std::unique_ptr<int> mainBlocks[1000];
        for (auto &block : mainBlocks)
            block.reset(new int(round));
        std::unique_ptr<int> otherBlocks[1000];
        onOtherThread([&] {
            for (auto &block : mainBlocks)
                block.reset();
            for (auto &block : otherBlocks)
                block.reset(new int(round));
        });
        for (auto &block : otherBlocks) {
            QCOMPARE(*block, round);
            block.reset();
        }
    }
    QVERIFY(mi_heap_check_owned(mi_heap_get_backing(), std::make_unique<int>(7).get()));
}

void tst_Allocator::requestBeyondMemoryThrows_data()
{
    QTest::addColumn<bool>("onMainThread");
    QTest::addColumn<size_t>("bytes");
    QTest::newRow("main thread, beyond any allocation") << true << (size_t(1) << 62);
    QTest::newRow("main thread, beyond the memory there is") << true << (size_t(1) << 45);
    QTest::newRow("other thread, beyond any allocation") << false << (size_t(1) << 62);
    QTest::newRow("other thread, beyond the memory there is") << false << (size_t(1) << 45);
}

void tst_Allocator::requestBeyondMemoryThrows()
{
    QFETCH(bool, onMainThread);
    QFETCH(size_t, bytes);
    bool threw = false;
    bool nothrowGaveNull = false;
    const auto request = [&] {
        try {
            // Kept where the compiler must store it, so that it cannot leave
            // the request out.
            static char *volatile block;
            block = new char[bytes];
            delete[] block;
        } catch (const std::bad_alloc &) {
            threw = true;
        }
        const std::unique_ptr<char[]> block(new (std::nothrow) char[bytes]);
        nothrowGaveNull = !block;
    };
    if (onMainThread)
        request();
    else
        onOtherThread(request);
    QVERIFY(threw);
    QVERIFY(nothrowGaveNull);
}

QTEST_APPLESS_MAIN(tst_Allocator)
#include "tst_allocator.moc"
