/*
 * Runs the file, program and folder dialogs and keeps their memory in the settings store. The file
 * and program variants meet in executeDialog, which reads the remembered state, fills a
 * FileDialogRequest, calls the given show function and, on acceptance only, completes the file
 * name and writes the state back. The folder dialog goes straight to the show function and touches
 * no store. ShowQtFileDialog is the show function used when the caller gives none.
 */
#include "widgets/kit/filedialogs.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>

#include <QFileDialog>
#include <QFileInfo>

#include "foundation/checksum.h"
#include "foundation/fileutils.h"

namespace {

constexpr std::string_view kHistorySection = "History";

QString qs(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A filter's names and patterns in turn; a run of "|" separates as one.
QStringList filterParts(std::string_view filter)
{
    // Empty parts are dropped, so "Text||*.txt" gives the same two parts as "Text|*.txt". An empty
    // description would therefore shift the pairing of all parts after it.
    return qs(filter).split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

} // namespace

std::string DialogHistoryValueName(std::string_view title)
{
    // "Pfn", eight digits and the terminating zero take 12 of the 16 bytes.
    char name[16];
    std::snprintf(name, sizeof name, "Pfn%08X", Checksum32(title.data(), static_cast<int>(title.size())));
    return name;
}

void ReadDialogHistory(TSettingsStore& store, std::string_view valueName, PFN::TPFNState& state)
{
    // Reset first, so each early return leaves index 0 and an empty folder, whatever the caller
    // passed in.
    state = PFN::TPFNState {};
    if (!store.openSection(kHistorySection, false))
        return;
    std::string text;
    const bool stored = store.readString(valueName, text);
    store.closeSection();
    if (!stored)
        return;
    const std::size_t bar = text.find('|');
    const std::string number = bar == std::string::npos ? text : text.substr(0, bar);
    long long index = 0;
    // Stops at the first character that is not a digit and caps the value at each step, so a long
    // run of digits can neither overflow nor fail the cast to int. "3|/data" gives 3; "/data",
    // which has no bar, gives 0 and is taken whole as the folder.
    for (std::size_t i = 0; i < number.size() && std::isdigit(static_cast<unsigned char>(number[i])); ++i)
        index = std::min<long long>(index * 10 + (number[i] - '0'), INT32_MAX);
    state.FilterIndex = static_cast<int>(index);
    state.Folder = WithTrailingDelimiter(bar == std::string::npos ? text : text.substr(bar + 1));
}

void WriteDialogHistory(TSettingsStore& store, std::string_view valueName, const PFN::TPFNState& state)
{
    if (!store.openSection(kHistorySection, true))
        return;
    store.writeString(valueName, std::to_string(state.FilterIndex) + "|" + state.Folder);
    store.closeSection();
}

std::string FilterExtension(std::string_view filter, int n)
{
    if (n < 1)
        return {};
    const QStringList parts = filterParts(filter);
    // Patterns sit at the odd positions: n = 1 reads part 1, n = 2 reads part 3.
    const qsizetype patternIndex = static_cast<qsizetype>(n) * 2 - 1;
    if (patternIndex >= parts.size())
        return {};
    const QString& pattern = parts[patternIndex];
    // The last dot of the whole pattern counts, so "*.*" gives ".*"; executeDialog has to reject
    // such wildcards before appending.
    const qsizetype dot = pattern.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? std::string() : pattern.mid(dot).toStdString();
}

QStringList FilterToNameFilters(std::string_view filter)
{
    const QStringList parts = filterParts(filter);
    QStringList filters;
    // Steps by pairs; a last description without a pattern is left out. "Text|*.txt;*.log" becomes
    // "Text (*.txt *.log)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        filters << parts[i] + " (" + patterns.simplified() + ")";
    }
    return filters;
}

FileDialogAnswer ShowQtFileDialog(QWidget* parent, const FileDialogRequest& request)
{
    QFileDialog dialog(parent, request.Title, request.Folder);
    dialog.setAcceptMode(request.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.Save);
    // Both kinds refine the modes set above: a folder request replaces the file mode, while a
    // request for executables keeps it and changes only what is listed.
    if (request.Kind == FileDialogKind::Folder) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    } else if (request.Kind == FileDialogKind::Executables) {
        // The desktop's own dialogs know no such filter; Qt's does.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFilter(QDir::AllDirs | QDir::Files | QDir::Executable | QDir::NoDot);
    }
    if (!request.NameFilters.isEmpty()) {
        dialog.setNameFilters(request.NameFilters);
        // A remembered index can lie outside this filter, as with 0 when nothing is stored or
        // after the filter got shorter; the first line is selected then.
        const int index
            = request.FilterIndex >= 1 && request.FilterIndex <= request.NameFilters.size() ? request.FilterIndex : 1;
        dialog.selectNameFilter(request.NameFilters.at(index - 1));
    }
    if (!request.DefaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.DefaultSuffix);
    if (!request.FileName.isEmpty())
        dialog.selectFile(request.FileName);
    FileDialogAnswer answer;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return answer;
    answer.Accepted = true;
    answer.FileName = dialog.selectedFiles().constFirst();
    // indexOf gives -1 when the selected filter is not in the list, as when there are no filters,
    // so the answer is then 0, the value for no filter line.
    answer.FilterIndex = static_cast<int>(request.NameFilters.indexOf(dialog.selectedNameFilter())) + 1;
    return answer;
}

