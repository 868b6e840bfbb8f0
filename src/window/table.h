#ifndef TABLE_H
#define TABLE_H

#include "format/csvformat.h"
#include "grid/grid.h"

#include <QList>
#include <QWidget>
#include <functional>

class QKeyEvent;
class QPoint;

// The editor's one window: a grid filling it, commanded through the grid's
// context menu. The grid is the only model of the table and owns what was
// loaded into it; `data` keeps the rows of the last successful load and
// serves as the "table loaded" condition.
class Table : public QWidget
{
    Q_OBJECT

public:
    Table();

    Grid *tableWidget = nullptr;
    csvformat::Rows data;

    // The rows ("row") or columns ("col") the user means: those of the
    // selected cells that hold an item, else the current cell's, else -1.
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
    // The grid copies its current cell on Ctrl+C and then passes the key on
    // to the window, where the whole first selected range replaces it.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void initUI();
    void showNotice(const QString &text);
    // A command that could not be done: a line on standard output and a notice.
    void reportFailure(const QString &text);
    // Whether the grid can become rows x columns with newItems new items
    // (gridmemory::reshapeBytes) within the toolkit's limits and the memory
    // left; tells the user why not.
    bool fitsGrid(const QString &command, qint64 rows, qint64 columns, qint64 newItems);
    // The notice refusing work that needs `needed` bytes more when the
    // memory left is less; empty when it fits. `refusal` words it from the
    // megabytes needed and left.
    QString memoryRefusal(qint64 needed,
                          const std::function<QString(qint64 neededMb, qint64 availableMb)> &refusal) const;
    void reportOutOfMemory(const QString &command);
};

#endif
