// The linear-time grid operations leave the grid, its selection and its
// current cell exactly as the toolkit's one-at-a-time operations do.
#include "format/csvformat.h"
#include "grid/cellitem.h"
#include "grid/grid.h"
#include "support/formattext.h"
#include "grid/gridtext.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <functional>

class tst_GridOps : public QObject
{
    Q_OBJECT

private slots:
    void matchesOneAtATime_data();
    void matchesOneAtATime();
    void editorThroughRemoval_data();
    void editorThroughRemoval();
    void removedItemsDeleted_data();
    void removedItemsDeleted();
    void cellItemBehavesLikeAnyItem_data();
    void cellItemBehavesLikeAnyItem();
    void fileTextInPieces_data();
    void fileTextInPieces();
    void fileTextAsUtf8_data();
    void fileTextAsUtf8();
};

namespace {

// A grid with some empty cells, some items with empty text, some rows and
// columns resized, a random selection and a random current cell (or none).
void randomGrid(QTableWidget &grid, QRandomGenerator &random, int rows, int columns)
{
    grid.setRowCount(rows);
    grid.setColumnCount(columns);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const int kind = random.bounded(5);
            if (kind == 0)
                continue;
            grid.setItem(row, column,
                         new CellItem(kind == 1 ? QString() : QStringLiteral("%1:%2").arg(row).arg(column)));
        }
    }
    for (int i = random.bounded(4); i > 0; --i) {
        grid.verticalHeader()->resizeSection(random.bounded(rows), 40 + random.bounded(20));
        grid.horizontalHeader()->resizeSection(random.bounded(columns), 150 + random.bounded(50));
    }
    for (int i = random.bounded(6); i > 0; --i) {
        const int top = random.bounded(rows), left = random.bounded(columns);
        grid.setRangeSelected(
            {top, left, std::min(rows - 1, top + random.bounded(8)), std::min(columns - 1, left + random.bounded(3))},
            true);
    }
    const QModelIndex current
        = random.bounded(4) == 0 ? QModelIndex() : grid.model()->index(random.bounded(rows), random.bounded(columns));
    grid.selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
}

// Each cell's text, with a mark where it is selected or where the grid
// does not find its item where it is; the current cell; the row heights
// and column widths that differ from the default.
QStringList state(const QTableWidget &grid)
{
    QStringList lines;
    for (int row = 0; row < grid.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < grid.columnCount(); ++column) {
            const QTableWidgetItem *item = grid.item(row, column);
            const bool selected = grid.selectionModel()->isSelected(grid.model()->index(row, column));
            const bool misplaced = item && (grid.row(item) != row || grid.column(item) != column);
            cells << (item ? item->text() : QStringLiteral("<>")) + (selected ? QStringLiteral("*") : QString())
                    + (misplaced ? QStringLiteral("?") : QString());
        }
        lines << cells.join(QLatin1Char('|'));
    }
    for (const QHeaderView *header : {grid.verticalHeader(), grid.horizontalHeader()}) {
        QStringList sizes;
        for (int section = 0; section < header->count(); ++section) {
            if (header->sectionSize(section) != header->defaultSectionSize())
                sizes << QStringLiteral("%1=%2").arg(section).arg(header->sectionSize(section));
        }
        lines << sizes.join(QLatin1Char(' '));
    }
    const QModelIndex current = grid.currentIndex();
    lines << QStringLiteral("current %1 %2").arg(current.row()).arg(current.column());
    return lines;
}

// Every other row from the top: as many runs of one row.
QList<int> everyOtherRow(int runs)
{
    QList<int> rows;
    for (int run = 0; run < runs; ++run)
        rows << 2 * run;
    return rows;
}

