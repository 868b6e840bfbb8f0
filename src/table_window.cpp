// Table: the window, its grid and the context menu.
#include "table.h"

#include "cellitem.h"
#include "core/consoleout.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QTableWidget>

Table::Table()
    : QWidget(nullptr)
{
    initUI();
}

void Table::initUI()
{
    setWindowTitle(QStringLiteral("OrvanelV1.1   by Vellaquin(Tormelind)"));
    // The window is made visible from here, so constructing a Table is enough to show it.
    showMaximized();

    auto *layout = new QHBoxLayout;
    // Starts with no rows or columns.
    tableWidget = new QTableWidget(0, 0);
    // Cells typed into where there was no item get the same light item.
    tableWidget->setItemPrototype(new CellItem);
    layout->addWidget(tableWidget);

    // The columns share the grid's width between them. Hiding the header on the next line does not
    // stop it from sizing them.
    tableWidget->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    tableWidget->horizontalHeader()->setVisible(false);

    // Without this policy the grid would not emit customContextMenuRequested, and generateMenu
    // would never run.
    tableWidget->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tableWidget, &QTableWidget::customContextMenuRequested, this, &Table::generateMenu);

    // Installing the layout makes the grid a child of this window, which then deletes it.
    setLayout(layout);
}

void Table::generateMenu(const QPoint &pos)
{
    using Command = void (Table::*)();
    struct Entry {
        const char *text;
        Command command;
        bool needsTable;
    };
    // The menu lists its entries in this order. needsTable marks those that are left out until
    // rows have been loaded.
    static const Entry entries[] = {
        {"克隆所选行", &Table::copy_rows, true},
        {"克隆所选列", &Table::copy_cols, true},
        {"增加空白行", &Table::add_line, true},
        {"增加空白列", &Table::add_col, true},
        {"删除所选行", &Table::del_lines, true},
        {"删除所选列", &Table::del_cols, true},
        {"导入csv文件", &Table::slot_btn_chooseFile, false},
        {"保存csv文件", &Table::save_csv, true},
    };

    // With data empty, only the import entry passes the test in the loop, so the menu has one item
    // instead of eight.
    const bool loaded = !data.isEmpty();
    QMenu menu;
    // Keyed by action because exec() returns the chosen QAction, from which the last line looks up
    // the method to call.
    QHash<QAction *, Command> commands;
    for (const Entry &entry : entries) {
        if (loaded || !entry.needsTable)
            commands.insert(menu.addAction(QString::fromUtf8(entry.text)), entry.command);
    }

    // Blocks until the menu closes, and gives null when it is dismissed without a choice.
    QAction *chosen = menu.exec(tableWidget->mapToGlobal(pos));
    if (!chosen) {
        consoleout::writeLine(QStringLiteral("123123123123"));
        return;
    }
    (this->*commands.value(chosen))();
}

void Table::showNotice(const QString &text)
{
    QMessageBox::information(this, QStringLiteral("提示"), text, QMessageBox::Yes);
}
