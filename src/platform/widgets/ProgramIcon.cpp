// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/widgets/ProgramIcon.h"

#include <QString>

namespace penmark::platform {

// The icon is put together from three resource images on the first call and kept in a static that
// later calls copy.
QIcon ProgramIcon() {
    static const QIcon icon = [] {
        QIcon i;
        for (const char* size : {"16", "32", "48"}) {
            i.addFile(QStringLiteral(":/icons/penmark-%1.png").arg(QLatin1String(size)));
        }
        return i;
    }();
    return icon;
}

}  // namespace penmark::platform
