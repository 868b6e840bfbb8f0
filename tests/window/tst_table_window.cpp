/*
 * Shows the table window on the desktop and checks what a user or an assistive tool meets there:
 * layout, mouse selection, the entries the menu offers, and typing into cells. Tests that need a
 * table write a small CSV file to a temporary directory, import it and compare the grid
 * afterwards. Menus and dialogs are answered by ModalScript steps, which have to be set up before
 * the action that opens them. The grid and table.data are checked separately, because the grid can
 * show an edit that the loaded data does not hold.
 */
#include "window/table.h"

#include "support/rowlists.h"
#include "support/stdoutcapture.h"
#include "support/tablesupport.h"

#include <QAccessible>
#include <QHeaderView>
#include <QStyle>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <utility>

class tst_TableWindow : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void windowSetUp();
    void menuEntries_data();
    void menuEntries();
    void closingMenuUnchosenChangesNothing();
    void menuEntryPressedByAssistiveTool_data();
    void menuEntryPressedByAssistiveTool();
    void windowToAssistiveTools();
    void editingInPlaceKeepsText();
};

namespace {

// What the menu offers when there is no loaded table to work on, including after an import that
// was cancelled or refused.
const QStringList kImportOnly{"导入csv文件"};

} // namespace

void tst_TableWindow::cleanup()
{
    QVERIFY(strayWindows().isEmpty());
}

void tst_TableWindow::windowSetUp()
{
    Table table;
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));

    QCOMPARE(table.windowTitle(), QStringLiteral("OrvanelV1.1   by Vellaquin(Tormelind)"));
    QVERIFY(table.isWindow());
    QVERIFY(table.windowState() & Qt::WindowMaximized);
    QVERIFY(table.data.isEmpty());

    // The grid fills the window but for the style's margin, and starts empty.
    QTableWidget *grid = table.tableWidget;
    const int margin = table.style()->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, &table);
    // Retried, because the maximized size and the layout may settle only after further events.
    QTRY_VERIFY(grid->geometry().contains(table.rect().marginsRemoved({margin, margin, margin, margin})));
    QCOMPARE(grid->rowCount(), 0);
    QCOMPARE(grid->columnCount(), 0);

    // A table shows without a column header, its first row at the top, with
    // the rows numbered and the columns sharing the grid's width.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.csv"));
    writeBytes(path, kFixtureFile);
    QVERIFY(importFile(table, path));
    QVERIFY(!grid->horizontalHeader()->isVisible());
    // The viewport starts right below the frame, so the hidden header takes up no height.
    QCOMPARE(grid->viewport()->geometry().top(), grid->frameWidth());
    QCOMPARE(grid->rowAt(0), 0);
    QVERIFY(grid->verticalHeader()->isVisible());
    const int last = grid->columnCount() - 1;
    // The right edge of the last column has to meet the viewport's edge, with neither a gap nor a
    // part to scroll to.
    QTRY_COMPARE(grid->columnViewportPosition(last) + grid->columnWidth(last), grid->viewport()->width());
    // A width that does not divide evenly leaves odd pixels: 1000 over three columns gives 333,
    // 333 and 334, hence the tolerance of 1.
    for (int column = 1; column <= last; ++column)
        QVERIFY(qAbs(grid->columnWidth(column) - grid->columnWidth(0)) <= 1);

    // Shift+click extends the selection and Ctrl+click adds to it (editing
    // in place is editingInPlaceKeepsText's).
    QWidget *viewport = grid->viewport();
    // Gives viewport coordinates, which the clicks on the viewport below can use directly.
    const auto cellAt
        = [grid](int row, int column) { return grid->visualRect(grid->model()->index(row, column)).center(); };
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, cellAt(0, 0));
    // Spans the block from (0, 0) to (1, 1), four cells; the Ctrl+click then adds (3, 2) without
    // dropping them, which makes five.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, cellAt(1, 1));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, cellAt(3, 2));
    QList<QPoint> selected; // x is the row, y the column
    for (const QModelIndex &index : grid->selectionModel()->selectedIndexes())
        selected << QPoint(index.row(), index.column());
    // The selection model promises no order for its indexes, so they are sorted by row, then
    // column, before the comparison.
    std::sort(selected.begin(), selected.end(),
              [](QPoint a, QPoint b) { return std::make_pair(a.x(), a.y()) < std::make_pair(b.x(), b.y()); });
    QCOMPARE(selected, (QList<QPoint>{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {3, 2}}));

    // A right-click from the desktop, not an event sent to the grid, opens
    // the menu.
    QStringList offered;
    // Set up before the click, since it has to deal with the menu that the click opens.
    ModalScript script;
    script.then(steps::chooseMenuEntry(QString(), &offered));
    // The event goes to the native window, so the cell's position is mapped from the viewport to
    // the window first.
    QTest::mouseClick(table.windowHandle(), Qt::RightButton, Qt::NoModifier, viewport->mapTo(&table, cellAt(3, 2)));
    QVERIFY(script.finished());
    QCOMPARE(offered, kAllEntries);
}

