// SPDX-License-Identifier: GPL-3.0-or-later
#include "AllocationMeter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

#include <malloc.h>

// The C allocator's entry points, wrapped: each one passes the call on to the C library and notes
// the usable size of what it hands out or takes back.
extern "C" {
// The wrappers below must call these names: calling malloc or free from inside them would lead
// back into the wrappers without end.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}

namespace {

std::atomic<std::size_t> held{0};
std::atomic<std::size_t> peak{0};

void Took(void* block) {
    if (block == nullptr) {
        return;
    }
    // fetch_add returns the total before the addition, so the size is added once more: with 1000
    // held, a block of 24 usable bytes gives 1024.
    const std::size_t now = held.fetch_add(malloc_usable_size(block), std::memory_order_relaxed) +
                            malloc_usable_size(block);
    std::size_t seen = peak.load(std::memory_order_relaxed);
    // A failed exchange loads the current peak into seen, so the loop ends once now is stored or
    // another thread's peak is at least as high.
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
}

void Gave(void* block) {
    if (block != nullptr) {
        held.fetch_sub(malloc_usable_size(block), std::memory_order_relaxed);
    }
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
    void* block = __libc_malloc(size);
    Took(block);
    return block;
}

void* calloc(std::size_t count, std::size_t size) {
    void* block = __libc_calloc(count, size);
    Took(block);
    return block;
}

void* realloc(void* block, std::size_t size) {
    // Read before the call, since the old block may be gone after it.
    const std::size_t before = block != nullptr ? malloc_usable_size(block) : 0;
    void* moved = __libc_realloc(block, size);
    // Null for a non-zero size is a failure that leaves the old block alive and counted. The old
    // size comes off before the new one goes on, so the peak doesn't count both.
    if (moved != nullptr || size == 0) {
        held.fetch_sub(before, std::memory_order_relaxed);
        Took(moved);
    }
    return moved;
}

void free(void* block) {
    // The size can only be read while the block is still allocated.
    Gave(block);
    __libc_free(block);
}

void* memalign(std::size_t alignment, std::size_t size) {
    void* block = __libc_memalign(alignment, size);
    Took(block);
    return block;
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
    // The memalign wrapper already counts the block; noting it here too would count it twice.
    return memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    void* block = memalign(alignment, size);
    if (block == nullptr) {
        return ENOMEM;
    }
    *out = block;
    return 0;
}

}  // extern "C"

namespace penmark::bench {

std::size_t AllocatedBytes() {
    return held.load(std::memory_order_relaxed);
}

std::size_t PeakAllocatedBytes() {
    return peak.load(std::memory_order_relaxed);
}

void ResetPeak() {
    peak.store(held.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

}  // namespace penmark::bench
