// Table: importing a CSV file into the grid and saving the grid as one.
#include "window/table.h"

#include "format/csvformat.h"
#include "grid/gridmemory.h"
#include "grid/gridtext.h"
#include "platform/consoleout.h"
#include "platform/dialogfolder.h"
#include "platform/fileio.h"
#include "platform/linebreak.h"
#include "save/textsave.h"
#include "window/longwork.h"
#include "window/notices.h"

#include <QFileDialog>
#include <QHeaderView>

#include <new>

namespace {

const QString kDialogCaption = QStringLiteral("选取文件");
const QString kDialogFilter = QStringLiteral("CSV Files (*.csv);;Text Files (*.txt);;All Files (*)");

// The progress window's label while saving, with what the save waits for.
QString savingLabel(const QString &path, filereplace::Reason heldBy)
{
    QString label = QStringLiteral("正在保存 %1").arg(path);
    if (heldBy == filereplace::Reason::OldFileHeld)
        label += QStringLiteral("\n原文件正被其他程序打开，正在等待它关闭");
    else if (heldBy == filereplace::Reason::NewFileHeld)
        label += QStringLiteral("\n刚写好的新文件正被其他程序读取，例如杀毒软件或同步程序，正在等待它放开");
    return label;
}

void writeCancelLines()
{
    consoleout::writeLine(QString());
    consoleout::writeLine(QStringLiteral("取消选择"));
}

} // namespace

void Table::slot_btn_chooseFile()
{
    data.clear();
    QString selectedFilter;
    const QString path
        = QFileDialog::getOpenFileName(this, kDialogCaption, dialogfolder::current(), kDialogFilter, &selectedFilter);
    if (path.isEmpty()) {
        writeCancelLines();
        return;
    }
    consoleout::writeLine(QString());
    consoleout::writeLine(QStringLiteral("你选择的文件为:"));
    consoleout::writeLine(path);
    consoleout::writeLine(QStringLiteral("文件筛选器类型: ") + QLatin1Char(' ') + selectedFilter);
    load_data(path);
}

void Table::load_data(const QString &fileName_choose)
{
    struct Notice {
        QString text;
        bool alsoPrinted = false; // failures to read are also written to standard output
    };
    // The QMessageBox is shown after the LongWork ends, without its wait cursor.
    const Notice notice = [&]() -> Notice {
        LongWork work(this, QStringLiteral("正在导入 %1").arg(fileName_choose));
        csvformat::ParseResult parsed;
        QString refusal;
        // Running out of memory while reading and splitting leaves the grid as it was.
        try {
            // The file's bytes become the table's text: they must fit first.
            const auto sizeRefused = [&](qint64 size) {
                refusal = memoryRefusal(size, [&](qint64 neededMb, qint64 availableMb) {
                    return QStringLiteral("文件有 %1 MB，载入所需的内存比这还多，当前只有 %2 MB 可用，无法导入：%3")
                        .arg(neededMb)
                        .arg(availableMb)
                        .arg(fileName_choose);
                });
                return !refusal.isEmpty();
            };
            fileio::ReadResult file = fileio::readFile(fileName_choose, sizeRefused, phase(work.reporter(), 0, 30));
            if (file.failure.reason == fileio::ReadFailure::Reason::SizeRefused)
                return {refusal, true};
            if (file.failure.failed())
                return {notices::readFailure(fileName_choose, file.failure), true};
            work.progress(30, 100);
            // Then the line starts and the grid, checked before either is made.
            const auto shapeAccepted = [&](qint64 rows, int columns, qint64 fields) {
                const qint64 needed = rows * qint64(sizeof(qint64)) + gridmemory::gridBytes(rows, columns, fields);
                refusal = memoryRefusal(needed, [&](qint64 neededMb, qint64 availableMb) {
                    return QStringLiteral(
                               "表格有 %1 行 × %2 列，载入需要约 %3 MB 内存，当前只有 %4 MB 可用，无法导入：%5")
                        .arg(rows)
                        .arg(columns)
                        .arg(neededMb)
                        .arg(availableMb)
                        .arg(fileName_choose);
                });
                return refusal.isEmpty();
            };
            parsed = csvformat::parse(std::move(file.pieces), phase(work.reporter(), 30, 45), Grid::kMaxCells,
                                      shapeAccepted);
        } catch (const std::bad_alloc &) {
            fileio::ReadFailure outOfMemory;
            outOfMemory.reason = fileio::ReadFailure::Reason::OutOfMemory;
            return {notices::readFailure(fileName_choose, outOfMemory), true};
        }
        switch (parsed.error) {
        case csvformat::ParseError::NotText:
            return {
                QStringLiteral("文件既不是有效的 UTF-8 文本，也不是有效的 GBK 文本，无法导入：%1").arg(fileName_choose),
                true};
        case csvformat::ParseError::TooFewLines:
            return {QStringLiteral("你选择的文件内容行数≤1行")};
        case csvformat::ParseError::TooManyFields:
            return {QStringLiteral("第一行默认识别为表头，但内容的字段数超出表头。")};
        case csvformat::ParseError::TooManyCells:
            return {QStringLiteral("表格的单元格（行数 × 列数）超过 %1 个，表格控件容纳不下，无法导入：%2")
                        .arg(Grid::kMaxCells)
                        .arg(fileName_choose),
                    true};
        case csvformat::ParseError::Refused:
            return {refusal, true};
        case csvformat::ParseError::None:
            break;
        }
        work.progress(45, 100);
        tableWidget->fill(parsed.rows, parsed.columnCount, phase(work.reporter(), 45, 95));
        work.progress(95, 100);
        tableWidget->horizontalHeader()->resizeSections(QHeaderView::ResizeToContents);
        data = parsed.rows;
        return {};
    }();

    if (notice.alsoPrinted)
        reportFailure(notice.text);
    else if (!notice.text.isEmpty())
        showNotice(notice.text);
}

void Table::save_csv()
{
    QString selectedFilter;
    const QString path
        = QFileDialog::getSaveFileName(this, kDialogCaption, dialogfolder::current(), kDialogFilter, &selectedFilter);
    if (path.isEmpty()) {
        writeCancelLines();
        return;
    }

    // An empty cell is saved as one blank, an empty item as nothing.
    QString error;
    {
        LongWork work(this, savingLabel(path, filereplace::Reason::None));
        // A disk that stops answering (a lost share, a hard NFS mount) may be left.
        work.allowStopWhenStalled();
        FileText text(tableWidget, QStringLiteral(" "));
        try {
            error = notices::saveFailure(
                path, textsave::save(path, text, platformLineBreak(), work.reporter(), [&](filereplace::Reason heldBy) {
                    work.setLabel(savingLabel(path, heldBy));
                }));
        } catch (const std::bad_alloc &) {
            error = QStringLiteral("内存不足，无法保存：%1").arg(path);
        } catch (const LongWork::Stopped &) {
            error = QStringLiteral("已停止等待磁盘回应，表格没有保存到 %1，仍在窗口中。原文件未被改动；"
                                   "只有磁盘停在替换文件的那一步时，它回应后才可能换上新文件。")
                        .arg(path);
        }
    }
    if (!error.isEmpty())
        reportFailure(error);
}