void tst_TableWindow::menuEntries_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("at start") << "start" << kImportOnly;
    QTest::newRow("table loaded") << "loaded" << kAllEntries;
    // The old table is still in the grid after a cancelled or refused import, yet only the import
    // is offered: the menu does not go by what the grid shows.
    QTest::newRow("import cancelled after a load") << "cancelled" << kImportOnly;
    QTest::newRow("refused file after a load") << "refused" << kImportOnly;
    // The reverse case: the grid has no rows left, but all entries stay.
    QTest::newRow("every row deleted") << "emptied" << kAllEntries;
}

void tst_TableWindow::menuEntries()
{
    QFETCH(QString, state);
    QFETCH(QStringList, entries);

    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.csv"));
    const QString bad = dir.filePath(QStringLiteral("bad.csv"));
    writeBytes(good, "a,b\n1,2\n");
    writeBytes(bad, "only one line\n");

    Table table;
    table.show();
    // Every other state begins with a good import, so that the later step has a loaded table to
    // act on.
    if (state != QLatin1String("start"))
        QVERIFY(importFile(table, good));
    if (state == QLatin1String("cancelled"))
        QVERIFY(runMenuCommand(table, QStringLiteral("导入csv文件"), {steps::cancelFileDialog()}));
    if (state == QLatin1String("refused")) {
        // A refused file takes two steps, the file dialog and then the message box that reports
        // it.
        QVERIFY(runMenuCommand(table, QStringLiteral("导入csv文件"),
                               {steps::acceptFileDialog(bad), steps::acceptMessageBox(nullptr, nullptr)}));
    }
    if (state == QLatin1String("emptied")) {
        table.tableWidget->selectAll();
        QVERIFY(runMenuCommand(table, QStringLiteral("删除所选行")));
        QCOMPARE(table.tableWidget->rowCount(), 0);
    }

    QCOMPARE(offeredMenuEntries(table), entries);
    // Whatever the state, the grid still shows the last loaded table.
    if (state == QLatin1String("cancelled") || state == QLatin1String("refused"))
        QCOMPARE(gridContents(table.tableWidget), (QStringList{"a|b", "1|2"}));
}

void tst_TableWindow::closingMenuUnchosenChangesNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.csv"));
    writeBytes(path, "a,b\n1,2\n");
    Table table;
    table.show();
    QVERIFY(importFile(table, path));

    // Starts after the import so that its lines are not captured; closing the menu without a
    // choice prints the one line expected below.
    StdoutCapture output;
    QVERIFY(runMenuCommand(table, QString()));
    QCOMPARE(output.lines(), QStringList{"123123123123"});
    QCOMPARE(gridContents(table.tableWidget), (QStringList{"a|b", "1|2"}));
    QVERIFY(!table.data.isEmpty());
}

void tst_TableWindow::menuEntryPressedByAssistiveTool_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("grid");
    QTest::addColumn<QStringList>("output");

    const QStringList loaded{"a|b", "1|2"};
    QTest::newRow("import") << "导入csv文件" << loaded
                            << QStringList{"", "你选择的文件为:", "<file>", "文件筛选器类型:  CSV Files (*.csv)"};
    QTest::newRow("add a blank row") << "增加空白行" << (loaded + QStringList{"<>|<>"}) << QStringList();
    QTest::newRow("clone the selected row") << "克隆所选行" << (loaded + QStringList{"1|2"}) << QStringList();
    QTest::newRow("save") << "保存csv文件" << loaded << QStringList();
}

