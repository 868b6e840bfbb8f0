#include "window/menuentries.h"

const std::array<MenuEntry, 8> kMenuEntries = {{
    {"克隆所选行", &Table::copy_rows, true},
    {"克隆所选列", &Table::copy_cols, true},
    {"增加空白行", &Table::add_line, true},
    {"增加空白列", &Table::add_col, true},
    {"删除所选行", &Table::del_lines, true},
    {"删除所选列", &Table::del_cols, true},
    {"导入csv文件", &Table::slot_btn_chooseFile, false},
    {"保存csv文件", &Table::save_csv, true},
}};

QString menuText(void (Table::*command)())
{
    for (const MenuEntry &entry : kMenuEntries) {
        if (entry.command == command)
            return QString::fromUtf8(entry.text);
    }
    Q_UNREACHABLE();
}
