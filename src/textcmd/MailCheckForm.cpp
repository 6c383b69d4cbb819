// SPDX-License-Identifier: GPL-3.0-or-later
#include "textcmd/MailCheckForm.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <optional>

#include "clipboard/Clipboard.h"
#include "platform/wayland/WaylandSession.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/TextInput.h"
#include "textcmd/MailCheck.h"
#include "textcmd/MailClipboard.h"

namespace penmark::textcmd {

namespace {

// "U+2460", "U+1F468 U+200D U+1F469": the code points of a finding.
QString CodePoints(const QString& characters) {
    QStringList points;
    // toUcs4 joins surrogate pairs, so a character beyond U+FFFF gives one entry here, not two.
    for (char32_t c : characters.toUcs4()) {
        // Four is the least width, not a fixed one: 0xA5 is padded to U+00A5, while 0x1F468 keeps
        // its five digits. The hex digits come out in lower case, hence toUpper.
        points
            << QStringLiteral("U+%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')).toUpper();
    }
    return points.join(u' ');
}

}  // namespace

MailCheckForm::MailCheckForm(QWidget* parent) : Form(parent) {
    SetUpWindow();
    AddControls();
    // AddControls has to run before this, since it is what sets the Replace and Close pointers.
    connect(Replace, &QPushButton::clicked, this, &MailCheckForm::Replace_Click);
    connect(Close, &QPushButton::clicked, this, &MailCheckForm::Close_Click);
}

MailCheckForm::~MailCheckForm() = default;

void MailCheckForm::SetUpWindow() {
    setObjectName(QStringLiteral("MailCheck"));
    setWindowTitle(QStringLiteral("Penmark[Mail Check]"));
    SetClientSize(7200, 4200);
}

void MailCheckForm::AddControls() {
    // Each rectangle is left, top, width and height in the units of SetClientSize: 120 + 6960
    // leaves a margin of 120 at the right of the 7200.
    Summary = Add<QLabel>(this, "Summary", {120, 120, 6960, 480});
    Summary->setWordWrap(true);
    List = Add<QTreeWidget>(this, "List", {120, 660, 6960, 2880});
    List->setRootIsDecorated(false);
    List->setUniformRowHeights(true);
    // Show fills its rows in this same order; a column added or moved here must change there too.
    List->setHeaderLabels({QStringLiteral("Line"), QStringLiteral("Column"),
                           QStringLiteral("Character"), QStringLiteral("Code"),
                           QStringLiteral("Becomes")});
    List->header()->setStretchLastSection(true);
    Replace = Add<QPushButton>(this, "Replace", {4440, 3660, 1260, 375}, QStringLiteral("Replace"));
    Close = Add<QPushButton>(this, "Close", {5820, 3660, 1260, 375}, QStringLiteral("Close"));
}

void MailCheckForm::Check(const QString& text) {
    text_ = text;
    Show(QString());
}

// Checks text_ afresh on each call, so a caller that has a new text must store it in text_ first.
void MailCheckForm::Show(const QString& done) {
    const MailCheckResult result = MailCheck(text_);
    List->clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(result.findings.size()));
    for (const MailFinding& finding : result.findings) {
        rows << new QTreeWidgetItem(QStringList{
            QString::number(finding.line), QString::number(finding.column), finding.text,
            CodePoints(finding.text),
            finding.replacement.isEmpty() ? QStringLiteral("(none)") : finding.replacement});
    }
    List->addTopLevelItems(rows);
    QString summary;
    // Asked before the total, because an empty text has no findings either and would be reported
    // as fit to send.
    if (text_.isEmpty()) {
        summary = QStringLiteral("The clipboard holds no text.");
    } else if (result.total == 0) {
        summary = QStringLiteral("Every character of the text can be sent in an ISO-2022-JP mail.");
    } else {
        // With 3 findings of which 2 have a replacement this reads "3 characters of the text
        // cannot be sent in an ISO-2022-JP mail; 2 have a replacement."
        summary = QStringLiteral("%1 of the text cannot be sent in an ISO-2022-JP mail; %2.")
                      .arg(result.total == 1 ? QStringLiteral("1 character")
                                             : QStringLiteral("%1 characters").arg(result.total),
                           result.replaceable == 0 ? QStringLiteral("none has a replacement")
                           : result.replaceable == result.total
                               ? QStringLiteral("each has a replacement")
                               : QStringLiteral("%1 have a replacement").arg(result.replaceable));
        const auto listed = static_cast<qsizetype>(result.findings.size());
        // The total goes on counting past the list's limit: 12000 findings give 10000 rows and
        // this note.
        if (listed < result.total) {
            summary += QStringLiteral(" The first %1 are listed.").arg(listed);
        }
    }
    Summary->setText(done.isEmpty() ? summary : done + u' ' + summary);
    // Goes by the count over the whole text, so findings beyond the listed ones can be replaced as
    // well.
    Replace->setEnabled(result.replaceable > 0);
    Replace->setDefault(result.replaceable > 0);
}

void MailCheckForm::Replace_Click() {
    platform::CommitComposition();
    const std::optional<QString> now = ClipboardTextToCheck();
    if (!now) {
        return;
    }
    // Replacing works from text_, so going on with a different clipboard would overwrite the newer
    // text with the older one.
    if (*now != text_) {
        text_ = *now;
        Show(
            QStringLiteral("The clipboard changed after it was checked: nothing was replaced, and "
                           "its new text is listed."));
        return;
    }
    // Asked before Clear, so that a refusal here leaves the clipboard's content in place.
    if (!platform::ClipboardWritableNow()) {
        platform::MessageBox(
            QStringLiteral("The desktop did not let Penmark change the clipboard just now.\n"
                           "Nothing was replaced. Press Replace again."),
            QStringLiteral("Penmark"), platform::MB_OK | platform::MB_ICONWARNING);
        return;
    }
    // A limit of 0 gives the counts alone, without working out lines and columns. Taken while
    // text_ is still the old text, as the check in Show afterwards counts only what is left.
    const qsizetype replaceable = MailCheck(text_, 0).replaceable;
    QString replaced = ReplaceForMail(text_);
    clipboard::Clear();
    if (!clipboard::SetText(replaced)) {
        // The user has been told that the desktop refused the text; the list stays as it was.
        Show(QStringLiteral("Nothing was replaced."));
        return;
    }
    // Stored only once SetText has succeeded, so that the next press compares the clipboard with
    // the text put there.
    text_ = std::move(replaced);
    Show(replaceable == 1
             ? QStringLiteral("1 character was replaced on the clipboard.")
             : QStringLiteral("%1 characters were replaced on the clipboard.").arg(replaceable));
}

void MailCheckForm::Close_Click() {
    platform::CommitComposition();
    Unload();
}

}  // namespace penmark::textcmd
