#pragma once

#include <functional>

#include <QString>
#include <QStringList>

class QAction;

// The help command over the help files installed beside the program: every "*.chm" and then every
// "*.pdf" of the program's folder (extensions in any letter case), each group in name order. No
// file: the command is disabled. One file: the command opens it. Several: the command gets a
// submenu with one item per file, captioned by HelpFileCaption. An item that stands for a file
// carries its full path as its data. Files are opened with the desktop's viewer. User-interface
// thread only.

// The help files of a folder, ".chm" first.
QStringList FindHelpFiles(const QString& folder);

// The caption of a help file: its name without folder and extension, "_" as blanks, trimmed, and a
// leading "+" turned into a blank and trimmed again ("+Quick_start.chm" gives "Quick start").
QString HelpFileCaption(const QString& path);

// Opens a file with the desktop's default viewer; false when that could not be started.
bool OpenHelpFile(const QString& path);

using HelpFileOpener = std::function<void(const QString& path)>;

// Builds the command over the files of `folder` (the program's folder when empty); triggering an
// item calls `open` (OpenHelpFile when empty) with the item's file.
void FillHelpMenu(QAction* item, const QString& folder = QString(), HelpFileOpener open = {});
// Removes what FillHelpMenu built: the submenu with its items and the item's own file.
void ClearHelpMenu(QAction* item);
