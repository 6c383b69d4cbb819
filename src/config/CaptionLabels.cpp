// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/CaptionLabels.h"

#include <QLabel>

#include "config/CaptionFit.h"

namespace penmark::config {

// Collects the geometry of the label's direct siblings, hidden ones included, and resizes the
// label around them.
void FitCaption(QLabel* label, const QSize& container) {
    QList<QRect> others;
    for (const QWidget* sibling :
         label->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (sibling != label) {
            others << sibling->geometry();
        }
    }
    // The present geometry counts as the design, so a repeated call cannot shrink a grown label.
    const QRect design = label->geometry();
    label->setGeometry(FittedCaption(design, label->sizeHint(),
                                     CaptionRoom(design, others, container, kCaptionGap)));
}

}  // namespace penmark::config
