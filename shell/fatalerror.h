#pragma once

#include <functional>
#include <string>

#include <QDateTime>
#include <QString>

class IStudyCommands;

// What happens when an error reaches the program's entry (an exception out of an event handler or
// out of main()): the user is told that the program ends and, when a study is loaded, asked whether
// to save it. The study's memory may be damaged at that point, so it is never written over the
// study's own files: a Yes writes a recovery copy under a new name in the data folder, and the user
// is told that name.

// The program's title, the caption of its main window and of this box.
QString ApplicationTitle();

// "Обнаружена критическая ошибка. Приложение будет закрыто." followed, with a study loaded, by
// "\nСохранить файлы исследования?"; cut to 259 characters.
QString FatalErrorText(bool studyLoaded);

// The recovery copy's study file: the data folder (ending in "/"), the study file's base name
// ("study" for a study never saved) followed by "_recovery_" and the moment as yyyyMMdd_HHmmss,
// and ".rsh"; "_2", "_3", ... before the extension while `exists` says the name is taken.
std::string RecoveryCopyName(const std::string& dataFolder, const std::string& studyFile, const QDateTime& now,
    const std::function<bool(const std::string& path)>& exists);

// The questions of the handler; the program's are system message boxes without an owner.
struct TFatalErrorUi
{
    // The box: true for Yes; `question` false means a box with OK only (the answer is ignored).
    std::function<bool(const QString& text, bool question)> Ask;
    // Tells the outcome of the recovery copy.
    std::function<void(const QString& text)> Tell;
};
TFatalErrorUi SystemFatalErrorUi();

// The whole handler. `study` may be null (no study object yet). The data folder is the setting
// "DataPath", else the program's data folder. A failure of the copy (an error code or an
// exception) is reported and goes no further. Only the first call does anything: an error inside
// the handler or after it ends the program without a second box.
void HandleFatalError(IStudyCommands* study, const TFatalErrorUi& ui = SystemFatalErrorUi());
void HandleFatalError(IStudyCommands* study, const std::string& dataFolder, const TFatalErrorUi& ui);

// Lets the next HandleFatalError act again (tests).
void ResetFatalErrorHandler();
