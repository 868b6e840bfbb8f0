#ifndef TABLESUPPORT_H
#define TABLESUPPORT_H

#include "support/filecontents.h"
#include "support/modalscript.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class Table;
class QTableWidget;
class QWidget;
using QWidgetList = QList<QWidget *>;

// The table most window tests load: row 1 holds an item with empty text in
// column 1; row 2 is short, so its column 2 is an empty cell.
extern const QByteArray kFixtureFile;
// kFixtureFile as gridContents shows it.
extern const QStringList kFixtureGrid;
// Every entry of the context menu, in order, as a loaded table offers them.
extern const QStringList kAllEntries;

// The table loaded before a load that must fail, which must leave it as it
// was: three rows of three fields, so that what a smaller table would leave
// behind shows. No line break at the end: a save writes the same bytes.
extern const QByteArray kEarlierFile;
// kEarlierFile as gridContents shows it.
extern const QStringList kEarlierGrid;

// Steps for a ModalScript, each acting on the real widget as a user would.
namespace steps {

// Clicks the menu entry with this text; with an empty text, closes the menu
// with Escape. The entries offered are stored in *offered when given.
ModalScript::Step chooseMenuEntry(const QString &text, QStringList *offered = nullptr);

// Presses the menu entry with this text through its accessible action, as
// an assistive tool does; fails when the menu offers no such entry, it has
// no press action or the press leaves the menu open.
ModalScript::Step pressMenuEntry(const QString &text);

// Puts the path in the file dialog and presses Enter. The dialog's caption,
// directory and filters are stored in *seen when given, one per line.
ModalScript::Step acceptFileDialog(const QString &path, QStringList *seen = nullptr);
ModalScript::Step cancelFileDialog();

// Stores the message box's title and text and presses its Yes button.
ModalScript::Step acceptMessageBox(QString *title, QString *text);

} // namespace steps

// Right-clicks the grid's viewport, which opens the context menu.
void rightClickGrid(Table &table);

// Opens the context menu and runs the steps on it and on what it opens;
// returns whether every step ran.
bool runMenuSteps(Table &table, const QList<ModalScript::Step> &steps);

// Runs one command of the context menu through the real menu; the steps after
// it answer what the command opens. Returns whether every step ran. The
// entries the menu offered are stored in *offered when given.
bool runMenuCommand(Table &table, const QString &entry, const QList<ModalScript::Step> &after = {},
                    QStringList *offered = nullptr);

// Imports a file through the real menu and open dialog; true when every step ran.
bool importFile(Table &table, const QString &path);

// Writes kEarlierFile as earlier.csv in the folder; returns its path, or an
// empty string when it cannot be written whole.
QString writeEarlierTable(const QString &folder);

// Writes the earlier table in the folder and imports it; fails the test
// unless the grid then shows kEarlierGrid.
void loadEarlierTable(Table &table, const QString &folder);

// Saves through the real menu and save dialog, answering the toolkit's
// overwrite question when the file exists; true when every step ran.
bool saveFile(Table &table, const QString &path);

// The grid as text, one string per row, cells joined by "|"; an empty cell
// shows as "<>" so that it differs from an item with empty text.
QStringList gridContents(const QTableWidget *grid);

// The entries that the context menu offers now; the menu is closed unchosen.
QStringList offeredMenuEntries(Table &table);

// The window's progress window (LongWork's), shown or not; null when it has none.
QWidget *progressWindow(const QWidget &window);

// Visible top-level widgets other than the given one: a test leaves none.
QWidgetList strayWindows(const QWidget *except = nullptr);

// A saved file's bytes for text whose rows are broken with LF: CR LF on
// Windows.
QByteArray savedBytes(QByteArray text);

#endif
