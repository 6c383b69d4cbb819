// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/SignatureChoice.h"

namespace penmark::config {

namespace {
// Converts between list entries counted from 0 and slots counted from 1; an input outside the
// three slots leaves the stored TelSign text as it was.
constexpr int kSlots = 3;
}  // namespace

int MatchSlot(int listIndex) {
    return listIndex >= 0 && listIndex < kSlots ? listIndex + 1 : 0;
}

int ListIndexForSlot(int slot) {
    return slot >= 1 && slot <= kSlots ? slot - 1 : -1;
}

QString TelSignToStore(int listIndex, const QString& storedTelSign) {
    const int slot = MatchSlot(listIndex);
    return slot != 0 ? QString::number(slot) : storedTelSign;
}

}  // namespace penmark::config
