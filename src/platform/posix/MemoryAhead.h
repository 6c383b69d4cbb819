// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

// A large block that is written from start to end, in memory the system has not given yet, is
// written at the speed the system clears fresh pages: on a loaded virtual machine that is a
// fraction of a copy's. MemoryAhead has the system give the block's pages a little ahead of the
// writer, on threads of its own, so that the clearing runs beside the writing (and beside
// whatever the writer waits for between its pieces). Asking for a page changes nothing in it.
namespace penmark::platform {

// Large blocks are written into memory the system has not given yet; asking for it in huge pages
// where the system offers them on request takes one fault for 2 MiB instead of 512. The request
// covers the block's pages from first to last, [data, data + size) and the allocator's few bytes
// before it: a large block is a mapping of its own, and advice for part of a mapping splits it in
// two, which it could then not grow across. Blocks under 4 MiB are left as they are.
void PreferHugePages(char* data, std::size_t size);

class MemoryAhead {
  public:
    MemoryAhead() = default;
    ~MemoryAhead();
    MemoryAhead(const MemoryAhead&) = delete;
    MemoryAhead& operator=(const MemoryAhead&) = delete;

    // The block is [data, data + capacity), written up to written: the pages from there up to
    // Reach(written) further (within the block) are asked for. The threads start at the first
    // call.
    void Ahead(char* data, std::size_t written, std::size_t capacity);
    // Waits until no page of the block is being asked for and asks for none any more: before the
    // block is moved, shrunk or freed.
    void Stop();

    // How far ahead of the writing: a quarter of what is written, at least 4 MiB and at most
    // 64 MiB, so that a result that ends now has at most that much asked for in vain (it goes
    // back when the block is squeezed).
    static constexpr std::size_t Reach(std::size_t written) {
        constexpr std::size_t least = std::size_t{4} << 20;
        constexpr std::size_t most = std::size_t{64} << 20;
        return written / 4 < least ? least : written / 4 > most ? most : written / 4;
    }

  private:
    void Work();

    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable idle_;
    std::vector<std::thread> threads_;
    char* data_ = nullptr;
    std::size_t next_ = 0;    // the offset of the next page to ask for
    std::size_t target_ = 0;  // and where to stop
    int busy_ = 0;
    bool quit_ = false;
    bool unsupported_ = false;
};

}  // namespace penmark::platform
