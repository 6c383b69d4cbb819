// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The configuration window's list of signatures holds the three display names in slot order, so
// entry k (from 0) stands for slot k + 1 whatever the names are: two equal names, or a name
// edited after the list was filled, still select their own slot.
namespace penmark::config {

// The slot (1, 2 or 3) of a list entry; 0 for no entry (-1, nothing selected) or an index beyond
// the three entries.
int MatchSlot(int listIndex);

// The list entry that shows a slot: 0, 1 or 2 for slots 1, 2 and 3; -1 (no selection) for any
// other value.
int ListIndexForSlot(int slot);

// The TelSign text to store for the list's selection: the slot's decimal text ("1", "2", "3"),
// or, when nothing is selected, the stored text exactly as it was read.
QString TelSignToStore(int listIndex, const QString& storedTelSign);

}  // namespace penmark::config
