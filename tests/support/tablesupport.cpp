/*
 * Drives a Table window through its context menu, file dialogs and message boxes, and reads the
 * resulting grid back as text. The step builders return closures that ModalScript runs one at a
 * time, inside the event loop of the widget each one answers, while the call that opened the
 * widget is still blocked. Steps must therefore be queued before the right-click, an order
 * runMenuSteps keeps; the import, save and menu-listing helpers reach it through runMenuCommand. A
 * step that returns false marks the script failed and gets its widget closed.
 */
#include "support/tablesupport.h"

#include "window/longwork.h"
#include "window/table.h"

#include "format/csvformat.h"
#include "platform/linebreak.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

const QByteArray kFixtureFile = "h1,h2,h3\na,,c\nd,e\ng,h,i\n";
const QStringList kFixtureGrid{"h1|h2|h3", "a||c", "d|e|<>", "g|h|i"};
const QStringList kAllEntries{"克隆所选行", "克隆所选列", "增加空白行",  "增加空白列",
                              "删除所选行", "删除所选列", "导入csv文件", "保存csv文件"};
const QByteArray kEarlierFile = "o1,o2,o3\nx,y,z\np,q,r";
const QStringList kEarlierGrid{"o1|o2|o3", "x|y|z", "p|q|r"};

namespace steps {

// A text the menu does not offer also ends in Escape, and the step still counts as run; the steps
// queued after it then stay unused, which makes the script unfinished. The closure keeps the
// offered pointer, so the list must outlive the script; entries are appended to what it already
// holds.
ModalScript::Step chooseMenuEntry(const QString &text, QStringList *offered)
{
    return [text, offered](QWidget *widget) {
        auto *menu = qobject_cast<QMenu *>(widget);
        if (!menu)
            return false;
        QAction *chosen = nullptr;
        for (QAction *action : menu->actions()) {
            if (offered)
                offered->append(action->text());
            if (action->text() == text)
                chosen = action;
        }
        if (chosen)
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(chosen).center());
        else
            QTest::keyClick(menu, Qt::Key_Escape);
        return true;
    };
}

ModalScript::Step pressMenuEntry(const QString &text)
{
    return [text](QWidget *widget) {
        if (!qobject_cast<QMenu *>(widget))
            return false;
        QAccessibleInterface *menu = QAccessible::queryAccessibleInterface(widget);
        for (int i = 0; menu && i < menu->childCount(); ++i) {
            QAccessibleInterface *entry = menu->child(i);
            if (!entry || entry->text(QAccessible::Name) != text)
                continue;
            QAccessibleActionInterface *actions = entry->actionInterface();
            const QString press = QAccessibleActionInterface::pressAction();
            if (!actions || !actions->actionNames().contains(press))
                return false;
            actions->doAction(press);
            // A menu still visible after the press fails the step, and ModalScript then closes it.
            return !widget->isVisible();
        }
        return false;
    };
}

ModalScript::Step acceptFileDialog(const QString &path, QStringList *seen)
{
    return [path, seen](QWidget *widget) {
        auto *dialog = qobject_cast<QFileDialog *>(widget);
        if (!dialog)
            return false;
        if (seen) {
            *seen << dialog->windowTitle() << dialog->directory().absolutePath()
                  << dialog->nameFilters().join(QStringLiteral(";;")) << dialog->selectedNameFilter();
        }
        // Looked up by the object name the line edit has in Qt's own dialog; a dialog without it
        // fails the step.
        auto *nameEdit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!nameEdit)
            return false;
        nameEdit->setFocus();
        // Set rather than typed: typing opens the completer's popup where
        // the folder holds files it can offer.
        nameEdit->setText(path);
        // When the path exists, Return in a save dialog opens the overwrite question in a nested
        // loop, and this call comes back only once that is answered. ModalScript clears its
        // running flag before a step starts, so the next step can run in there.
        QTest::keyClick(nameEdit, Qt::Key_Return);
        return true;
    };
}

