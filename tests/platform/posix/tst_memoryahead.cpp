// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <cstddef>
#include <cstring>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "platform/posix/MemoryAhead.h"

using penmark::platform::MemoryAhead;

namespace {
constexpr std::size_t kMiB = std::size_t{1} << 20;

// An anonymous block of its own, as a large result is.
class Block {
  public:
    explicit Block(std::size_t size) : size_(size) {
        void* at = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        data_ = at == MAP_FAILED ? nullptr : static_cast<char*>(at);
    }
    ~Block() {
        if (data_ != nullptr) {
            munmap(data_, size_);
        }
    }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    char* data() const { return data_; }
    // Whether the system has given the page at offset.
    bool Given(std::size_t offset) const {
        unsigned char in = 0;
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        return mincore(data_ + offset / page * page, page, &in) == 0 && (in & 1) != 0;
    }

  private:
    char* data_ = nullptr;
    std::size_t size_;
};

char ByteAt(std::size_t k) {
    return static_cast<char>('a' + k % 23);
}

bool PopulateKnown() {
#if defined(MADV_POPULATE_WRITE)
    Block probe(4096);
    return madvise(probe.data(), 4096, MADV_POPULATE_WRITE) == 0;
#else
    return false;
#endif
}
}  // namespace

class TstMemoryAhead : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Written in steps with the pages asked for ahead of the writing, the block holds what was
    // written and nothing else: asking for a page changes nothing in it.
    void writingAheadKeepsEveryByte_data() {
        QTest::addColumn<std::size_t>("size");
        QTest::addColumn<std::size_t>("step");
        QTest::newRow("a block larger than the reach, in 8 MiB steps") << 200 * kMiB << 8 * kMiB;
        QTest::newRow("odd steps") << 70 * kMiB << std::size_t{3000001};
        QTest::newRow("one step") << 16 * kMiB << 16 * kMiB;
        QTest::newRow("a small block") << std::size_t{100000} << std::size_t{7777};
    }
    void writingAheadKeepsEveryByte() {
        QFETCH(std::size_t, size);
        QFETCH(std::size_t, step);
        Block block(size);
        QVERIFY(block.data() != nullptr);
        MemoryAhead ahead;
        for (std::size_t written = 0; written < size;) {
            ahead.Ahead(block.data(), written, size);
            const std::size_t end = std::min(size, written + step);
            for (std::size_t k = written; k < end; ++k) {
                block.data()[k] = ByteAt(k);
            }
            written = end;
        }
        ahead.Stop();
        for (std::size_t k = 0; k < size; ++k) {
            if (block.data()[k] != ByteAt(k)) {
                QFAIL(qPrintable(QStringLiteral("byte %1 changed").arg(k)));
            }
        }
    }

    // The pages within the reach past the writing are given; none beyond it, and none once
    // stopped, when the block may go.
    void pagesAreGivenWithinTheReachOnly() {
        if (!PopulateKnown()) {
            QSKIP("this system does not give pages on request (MADV_POPULATE_WRITE)");
        }
        const std::size_t size = 256 * kMiB;
        Block block(size);
        QVERIFY(block.data() != nullptr);
        MemoryAhead ahead;
        const std::size_t written = 120 * kMiB;
        ahead.Ahead(block.data(), written, size);
        const std::size_t reach = MemoryAhead::Reach(written);
        QCOMPARE(reach, 30 * kMiB);
        const std::size_t last = written + reach - 4096;
        QTRY_VERIFY_WITH_TIMEOUT(block.Given(last), 30000);
        QVERIFY(block.Given(written + 3 * kMiB));
        ahead.Stop();
        // (A huge page the reach ends in may be given whole.)
        for (std::size_t offset = written + reach + 2 * kMiB + 4096; offset < size;
             offset += kMiB) {
            QVERIFY2(!block.Given(offset), qPrintable(QString::number(offset)));
        }
        // A block that moved is asked for at its new place, from its written end.
        Block moved(64 * kMiB);
        QVERIFY(moved.data() != nullptr);
        ahead.Ahead(moved.data(), 32 * kMiB, 64 * kMiB);
        QTRY_VERIFY_WITH_TIMEOUT(moved.Given(40 * kMiB - 4096), 30000);
        ahead.Stop();
        QVERIFY(!moved.Given(16 * kMiB));
        QVERIFY(!moved.Given(42 * kMiB + 4096));
    }
};

QTEST_GUILESS_MAIN(TstMemoryAhead)
#include "tst_memoryahead.moc"