bool ExecuteFileDialog(QWidget* parent, std::string& fileName, std::string_view filter, std::string_view defaultExt,
    std::string_view title, std::string_view initialFolder, bool save)
{
    return ExecuteFileDialog(
        parent, fileName, filter, defaultExt, title, initialFolder, save, ProcessSettingsStore(), ShowQtFileDialog);
}

namespace {

// The state is read before the dialog shows and written only after acceptance, so a cancel leaves
// both the store and fileName as they were.
bool executeDialog(QWidget* parent, std::string& fileName, std::string_view filter, std::string_view defaultExt,
    std::string_view title, std::string_view initialFolder, bool save, FileDialogKind kind, TSettingsStore& store,
    const FileDialogShow& show)
{
    const std::string valueName = DialogHistoryValueName(title);
    PFN::TPFNState state;
    ReadDialogHistory(store, valueName, state);

    FileDialogRequest request;
    request.Kind = kind;
    request.Save = save;
    request.Title = qs(title);
    request.NameFilters = FilterToNameFilters(filter);
    request.FilterIndex = state.FilterIndex;
    // Qt's suffix goes without the dot: ".txt" and "txt" both become "txt".
    request.DefaultSuffix = qs(defaultExt.starts_with('.') ? defaultExt.substr(1) : defaultExt);
    request.Folder = qs(initialFolder.empty() ? std::string_view(state.Folder) : initialFolder);
    request.FileName = QString::fromStdString(fileName);

    // An empty show function counts as a cancel.
    const FileDialogAnswer answer = show ? show(parent, request) : FileDialogAnswer {};
    if (!answer.Accepted)
        return false;

    std::string chosen = answer.FileName.toStdString();
    // Reached with no extension when the dialog itself added none. With filter index 0
    // FilterExtension returns an empty string and the name stays as typed; an extension with
    // wildcards is not appended either.
    if (save && ExtractFileExt(chosen).empty()) {
        const std::string ext = FilterExtension(filter, answer.FilterIndex);
        if (ext.find_first_of("*?") == std::string::npos)
            chosen += ext;
    }
    fileName = chosen;
    state.FilterIndex = answer.FilterIndex;
    // Taken from the completed name. The slash is kept: "/data/a.txt" leaves "/data/". A name
    // without a slash clears the remembered folder.
    const std::size_t slash = chosen.find_last_of('/');
    state.Folder = slash == std::string::npos ? std::string() : chosen.substr(0, slash + 1);
    WriteDialogHistory(store, valueName, state);
    return true;
}

} // namespace

bool ExecuteFileDialog(QWidget* parent, std::string& fileName, std::string_view filter, std::string_view defaultExt,
    std::string_view title, std::string_view initialFolder, bool save, TSettingsStore& store,
    const FileDialogShow& show)
{
    return executeDialog(
        parent, fileName, filter, defaultExt, title, initialFolder, save, FileDialogKind::Files, store, show);
}

bool ExecuteProgramDialog(
    QWidget* parent, std::string& fileName, std::string_view title, std::string_view initialFolder)
{
    return ExecuteProgramDialog(parent, fileName, title, initialFolder, ProcessSettingsStore(), ShowQtFileDialog);
}

bool ExecuteProgramDialog(QWidget* parent, std::string& fileName, std::string_view title,
    std::string_view initialFolder, TSettingsStore& store, const FileDialogShow& show)
{
    // With an empty filter there are no filter lines, so ShowQtFileDialog answers index 0 and the
    // store receives "0|" and the folder.
    return executeDialog(
        parent, fileName, {}, {}, title, initialFolder, false, FileDialogKind::Executables, store, show);
}

bool ExecuteFolderDialog(QWidget* parent, std::string& folder, std::string_view title, std::string_view initialFolder)
{
    return ExecuteFolderDialog(parent, folder, title, initialFolder, ShowQtFileDialog);
}

bool ExecuteFolderDialog(QWidget* parent, std::string& folder, std::string_view title, std::string_view initialFolder,
    const FileDialogShow& show)
{
    FileDialogRequest request;
    request.Kind = FileDialogKind::Folder;
    request.Title = qs(title);
    request.Folder = qs(initialFolder);
    const FileDialogAnswer answer = show ? show(parent, request) : FileDialogAnswer {};
    if (!answer.Accepted)
        return false;
    // The path is passed on as the dialog gave it, with no delimiter added, unlike the folder kept
    // in the history.
    folder = answer.FileName.toStdString();
    return true;
}