ModalScript::Step cancelFileDialog()
{
    return [](QWidget *widget) {
        auto *dialog = qobject_cast<QFileDialog *>(widget);
        if (!dialog)
            return false;
        QTest::keyClick(dialog, Qt::Key_Escape);
        return true;
    };
}

ModalScript::Step acceptMessageBox(QString *title, QString *text)
{
    return [title, text](QWidget *widget) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (!box)
            return false;
        // Title and text are read before the click, because the click ends the box.
        if (title)
            *title = box->windowTitle();
        if (text)
            *text = box->text();
        QAbstractButton *yes = box->button(QMessageBox::Yes);
        if (!yes)
            return false;
        QTest::mouseClick(yes, Qt::LeftButton);
        return true;
    };
}

} // namespace steps

// Only the context menu event is sent, without a mouse press, which could change the selection a
// test has made. sendEvent delivers it synchronously, so it returns after the handler has.
void rightClickGrid(Table &table)
{
    QWidget *viewport = table.tableWidget->viewport();
    const QPoint pos(5, 5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
    QApplication::sendEvent(viewport, &event);
}

bool runMenuSteps(Table &table, const QList<ModalScript::Step> &steps)
{
    ModalScript script;
    for (const ModalScript::Step &step : steps)
        script.then(step);
    rightClickGrid(table);
    return script.finished();
}

bool runMenuCommand(Table &table, const QString &entry, const QList<ModalScript::Step> &after, QStringList *offered)
{
    return runMenuSteps(table, QList<ModalScript::Step>{steps::chooseMenuEntry(entry, offered)} + after);
}

bool importFile(Table &table, const QString &path)
{
    return runMenuCommand(table, QStringLiteral("导入csv文件"), {steps::acceptFileDialog(path)});
}

QString writeEarlierTable(const QString &folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("earlier.csv"));
    // The flush brings out a write error that buffering would hide until the file is closed.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(kEarlierFile) != kEarlierFile.size()
        || !file.flush())
        return QString();
    return path;
}

// A failed check returns from this function only, so a caller that must not go on has to ask
// QTest::currentTestFailed().
void loadEarlierTable(Table &table, const QString &folder)
{
    const QString path = writeEarlierTable(folder);
    QVERIFY2(!path.isEmpty(), qPrintable(folder));
    QVERIFY(importFile(table, path));
    QCOMPARE(gridContents(table.tableWidget), kEarlierGrid);
}

bool saveFile(Table &table, const QString &path)
{
    QList<ModalScript::Step> after{steps::acceptFileDialog(path)};
    // Decided before the dialog opens, as the script needs its steps in advance: a step too many
    // leaves it unfinished, and a question without a step is closed as a failure.
    if (QFileInfo::exists(path))
        after << steps::acceptMessageBox(nullptr, nullptr);
    return runMenuCommand(table, QStringLiteral("保存csv文件"), after);
}
// The file's first line is row 0 here, not a header. The fixture's short line "d,e" has no item in
// column 2 and gives "d|e|<>", while "a,,c" gives "a||c".
QStringList gridContents(const QTableWidget *grid)
{
    QStringList rows;
    for (int row = 0; row < grid->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < grid->columnCount(); ++column) {
            const QTableWidgetItem *item = grid->item(row, column);
            cells << (item ? item->text() : QStringLiteral("<>"));
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// The script's result is dropped; if no menu opens, the list comes back empty.
QStringList offeredMenuEntries(Table &table)
{
    QStringList offered;
    runMenuCommand(table, QString(), {}, &offered);
    return offered;
}

QWidget *progressWindow(const QWidget &window)
{
    return window.findChild<QWidget *>(QLatin1String(LongWork::progressWindowName));
}

QWidgetList strayWindows(const QWidget *except)
{
    QWidgetList stray;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget != except && widget->isVisible())
            stray << widget;
    }
    return stray;
}

// Works on its own copy, so constants can be passed. The text must hold bare LFs: with CR LF as
// the platform's break, "a\nb" becomes "a\r\nb", but a CR already there would be doubled.
QByteArray savedBytes(QByteArray text)
{
    return text.replace('\n', platformLineBreak());
}
