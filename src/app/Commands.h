// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The commands of the tray menu that can be given on the command line, in one table: the
// parser, the usage and help texts, the manual page check and RunCommand all read it. A new
// command is one row here plus its menu entry and handler on MainForm (docs/architecture.md,
// "Adding a command").
namespace penmark::app {

struct Command {
    // How the command travels to the running copy over the single-instance channel.
    const char* name;
    // Its option, without the dashes. Rows may share one option that takes a value; the value
    // then picks the row.
    const char* option;
    // The option's value name in the help (nullptr: the option takes none), and the value
    // that picks this row.
    const char* valueName;
    const char* value;
    // The option's line in --help; the first row of an option gives it.
    const char* help;
    // The object name of the tray menu entry the command triggers.
    const char* menuEntry;
};

// In the order --help and the usage line list them.
inline constexpr Command kCommands[] = {
    {"signature 1", "signature", "N", "1", "Copy signature N (1, 2 or 3) to the clipboard.",
     "menuSig1"},
    {"signature 2", "signature", "N", "2", nullptr, "menuSig2"},
    {"signature 3", "signature", "N", "3", nullptr, "menuSig3"},
    {"quote", "quote", nullptr, nullptr,
     "Quote the clipboard text with the default quotation symbol.", "menuRefDef"},
    {"quote-with", "quote-with", nullptr, nullptr,
     "Open the window that asks for a quotation symbol.", "menuRef"},
    {"unquote", "unquote", nullptr, nullptr,
     "Take one level of the default quotation symbol off the clipboard text.", "menuUnquote"},
    {"wrap", "wrap", nullptr, nullptr, "Break the clipboard text's long lines for a mail.",
     "menuWrap"},
    {"mail-check", "mail-check", nullptr, nullptr,
     "List the clipboard text's characters an ISO-2022-JP mail cannot carry.", "menuMailCheck"},
    {"memo", "memo", nullptr, nullptr, "Open the telephone memo window.", "menuTel"},
    {"configure", "configure", nullptr, nullptr, "Open the configuration window.", "menuCfg"},
    {"about", "about", nullptr, nullptr, "Open the About window.", "menuAbout"},
};

}  // namespace penmark::app
