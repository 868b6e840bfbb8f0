#ifndef CELLITEM_H
#define CELLITEM_H

#include "format/csvformat.h"

#include <QObject>
#include <QString>
#include <QStringView>
#include <QTableWidgetItem>

// What a grid gives its loaded items.
class LoadedText
{
public:
    virtual ~LoadedText() = default;
    virtual const csvformat::Rows &loadedText() const = 0;
    virtual QString loadedField(quint32 cell) const = 0;
};
Q_DECLARE_INTERFACE(LoadedText, "orvanel.LoadedText")

// A loaded item holds only its cell's number in the loaded table and reads its
// text through its grid's LoadedText, so it shows nothing out of one. Other
// items keep their text in the role values as any item does.
class CellItem : public QTableWidgetItem
{
public:
    static constexpr int Type = QTableWidgetItem::UserType + 1;

    explicit CellItem(const QString &text = QString());
    static CellItem *loaded(quint32 cell);
    CellItem(const CellItem &) = delete; // the base copy would lose the type; use clone()
    CellItem &operator=(const CellItem &) = delete;

    QVariant data(int role) const override;
    void setData(int role, const QVariant &value) override;
    // Owns its text, fit for any grid.
    QTableWidgetItem *clone() const override;
    // For the same grid: loaded text is shared, not copied.
    static CellItem *textCopyOf(const QTableWidgetItem *item);

private:
    friend class ItemTextReader;
    static constexpr quint32 kOwnText = 0xFFFFFFFF;
    struct LoadedField {
    };
    CellItem(LoadedField, quint32 cell);

    quint32 loadedCell_ = kOwnText;
};

// Reads the texts of a grid's items, many at a time.
class ItemTextReader
{
public:
    explicit ItemTextReader(const LoadedText *grid);

    // The item's text, valid until the next call.
    QStringView operator()(const QTableWidgetItem *item);
    // Whether the item holds a field of the loaded file, and then its bytes,
    // in the loaded rows' encoding, valid until the next call.
    bool loadedBytes(const QTableWidgetItem *item, std::string_view *bytes);
    const csvformat::Rows &loadedRows() const { return loaded.rows(); }

private:
    csvformat::FieldReader loaded;
    QString storage;
};

#endif
