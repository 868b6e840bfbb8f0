#ifndef TABLE_H
#define TABLE_H

#include "format/csvformat.h"
#include "grid/grid.h"

#include <QList>
#include <QWidget>
#include <functional>

class QKeyEvent;
class QPoint;

// The editor's one window: a Grid filling it, commanded through its context
// menu (generateMenu). The grid is the only model of the table and owns what
// was loaded into it. `data` holds the rows of the load that followed the
// last open dialog, empty when that was cancelled or failed, and is the
// "table loaded" condition that offers the menu's other entries.
// The names of this class, of its members tableWidget and data and of the
// commands in lower case with underscores are the editor's fixed names,
// which its documents and scripts use: they stay as they are.
class Table : public QWidget
{
    Q_OBJECT

public:
    Table();

    Grid *tableWidget = nullptr;
    csvformat::Rows data;

    // The rows ("row") or columns ("col"; the flags' spellings are fixed)
    // the user means: those of the selected cells that hold an item, else
    // the current cell's, else -1.
    QList<int> get_select_row_or_col_nums(const QString &flag = QStringLiteral("row")) const;

public slots:
    void generateMenu(const QPoint &pos);

    void copy_rows();
    void copy_cols();
    void add_line();
    void add_col();
    void del_lines();
    void del_cols();

    void slot_btn_chooseFile();
    void load_data(const QString &fileName_choose);
    void save_csv();

protected:
    // QAbstractItemView::keyPressEvent copies the current cell on Ctrl+C and
    // then ignores the key, which comes to the window, where the whole first
    // selected range replaces it.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void initUI();
    // A QMessageBox::information titled 提示.
    void showNotice(const QString &text);
    // The text on standard output as well as in showNotice.
    void reportFailure(const QString &text);
    // Whether the grid can become rows x columns with newItems new items
    // within Grid::kMaxCells, QTableWidget's int counts and the memory left
    // (gridmemory::reshapeBytes); tells the user why not.
    bool fitsGrid(const QString &command, qint64 rows, qint64 columns, qint64 newItems);
    // The message refusing work that needs `needed` bytes more when the
    // memory left is less; empty when it fits. `refusal` words it from the
    // megabytes needed and left.
    QString memoryRefusal(qint64 needed,
                          const std::function<QString(qint64 neededMb, qint64 availableMb)> &refusal) const;
    void reportOutOfMemory(const QString &command);
};

#endif
