#ifndef CELLITEM_H
#define CELLITEM_H

#include <QString>
#include <QTableWidgetItem>

// A grid item that keeps its text itself rather than in the generic list of
// role values: a loaded table has one item per cell, and the list costs an
// allocation and some 60 bytes a cell. It behaves like any item: the text
// edits, clones and saves as usual, and the view learns of every change.
class CellItem : public QTableWidgetItem
{
public:
    static constexpr int Type = QTableWidgetItem::UserType + 1;

    explicit CellItem(const QString &text = QString());
    CellItem(const CellItem &) = delete; // the base copy would lose the type; use clone()
    CellItem &operator=(const CellItem &) = delete;

    QVariant data(int role) const override;
    void setData(int role, const QVariant &value) override;
    QTableWidgetItem *clone() const override;

    // The text without going through a QVariant.
    const QString &cellText() const { return text_; }

private:
    QString text_;
};

// The text of any item, fast for a CellItem.
inline QString itemText(const QTableWidgetItem *item)
{
    if (item->type() == CellItem::Type)
        return static_cast<const CellItem *>(item)->cellText();
    return item->text();
}

#endif
