#ifndef CELLITEM_H
#define CELLITEM_H

#include <QString>
#include <QStringView>
#include <QTableWidgetItem>

class QStringList;

// A grid item that keeps its text itself rather than in the generic list of
// role values, which costs an allocation and some 60 bytes a cell. A field
// of a loaded file is not even copied: the item points into the file's
// decoded text, which the grid keeps (keepLoadedText), so a loaded cell
// costs the item and nothing more. Once edited, an item owns its text. It
// behaves like any item: the text edits, clones and saves as usual, and the
// view learns of every change.
class CellItem : public QTableWidgetItem
{
public:
    static constexpr int Type = QTableWidgetItem::UserType + 1;

    explicit CellItem(const QString &text = QString());
    // An item showing a field of the text kept for its grid.
    static CellItem *loaded(QStringView field);
    ~CellItem() override;
    CellItem(const CellItem &) = delete; // the base copy would lose the type; use clone()
    CellItem &operator=(const CellItem &) = delete;

    QVariant data(int role) const override;
    void setData(int role, const QVariant &value) override;
    // A copy that owns its text, fit for any grid.
    QTableWidgetItem *clone() const override;
    // A new item with the same text, for the same grid: loaded text is
    // shared, not copied.
    CellItem *textCopy() const;

    QStringView cellText() const { return loadedLength_ < 0 ? QStringView(owned_) : QStringView(loaded_, loadedLength_); }

private:
    struct LoadedField {};
    CellItem(LoadedField, QStringView field);

    // The text is either owned (loadedLength_ < 0) or a field of the text
    // the grid keeps. The length sits in the base class's tail padding, so
    // an item is no larger than one holding a QString.
    qint32 loadedLength_ = -1;
    union {
        QString owned_;
        const QChar *loaded_;
    };
};

// Keeps the decoded text of a loaded file for as long as the grid lives or
// until the next call: the grid's loaded items point into it. Call it once
// no item points into the text kept before.
void keepLoadedText(QTableWidget *grid, const QStringList &text);

// An item's text: a CellItem's own, any other item's copied into storage.
QStringView itemText(const QTableWidgetItem *item, QString &storage);

// The same for any item.
CellItem *textCopy(const QTableWidgetItem *item);

#endif
