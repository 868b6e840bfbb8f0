#include "window/table.h"

#include "support/rowlists.h"
#include "support/stdoutcapture.h"
#include "support/tablesupport.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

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

const QStringList kAllEntries{"克隆所选行", "克隆所选列", "增加空白行", "增加空白列",
                              "删除所选行", "删除所选列", "导入csv文件", "保存csv文件"};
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

    auto *layout = qobject_cast<QHBoxLayout *>(table.layout());
    QVERIFY(layout);
    QCOMPARE(layout->count(), 1);
    QCOMPARE(layout->itemAt(0)->widget(), table.tableWidget);

    QTableWidget *grid = table.tableWidget;
    QCOMPARE(grid->rowCount(), 0);
    QCOMPARE(grid->columnCount(), 0);
    QVERIFY(grid->horizontalHeader()->isHidden());
    grid->setColumnCount(2);
    QCOMPARE(grid->horizontalHeader()->sectionResizeMode(1), QHeaderView::Stretch);
    QVERIFY(grid->verticalHeader()->isVisible());
    QCOMPARE(grid->contextMenuPolicy(), Qt::CustomContextMenu);
    QCOMPARE(grid->selectionMode(), QAbstractItemView::ExtendedSelection);
    QVERIFY(grid->editTriggers() != QAbstractItemView::NoEditTriggers);
}

void tst_TableWindow::menuEntries_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("at start") << "start" << kImportOnly;
    QTest::newRow("table loaded") << "loaded" << kAllEntries;
    QTest::newRow("import cancelled after a load") << "cancelled" << kImportOnly;
    QTest::newRow("refused file after a load") << "refused" << kImportOnly;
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
    if (state != QLatin1String("start"))
        QVERIFY(importFile(table, good));
    if (state == QLatin1String("cancelled"))
        QVERIFY(runMenuCommand(table, QStringLiteral("导入csv文件"), {steps::cancelFileDialog()}));
    if (state == QLatin1String("refused")) {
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
    if (!importing) {
        QVERIFY(importFile(table, path));
        table.tableWidget->selectRow(1);
    }

    // The command runs once the menu has closed, not inside the press.
    const QStringList before = gridContents(table.tableWidget);
    QStringList whenPressed;
    const ModalScript::Step press = [&](QWidget *menu) {
        const bool pressed = steps::pressMenuEntry(entry)(menu);
        whenPressed = gridContents(table.tableWidget);
        return pressed;
    };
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
    QCOMPARE(grid->parent(), window);
    QVERIFY(window->indexOfChild(grid) >= 0);
}

void tst_TableWindow::editingInPlaceKeepsText()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.csv"));
    writeBytes(path, "a,b\n1\n");
    Table table;
    table.show();
    QVERIFY(importFile(table, path));
    table.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&table));

    QTableWidget *grid = table.tableWidget;
    grid->setFocus();
    for (const QPoint cell : {QPoint(0, 0), QPoint(1, 1)}) { // an item, then an empty cell
        grid->setCurrentCell(cell.x(), cell.y());
        QTest::keyClick(grid, Qt::Key_F2);
        QWidget *editor = QApplication::focusWidget();
        QVERIFY(editor && editor != grid);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QStringLiteral("edited"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), grid);
    }
    QCOMPARE(gridContents(grid), (QStringList{"edited|b", "1|edited"}));
    QCOMPARE(rowLists(table.data), (QList<QStringList>{{"a", "b"}, {"1"}}));
}

QTEST_MAIN(tst_TableWindow)
#include "tst_table_window.moc"
