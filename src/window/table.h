#ifndef TABLE_H
#define TABLE_H

#include "format/csvformat.h"
#include "grid/grid.h"

#include <QList>
#include <QWidget>
#include <functional>

class QKeyEvent;
class QPoint;

// The editor's one window, a Grid commanded through its context menu; `data`, the
// rows of the last open dialog's load (empty if cancelled or failed), enables the
// other entries. The names of this class, of tableWidget and data, and the commands'
// lower case names are fixed (documents and scripts use them): do not rename them.
class Table : public QWidget
{
    Q_OBJECT

public:
    Table();

    Grid *tableWidget = nullptr;
    csvformat::Rows data;

    // The rows ("row") or columns ("col"; both spellings fixed) the user means:
    // those of selected cells holding an item, else the current cell's, else -1.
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
    // Ctrl+C reaches the window after QAbstractItemView::keyPressEvent copied
    // the current cell; the first selected range replaces that.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void initUI();
    // A QMessageBox::information titled 提示.
    void showNotice(const QString &text);
    // The text on standard output as well as in showNotice.
    void reportFailure(const QString &text);
    // Whether the grid can become rows x columns with newItems new items; else tells why.
    bool fitsGrid(const QString &command, qint64 rows, qint64 columns, qint64 newItems);
    // `refusal`'s message when `needed` bytes more do not fit; else empty.
    QString memoryRefusal(qint64 needed,
                          const std::function<QString(qint64 neededMb, qint64 availableMb)> &refusal) const;
    void reportOutOfMemory(const QString &command);
};

#endif