void tst_TableWindow::menuEntryPressedByAssistiveTool()
{
    QFETCH(QString, entry);
    QFETCH(QStringList, grid);
    QFETCH(QStringList, output);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.csv"));
    const QString saved = dir.filePath(QStringLiteral("saved.csv"));
    writeBytes(path, "a,b\n1,2\n");
    output.replaceInStrings(QStringLiteral("<file>"), path);
    const bool importing = entry == QStringLiteral("导入csv文件");

    Table table;
    table.show();
    // The import case starts from an empty window, so a filled grid can only come from the pressed
    // entry. The other cases need a table, and row 1 is the one that the clone case copies.
    if (!importing) {
        QVERIFY(importFile(table, path));
        table.tableWidget->selectRow(1);
    }

    // The command runs once the menu has closed, not inside the press.
    const QStringList before = gridContents(table.tableWidget);
    QStringList whenPressed;
    // Reads the grid right after the press, while the step is still running. A command that ran
    // inside the press would already show here and differ from before. The lambda captures by
    // reference, so entry, table and whenPressed must outlive the script.
    const ModalScript::Step press = [&](QWidget *menu) {
        const bool pressed = steps::pressMenuEntry(entry)(menu);
        whenPressed = gridContents(table.tableWidget);
        return pressed;
    };
    // Import and save open a file dialog after the menu, so they need a second step; the others
    // end with the press.
    QList<ModalScript::Step> steps{press};
    if (importing)
        steps << steps::acceptFileDialog(path);
    if (entry == QStringLiteral("保存csv文件"))
        steps << steps::acceptFileDialog(saved);

    StdoutCapture capture;
    QVERIFY(runMenuSteps(table, steps));
    QCOMPARE(whenPressed, before);
    QCOMPARE(capture.lines(), output); // no line for a menu closed unchosen
    QVERIFY(!QApplication::activePopupWidget());
    QCOMPARE(gridContents(table.tableWidget), grid);
    QVERIFY(!table.data.isEmpty());
    if (entry == QStringLiteral("保存csv文件"))
        QCOMPARE(readBytes(saved), savedBytes("a,b\n1,2"));
}

void tst_TableWindow::windowToAssistiveTools()
{
    Table table;
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));

    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&table);
    QVERIFY(window);
    QCOMPARE(window->object(), &table);
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("OrvanelV1.1   by Vellaquin(Tormelind)"));
    QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(table.tableWidget);
    QVERIFY(grid);
    // Checks the link upwards, and the next check the one downwards; a tool may walk the tree
    // either way.
    QCOMPARE(grid->parent(), window);
    QVERIFY(window->indexOfChild(grid) >= 0);
}

void tst_TableWindow::editingInPlaceKeepsText()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.csv"));
    // The second line has one field, so cell (1, 1) starts without an item and editing has to
    // create one.
    writeBytes(path, "a,b\n1\n");
    Table table;
    table.show();
    QVERIFY(importFile(table, path));
    // The editor is found through the focus widget, which exists only while one of the
    // application's windows is active.
    table.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&table));

    QTableWidget *grid = table.tableWidget;
    grid->setFocus();
    for (const QPoint cell : {QPoint(0, 0), QPoint(1, 1)}) { // an item, then an empty cell
        grid->setCurrentCell(cell.x(), cell.y());
        QTest::keyClick(grid, Qt::Key_F2);
        QWidget *editor = QApplication::focusWidget();
        QVERIFY(editor && editor != grid);
        // Selects the old text so that typing replaces it; otherwise "a" could end up as part of
        // the new text.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QStringLiteral("edited"));
        QTest::keyClick(editor, Qt::Key_Return);
        // Waits until the editor has closed and the grid has the focus again, or the next F2 could
        // come too early.
        QTRY_COMPARE(QApplication::focusWidget(), grid);
    }
    QCOMPARE(gridContents(grid), (QStringList{"edited|b", "1|edited"}));
    // Typing changes the grid alone: the loaded data keeps "a", and its second row still has one
    // field.
    QCOMPARE(rowLists(table.data), (QList<QStringList>{{"a", "b"}, {"1"}}));
}

QTEST_MAIN(tst_TableWindow)
#include "tst_table_window.moc"