// Each cell's open editor and its text.
QStringList openEditors(const QTableWidget &grid)
{
    QStringList editors;
    for (int row = 0; row < grid.rowCount(); ++row) {
        for (int column = 0; column < grid.columnCount(); ++column) {
            if (auto *editor = qobject_cast<QLineEdit *>(grid.indexWidget(grid.model()->index(row, column))))
                editors << QStringLiteral("editor at %1 %2: %3").arg(row).arg(column).arg(editor->text());
        }
    }
    return editors;
}

QList<int> randomNumbers(QRandomGenerator &random, int count, int limit)
{
    QList<int> numbers;
    for (int i = 0; i < count; ++i)
        numbers << random.bounded(limit);
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

} // namespace

void tst_GridOps::matchesOneAtATime_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("picks");        // how many random numbers to remove or append
    QTest::addColumn<QList<int>>("given"); // the rows "remove given rows" removes

    const QList<int> none;
    for (int seed = 0; seed < 6; ++seed) {
        QTest::addRow("remove a few rows, seed %d", seed) << "remove rows" << 30 << 4 << 3 << none;
        QTest::addRow("remove scattered rows, seed %d", seed) << "remove rows" << 150 << 3 << 90 << none;
        QTest::addRow("remove every row, seed %d", seed) << "remove all rows" << 40 << 3 << 0 << none;
        QTest::addRow("remove columns, seed %d", seed) << "remove columns" << 12 << 9 << 4 << none;
        QTest::addRow("remove every column, seed %d", seed) << "remove all columns" << 12 << 5 << 0 << none;
        QTest::addRow("append columns, seed %d", seed) << "append columns" << 12 << 4 << 3 << none;
        QTest::addRow("append row copies, seed %d", seed) << "append row copies" << 12 << 4 << 5 << none;
        QTest::addRow("append column copies, seed %d", seed) << "append column copies" << 7 << 6 << 4 << none;
    }

    // Up to 32 runs of adjacent rows go a run at a time, each copying the
    // pointers of the removed rows or, when fewer, those of the kept ones
    // before the grid changes; more runs go in one rebuild.
    const auto span = [](int first, int last) {
        QList<int> numbers;
        for (int row = first; row <= last; ++row)
            numbers << row;
        return numbers;
    };
    const QList<int> runs32 = everyOtherRow(32), runs33 = everyOtherRow(33);
    for (int seed = 0; seed < 3; ++seed) {
        QTest::addRow("remove most rows, kept rows on both sides, seed %d", seed)
            << "remove given rows" << 40 << 3 << 0 << span(2, 37);
        QTest::addRow("remove most rows from the top, seed %d", seed)
            << "remove given rows" << 40 << 3 << 0 << span(0, 35);
        QTest::addRow("remove most rows from the bottom, seed %d", seed)
            << "remove given rows" << 40 << 3 << 0 << span(4, 39);
        QTest::addRow("remove half the rows, seed %d", seed) << "remove given rows" << 40 << 3 << 0 << span(10, 29);
        QTest::addRow("remove most rows below a removed one, seed %d", seed)
            << "remove given rows" << 40 << 3 << 0 << QList<int>{1} + span(5, 38);
        QTest::addRow("remove 32 runs, seed %d", seed) << "remove given rows" << 70 << 3 << 0 << runs32;
        QTest::addRow("remove 33 runs, seed %d", seed) << "remove given rows" << 70 << 3 << 0 << runs33;
        QTest::addRow("numbers that name no row, seed %d", seed)
            << "remove given rows" << 40 << 3 << 0 << QList<int>{-1, 3, 40, 41};
    }
}

