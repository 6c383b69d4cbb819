// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/MemoryAhead.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include <sys/mman.h>

namespace penmark::platform {

namespace {
// Pages are asked for in steps of this size, from a huge page's start, so that a block given in
// huge pages gets whole ones.
constexpr std::size_t kStep = std::size_t{4} << 20;
constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
constexpr std::uintptr_t kPage = 4096;
constexpr int kThreads = 3;
// What the allocator and the byte array put around a block, at most.
constexpr std::size_t kAround = 64;
}  // namespace

void PreferHugePages([[maybe_unused]] char* data, [[maybe_unused]] std::size_t size) {
#if defined(MADV_HUGEPAGE)
    if (data == nullptr || size + kAround < 2 * kHuge) {
        return;
    }
    const auto begin = reinterpret_cast<std::uintptr_t>(data) & ~(kPage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size + kPage - 1) & ~(kPage - 1);
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

MemoryAhead::~MemoryAhead() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
        data_ = nullptr;
    }
    work_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

void MemoryAhead::Ahead(char* data, std::size_t written, std::size_t capacity) {
#if defined(MADV_POPULATE_WRITE)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (unsupported_ || data == nullptr) {
            return;
        }
        if (data != data_) {
            data_ = data;
            next_ = 0;
        }
        // From the first huge page's start past what is written: the one being written is there.
        const auto at = reinterpret_cast<std::uintptr_t>(data) + written;
        const std::size_t from =
            ((at + kHuge - 1) & ~(kHuge - 1)) - reinterpret_cast<std::uintptr_t>(data);
        next_ = std::max(next_, from);
        target_ = std::min(capacity, written + Reach(written));
        if (threads_.empty()) {
            for (int k = 0; k < kThreads; ++k) {
                threads_.emplace_back([this] { Work(); });
            }
        }
    }
    work_.notify_all();
#else
    (void)data;
    (void)written;
    (void)capacity;
#endif
}

void MemoryAhead::Stop() {
    std::unique_lock<std::mutex> lock(mutex_);
    data_ = nullptr;
    idle_.wait(lock, [this] { return busy_ == 0; });
}

void MemoryAhead::Work() {
#if defined(MADV_POPULATE_WRITE)
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_.wait(lock,
                   [this] { return quit_ || (data_ != nullptr && next_ + kPage <= target_); });
        if (quit_) {
            return;
        }
        const auto begin = reinterpret_cast<std::uintptr_t>(data_) + next_;
        const std::size_t length = std::min(kStep, target_ - next_) & ~(kPage - 1);
        next_ += length;
        ++busy_;
        lock.unlock();
        const int result =
            madvise(reinterpret_cast<void*>(begin & ~(kPage - 1)), length, MADV_POPULATE_WRITE);
        const int error = errno;
        lock.lock();
        --busy_;
        // A system that does not know the advice is not asked again; one short of memory leaves
        // the pages to the writer, which is then told as ever.
        if (result != 0 && error == EINVAL) {
            unsupported_ = true;
            data_ = nullptr;
        }
        if (busy_ == 0) {
            idle_.notify_all();
        }
    }
#endif
}

}  // namespace penmark::platform
