#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <QString>
#include <QStringList>

#include "foundation/settings.h"

class QWidget;

// Open and save dialogs that remember, per dialog title, the folder the user last chose and the
// filter line last selected, across runs: section "History", value "Pfn" followed by the eight
// upper-case hexadecimal digits of Checksum32 over the title's UTF-8 bytes, holding the filter
// index in decimal, "|" and the folder (ending in "/"). Two dialogs with the same title share one
// memory. Filters are written as "description|pattern|description|pattern", patterns separated
// by ";". User-interface thread only.
namespace PFN {

// The remembered state of one dialog.
struct TPFNState
{
    int FilterIndex = 0; // 1-based filter line; 0 when nothing is remembered
    std::string Folder; // ends in "/" when not empty
};

} // namespace PFN

// "Pfn%08X" of Checksum32 over the title's bytes (the title "abc" gives "Pfn14B0553D").
std::string DialogHistoryValueName(std::string_view title);

// Reads the state (section "History" opened without create, closed afterwards): the filter index
// is the decimal number before the first "|" (0 when the text does not begin with digits; the
// whole text is read when there is no "|"), the folder the text after it (the whole text without
// "|"), with a trailing "/" added. Nothing stored (or no string): index 0, empty folder.
void ReadDialogHistory(TSettingsStore& store, std::string_view valueName, PFN::TPFNState& state);
// Writes "<index>|<folder>" (section "History" created when missing).
void WriteDialogHistory(TSettingsStore& store, std::string_view valueName, const PFN::TPFNState& state);

// The extension, with its dot, of the n-th pattern of the filter (n from 1): the text from the
// pattern's last dot to its end ("*.rsh;*.ecg" gives ".ecg"). Empty for n < 1, for a filter with
// fewer patterns, or a pattern without a dot. Runs of "|" count as one separator.
std::string FilterExtension(std::string_view filter, int n);

// The filter as Qt's name filters: "description (patterns)" per pair, ";" turned into blanks.
QStringList FilterToNameFilters(std::string_view filter);

// What the dialog lists and lets the user choose.
enum class FileDialogKind
{
    Files, // files by the name filters
    Executables, // the files the user may run (Linux programs carry no extension)
    Folder, // a folder
};

// What the dialog is asked to show, and what the user answered.
struct FileDialogRequest
{
    FileDialogKind Kind = FileDialogKind::Files;
    bool Save = false;
    QString Title;
    QStringList NameFilters;
    int FilterIndex = 0; // 1-based; 0: the first
    QString DefaultSuffix; // without its dot
    QString Folder; // where the dialog opens; empty: the system's choice
    QString FileName; // the name proposed
};

struct FileDialogAnswer
{
    bool Accepted = false;
    QString FileName; // the full path chosen
    int FilterIndex = 0; // 1-based filter line selected when accepted
};

// Shows the dialog modally over `parent`. The program's shows a QFileDialog (a save dialog asks
// before overwriting); tests give their own.
using FileDialogShow = std::function<FileDialogAnswer(QWidget* parent, const FileDialogRequest& request)>;
FileDialogAnswer ShowQtFileDialog(QWidget* parent, const FileDialogRequest& request);

// Shows an open (save false) or save dialog titled `title` over `parent`, starting in
// `initialFolder` when that is not empty and else in the remembered folder, with the remembered
// filter line. On accept `fileName` receives the chosen path; when saving a name without
// extension gets the extension of the selected filter line unless that holds "*" or "?"; the
// selected line and the folder of the (extended) name are remembered; true. Cancel: false,
// nothing remembered, `fileName` unchanged.
bool ExecuteFileDialog(QWidget* parent, std::string& fileName, std::string_view filter, std::string_view defaultExt,
    std::string_view title, std::string_view initialFolder, bool save);
bool ExecuteFileDialog(QWidget* parent, std::string& fileName, std::string_view filter, std::string_view defaultExt,
    std::string_view title, std::string_view initialFolder, bool save, TSettingsStore& store,
    const FileDialogShow& show);

// An open dialog that lists folders and the executable files, for choosing a program: otherwise
// as ExecuteFileDialog with no filter and no default extension (the folder remembered per title).
bool ExecuteProgramDialog(
    QWidget* parent, std::string& fileName, std::string_view title, std::string_view initialFolder);
bool ExecuteProgramDialog(QWidget* parent, std::string& fileName, std::string_view title,
    std::string_view initialFolder, TSettingsStore& store, const FileDialogShow& show);

// A dialog for choosing a folder, titled `title`, starting in `initialFolder` (empty: the system's
// choice). On accept `folder` receives the chosen folder's path; true. Cancel: false, `folder`
// unchanged.
bool ExecuteFolderDialog(QWidget* parent, std::string& folder, std::string_view title, std::string_view initialFolder);
bool ExecuteFolderDialog(QWidget* parent, std::string& folder, std::string_view title, std::string_view initialFolder,
    const FileDialogShow& show);