void tst_GridOps::matchesOneAtATime()
{
    QFETCH(QString, operation);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(int, picks);
    QFETCH(QList<int>, given);

    QRandomGenerator random(qHash(QString::fromLatin1(QTest::currentDataTag())));
    Grid fast;
    QTableWidget reference;
    QRandomGenerator copy = random;
    randomGrid(fast, random, rows, columns);
    randomGrid(reference, copy, rows, columns);
    QCOMPARE(state(fast), state(reference));

    const bool onRows = operation.contains(QLatin1String("row"));
    QList<int> numbers = randomNumbers(random, picks, onRows ? rows : columns);
    if (operation.contains(QLatin1String("all"))) {
        numbers.clear();
        for (int i = 0; i < (onRows ? rows : columns); ++i)
            numbers << i;
    }
    if (operation.contains(QLatin1String("given")))
        numbers = given;

    if (operation.startsWith(QLatin1String("remove"))) {
        (fast.*(onRows ? &Grid::removeRows : &Grid::removeColumns))(numbers, Progress());
        for (auto it = numbers.crbegin(); it != numbers.crend(); ++it)
            onRows ? reference.removeRow(*it) : reference.removeColumn(*it);
    } else if (operation == QLatin1String("append columns")) {
        fast.appendColumns(picks);
        for (int i = 0; i < picks; ++i)
            reference.insertColumn(reference.columnCount());
    } else if (operation == QLatin1String("append column copies")) {
        numbers << -1;
        fast.appendCopies(numbers, Qt::Horizontal);
        for (const int source : numbers) {
            const int target = reference.columnCount();
            reference.insertColumn(target);
            for (int row = 0; source >= 0 && row < rows; ++row) {
                if (const QTableWidgetItem *item = reference.item(row, source))
                    reference.setItem(row, target, new QTableWidgetItem(item->text()));
            }
        }
    } else {
        numbers << -1;
        fast.appendCopies(numbers, Qt::Vertical);
        for (const int source : numbers) {
            const int target = reference.rowCount();
            reference.insertRow(target);
            for (int column = 0; source >= 0 && column < columns; ++column) {
                if (const QTableWidgetItem *item = reference.item(source, column))
                    reference.setItem(target, column, new QTableWidgetItem(item->text()));
            }
        }
    }
    QCOMPARE(state(fast), state(reference));
}

void tst_GridOps::editorThroughRemoval_data()
{
    QTest::addColumn<bool>("onRows");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("removed");
    QTest::addColumn<int>("editedRow");
    QTest::addColumn<int>("editedColumn");

    const QList<int> runs33 = everyOtherRow(33);
    QTest::newRow("columns, the edited cell kept") << false << 12 << QList<int>{0, 2, 5} << 3 << 4;
    QTest::newRow("columns, the edited cell removed") << false << 12 << QList<int>{1, 4} << 3 << 4;
    QTest::newRow("every column") << false << 12 << QList<int>{0, 1, 2, 3, 4, 5} << 3 << 4;
    QTest::newRow("33 runs of rows, the edited cell kept below them") << true << 70 << runs33 << 67 << 2;
    QTest::newRow("33 runs of rows, the edited cell kept among them") << true << 70 << runs33 << 31 << 2;
    QTest::newRow("33 runs of rows, the edited cell removed") << true << 70 << runs33 << 30 << 2;
    QTest::newRow("a run of rows, the edited cell kept") << true << 30 << QList<int>{2, 3, 4} << 20 << 1;
    QTest::newRow("a run of rows, the edited cell removed") << true << 30 << QList<int>{2, 3, 4} << 3 << 1;
}

