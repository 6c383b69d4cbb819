// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

// Counts the bytes the process holds from the C allocator (which Qt's strings and operator new
// use), and the most it held since the last reset. Linked into the benchmark only.
namespace penmark::bench {

std::size_t AllocatedBytes();
std::size_t PeakAllocatedBytes();
// Starts a new peak from what is held now.
void ResetPeak();

}  // namespace penmark::bench
