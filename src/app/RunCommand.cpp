// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/RunCommand.h"

#include <QAction>
#include <QMenu>

#include "app/MainForm.h"

namespace penmark::app {

// Matches by object name, so "quote" finds the action that AddMenu named "menuRefDef"; a rename
// must change both tables.
QAction* MenuEntryOf(const MainForm& main, const Command& command) {
    return main.menuFile->findChild<QAction*>(QLatin1String(command.menuEntry),
                                              Qt::FindDirectChildrenOnly);
}

void RunCommand(MainForm& main, const Command& command) {
    if (QAction* entry = MenuEntryOf(main, command)) {
        // ConnectMenu's handler waits for a clipboard read under way, so the command may run after
        // this returns.
        entry->trigger();
    } else {
        qWarning("Penmark: the command %s has no menu entry %s", command.name, command.menuEntry);
    }
}

}  // namespace penmark::app