// A cell being edited while rows or columns go: the toolkit keeps its
// editor, with what was typed, on the cell where it goes, and Return puts
// the text there; an editor whose cell goes is closed unsaved. The grid's
// own removal does the same.
void tst_GridOps::editorThroughRemoval()
{
    QFETCH(bool, onRows);
    QFETCH(int, rows);
    QFETCH(QList<int>, removed);
    QFETCH(int, editedRow);
    QFETCH(int, editedColumn);

    // Where the editor is and what it holds after the removal, then the
    // grid once Return has been pressed in it.
    const auto edited = [&](QTableWidget &grid, const std::function<void()> &remove) {
        QRandomGenerator random(qHash(QString::fromLatin1(QTest::currentDataTag())));
        randomGrid(grid, random, rows, 6);
        grid.show();
        grid.setCurrentCell(editedRow, editedColumn);
        grid.edit(grid.currentIndex());
        auto *editor = qobject_cast<QLineEdit *>(grid.indexWidget(grid.currentIndex()));
        if (!editor)
            return QStringList{"no editor"};
        QTest::keyClicks(editor, QStringLiteral("typed"));
        remove();
        QStringList seen = openEditors(grid);
        if (auto *open = qobject_cast<QLineEdit *>(grid.indexWidget(grid.currentIndex()))) {
            QTest::keyClick(open, Qt::Key_Return);
            // the delegate commits and closes in a queued call
            QCoreApplication::sendPostedEvents();
        }
        seen << QStringLiteral("after Return") << openEditors(grid);
        return seen + state(grid);
    };

    Grid fast;
    QTableWidget reference;
    const QStringList fastSeen = edited(fast, [&] { onRows ? fast.removeRows(removed) : fast.removeColumns(removed); });
    const QStringList referenceSeen = edited(reference, [&] {
        for (auto it = removed.crbegin(); it != removed.crend(); ++it)
            onRows ? reference.removeRow(*it) : reference.removeColumn(*it);
    });
    QVERIFY(!referenceSeen.contains(QStringLiteral("no editor")));
    QCOMPARE(fastSeen, referenceSeen);
}

namespace {

// An item that counts its deletions, and where they happened.
class CountedItem : public QTableWidgetItem
{
public:
    explicit CountedItem(std::atomic<int> &deleted)
        : deleted(deleted)
    {
    }
    ~CountedItem() override { ++deleted; }

private:
    std::atomic<int> &deleted;
};

} // namespace

void tst_GridOps::removedItemsDeleted_data()
{
    QTest::addColumn<bool>("onRows");
    QTest::addColumn<QList<int>>("removed");
    QTest::addColumn<int>("deleted"); // of 6 rows x 4 columns

    QTest::newRow("every row") << true << QList<int>{0, 1, 2, 3, 4, 5} << 24;
    QTest::newRow("the bottom rows") << true << QList<int>{4, 5} << 8;
    QTest::newRow("a middle row") << true << QList<int>{2} << 4;
    QTest::newRow("a column") << false << QList<int>{1} << 6;
    QTest::newRow("every column") << false << QList<int>{0, 1, 2, 3} << 24;
}

// Every item a removal takes from the grid is deleted once, whether the
// toolkit, the rebuild or the thread that deletes many does it; none that
// stays is.
void tst_GridOps::removedItemsDeleted()
{
    QFETCH(bool, onRows);
    QFETCH(QList<int>, removed);
    QFETCH(int, deleted);

    std::atomic<int> deletions{0};
    {
        Grid grid(6, 4);
        for (int row = 0; row < 6; ++row) {
            for (int column = 0; column < 4; ++column)
                grid.setItem(row, column, new CountedItem(deletions));
        }
        onRows ? grid.removeRows(removed) : grid.removeColumns(removed);
        grid.waitForRemovedItems();
        QCOMPARE(deletions.load(), deleted);
        for (int row = 0; row < grid.rowCount(); ++row) {
            for (int column = 0; column < grid.columnCount(); ++column)
                QVERIFY(grid.item(row, column)->text().isEmpty()); // each still a live item
        }
    }
    QCOMPARE(deletions.load(), 24);
}

void tst_GridOps::cellItemBehavesLikeAnyItem_data()
{
    QTest::addColumn<bool>("loaded");
    QTest::newRow("text of its own") << false;
    QTest::newRow("field of a loaded file") << true;
}

