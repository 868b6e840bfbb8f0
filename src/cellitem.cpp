#include "cellitem.h"

#include <QTableWidget>

CellItem::CellItem(const QString &text)
    : QTableWidgetItem(Type)
    , text_(text)
{
}

QVariant CellItem::data(int role) const
{
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return text_;
    return QTableWidgetItem::data(role);
}

void CellItem::setData(int role, const QVariant &value)
{
    if (role != Qt::DisplayRole && role != Qt::EditRole) {
        QTableWidgetItem::setData(role, value);
        return;
    }
    QString text = value.toString();
    if (text == text_)
        return;
    text_ = std::move(text);
    if (QTableWidget *grid = tableWidget()) {
        const QModelIndex index = grid->model()->index(row(), column());
        emit grid->model()->dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    }
}

QTableWidgetItem *CellItem::clone() const
{
    // The base class's copy takes the other roles and the flags but not the type.
    auto *copy = new CellItem(text_);
    static_cast<QTableWidgetItem &>(*copy) = *this;
    return copy;
}
