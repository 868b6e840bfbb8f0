#ifndef MENUENTRIES_H
#define MENUENTRIES_H

#include "window/table.h"

#include <QString>
#include <array>

// The grid's context menu, in order; an entry's text names its command in
// messages too.
struct MenuEntry {
    const char *text; // UTF-8
    void (Table::*command)();
    bool needsTable; // offered only once a file is loaded
};

extern const std::array<MenuEntry, 8> kMenuEntries;

// The text of the entry that runs the command.
QString menuText(void (Table::*command)());

#endif