void tst_GridOps::cellItemBehavesLikeAnyItem()
{
    QFETCH(bool, loaded);

    Grid grid(2, 2);
    if (loaded) {
        const csvformat::ParseResult parsed = formattext::parseText(QStringLiteral("甲,b\nc,d"));
        grid.fill(parsed.rows, parsed.columnCount);
    } else {
        grid.setItem(0, 0, new CellItem(QStringLiteral("甲")));
        grid.setItem(1, 1, new CellItem(QStringLiteral("d")));
    }
    QTableWidgetItem *item = grid.item(0, 0);
    QCOMPARE(item->text(), QStringLiteral("甲"));
    QCOMPARE(item->data(Qt::EditRole).toString(), QStringLiteral("甲"));

    // A copy for the same grid, as the clone commands place it.
    grid.setRowCount(3);
    QTableWidgetItem *copy = CellItem::textCopyOf(item);
    grid.setItem(2, 0, copy);
    QCOMPARE(copy->text(), QStringLiteral("甲"));

    // An edit through the model, as the in-place editor makes it, reaches the view.
    QSignalSpy changed(grid.model(), &QAbstractItemModel::dataChanged);
    QSignalSpy itemChanged(&grid, &QTableWidget::itemChanged);
    QVERIFY(grid.model()->setData(grid.model()->index(0, 0), QStringLiteral("乙"), Qt::EditRole));
    QCOMPARE(item->text(), QStringLiteral("乙"));
    QCOMPARE(grid.model()->data(grid.model()->index(0, 0)).toString(), QStringLiteral("乙"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(itemChanged.count(), 1);
    item->setText(QStringLiteral("乙")); // the same text again changes nothing
    QCOMPARE(changed.count(), 1);
    ItemTextReader itemText(&grid);
    QCOMPARE(itemText(item), QStringLiteral("乙"));
    QCOMPARE(itemText(copy), QStringLiteral("甲"));
    QCOMPARE(copy->text(), QStringLiteral("甲"));

    // Other roles are kept as usual, and a clone is a full copy that owns
    // its text: it outlives the text a loaded grid keeps.
    grid.item(1, 1)->setToolTip(QStringLiteral("tip"));
    std::unique_ptr<QTableWidgetItem> clone(grid.item(1, 1)->clone());
    grid.fill(csvformat::Rows(), 0);
    QCOMPARE(clone->type(), int(CellItem::Type));
    QCOMPARE(clone->text(), QStringLiteral("d"));
    QCOMPARE(clone->toolTip(), QStringLiteral("tip"));
    QCOMPARE(ItemTextReader(&grid)(clone.get()), QStringLiteral("d"));
}

// Read in pieces of any size, the grid gives the text it gives read whole;
// each piece but the last reaches the size asked for, ending after a field.
void tst_GridOps::fileTextInPieces_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("pieceUnits");
    QTest::addColumn<QString>("whole"); // for the smaller grids, the text read whole

    QTest::newRow("one piece") << 3 << 2 << 1000 << QStringLiteral("0:0,0:1\n1:0,1:1\n2:0,2:1");
    QTest::newRow("a piece a field") << 3 << 2 << 1 << QStringLiteral("0:0,0:1\n1:0,1:1\n2:0,2:1");
    QTest::newRow("pieces end inside rows") << 40 << 7 << 13 << QString();
    QTest::newRow("pieces end at row ends") << 40 << 3 << 16 << QString();
    QTest::newRow("no columns") << 5 << 0 << 2 << QStringLiteral("\n\n\n\n");
    QTest::newRow("no rows") << 0 << 3 << 2 << QString();
    QTest::newRow("one empty row") << 1 << 0 << 2 << QString();
}

void tst_GridOps::fileTextInPieces()
{
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(int, pieceUnits);
    QFETCH(QString, whole);

    Grid grid(rows, columns);
    QString expected;
    QRandomGenerator random(rows * 100 + columns);
    for (int row = 0; row < rows; ++row) {
        if (row > 0)
            expected += QLatin1Char('\n');
        for (int column = 0; column < columns; ++column) {
            if (column > 0)
                expected += QLatin1Char(',');
            // The small grids are full; the others have empty cells and items with empty text.
            const int kind = whole.isEmpty() ? random.bounded(4) : 3;
            if (kind == 0) {
                expected += QLatin1Char(' ');
                continue;
            }
            const QString text = kind == 1 ? QString() : QStringLiteral("%1:%2").arg(row).arg(column);
            grid.setItem(row, column, new CellItem(text));
            expected += text;
        }
    }
    if (!whole.isEmpty())
        QCOMPARE(expected, whole);

    FileText text(&grid, QStringLiteral(" "), pieceUnits);
    for (int pass = 0; pass < 2; ++pass) { // once more after rewinding
        text.rewind();
        QString joined;
        QStringList pieces;
        for (QStringView piece = text.next(); !piece.isEmpty(); piece = text.next())
            pieces << piece.toString();
        for (int i = 0; i + 1 < pieces.size(); ++i)
            QVERIFY2(pieces[i].size() >= pieceUnits, qPrintable(pieces[i]));
        QCOMPARE(pieces.join(QString()), expected);
        QCOMPARE(text.done(), text.total());
    }
}

// A loaded file's fields are given as their bytes, the other cells encoded,
// whatever the budget: the bytes are those of the text encoded whole.
void tst_GridOps::fileTextAsUtf8_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("gbk");
    QTest::addColumn<QString>("edited"); // the text given to cell (1, 0)
    QTest::addColumn<bool>("encodes");

    const QByteArray utf8 = QStringLiteral("姓名,城市,备注\n张三,北京\n李四,上海,很长很长的一段备注文字\n,,").toUtf8();
    QTest::newRow("UTF-8, edited in Chinese") << utf8 << false << QStringLiteral("王五") << true;
    QTest::newRow("UTF-8, edited beyond the BMP")
        << utf8 << false << QString::fromUcs4(U"a\U0001F600b\U0001F601") << true;
    QTest::newRow("UTF-8, edited to nothing") << utf8 << false << QString() << true;
    QTest::newRow("GBK, decoded and encoded")
        << QByteArray("\xd0\xd5\xc3\xfb,a\n\xd5\xc5,b") << true << QStringLiteral("改") << true;
    QTest::newRow("a lone surrogate has no UTF-8 form") << utf8 << false << QString(QChar(0xD800)) << false;
}

