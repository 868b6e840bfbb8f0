#ifndef ROWLISTS_H
#define ROWLISTS_H

#include "format/csvformat.h"
#include "support/formattext.h"

#include <QList>
#include <QStringList>

// Parsed rows as lists of field texts, to compare with a table written out.
inline QList<QStringList> rowLists(const csvformat::Rows &rows)
{
    QList<QStringList> lists;
    for (int row = 0; row < rows.size(); ++row)
        lists.append(formattext::fields(rows, row));
    return lists;
}

#endif
