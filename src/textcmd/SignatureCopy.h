// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Puts stored signature n (1, 2 or 3) on the clipboard exactly as stored, or
// "Please Type Your Penmark." when none is stored yet.
namespace penmark::textcmd {

void CopySignature(int n);

}  // namespace penmark::textcmd