void tst_GridOps::fileTextAsUtf8()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, gbk);
    QFETCH(QString, edited);
    QFETCH(bool, encodes);

    const csvformat::ParseResult parsed = csvformat::parse({file});
    QCOMPARE(parsed.rows.encoding(), gbk ? csvformat::Encoding::Gbk : csvformat::Encoding::Utf8);
    Grid grid;
    grid.fill(parsed.rows, parsed.columnCount);
    grid.item(1, 0)->setText(edited);
    QList<QStringList> cells;
    for (int row = 0; row < grid.rowCount(); ++row) {
        QStringList texts;
        for (int column = 0; column < grid.columnCount(); ++column)
            texts << (grid.item(row, column) ? grid.item(row, column)->text() : QStringLiteral(" "));
        cells << texts;
    }
    QStringList lines;
    for (const QStringList &row : cells)
        lines << row.join(QLatin1Char(','));
    const QByteArray expected = lines.join(QStringLiteral("\r\n")).toUtf8();

    FileText text(&grid, QStringLiteral(" "));
    QVERIFY(text.givesUtf8());
    for (const qsizetype budget : {qsizetype(1), qsizetype(2), qsizetype(5), qsizetype(1000)}) {
        text.rewind();
        QByteArray joined;
        bool ok = true;
        for (int parts = 0; ok && parts < 10000; ++parts) {
            QByteArray bytes;
            ok = text.nextUtf8("\r\n", budget, bytes);
            if (bytes.isEmpty())
                break;
            QVERIFY(bytes.size() <= budget + 8 || budget == 1000);
            joined += bytes;
        }
        QCOMPARE(ok, encodes);
        if (encodes) {
            QCOMPARE(joined, expected);
            QCOMPARE(text.done(), text.total());
        }
    }
}

QTEST_MAIN(tst_GridOps)
#include "tst_gridops.moc"
