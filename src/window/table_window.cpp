// Table: the window, its grid and the context menu.
#include "window/table.h"

#include "grid/cellitem.h"
#include "platform/consoleout.h"
#include "platform/memoryinfo.h"
#include "window/menuentries.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>

namespace {

// QAccessibleWidget would call a plain QWidget QAccessible::Client, an area
// inside another window; this one is the window.
QAccessibleInterface *windowAccessible(const QString &className, QObject *object)
{
    if (className != QLatin1String(Table::staticMetaObject.className()) || !object || !object->isWidgetType())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
}

} // namespace

Table::Table()
    : QWidget(nullptr)
{
    QAccessible::installFactory(windowAccessible); // once: a factory installed again is ignored
    initUI();
}

void Table::initUI()
{
    setWindowTitle(QStringLiteral("OrvanelV1.1   by Vellaquin(Tormelind)"));
    showMaximized();

    auto *layout = new QHBoxLayout;
    tableWidget = new Grid;
    // QTableModel::createItem clones it for a cell typed into without an item.
    tableWidget->setItemPrototype(new CellItem);
    layout->addWidget(tableWidget);

    tableWidget->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    tableWidget->horizontalHeader()->setVisible(false);

    tableWidget->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tableWidget, &QTableWidget::customContextMenuRequested, this, &Table::generateMenu);

    setLayout(layout);
}

void Table::generateMenu(const QPoint &pos)
{
    using Command = void (Table::*)();
    const bool loaded = !data.isEmpty();
    QMenu menu;
    QHash<QAction *, Command> commands;
    for (const MenuEntry &entry : kMenuEntries) {
        if (loaded || !entry.needsTable)
            commands.insert(menu.addAction(QString::fromUtf8(entry.text)), entry.command);
    }

    // QAction::trigger, as assistive tools press an entry, neither closes the menu
    // nor makes exec() return it: the first one triggered is run after exec().
    QAction *pressed = nullptr;
    connect(&menu, &QMenu::triggered, &menu, [&menu, &pressed](QAction *action) {
        if (!pressed)
            pressed = action;
        menu.close();
    });
    QAction *chosen = menu.exec(tableWidget->mapToGlobal(pos));
    if (!chosen)
        chosen = pressed;
    if (!chosen) {
        // The fixed line for a menu closed without a choice, which scripts
        // that read the editor's output look for.
        consoleout::writeLine(QStringLiteral("123123123123"));
        return;
    }
    (this->*commands.value(chosen))();
}

void Table::showNotice(const QString &text)
{
    QMessageBox::information(this, QStringLiteral("提示"), text, QMessageBox::Yes);
}

void Table::reportFailure(const QString &text)
{
    consoleout::writeLine(text);
    showNotice(text);
}

QString Table::memoryRefusal(qint64 needed,
                             const std::function<QString(qint64 neededMb, qint64 availableMb)> &refusal) const
{
    tableWidget->waitForRemovedItems(); // what the last command removed is freed first
    std::int64_t available = 0;
    if (memoryinfo::fits(needed, &available))
        return QString();
    // Whole megabytes: what is needed rounded up, what is left down.
    constexpr qint64 kMiB = qint64(1) << 20;
    return refusal((needed + kMiB - 1) / kMiB, available / kMiB);
}
