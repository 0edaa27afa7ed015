/*
 * Handles an error that has reached the program's entry by asking the user and, on a Yes with a
 * study loaded, saving a copy of it. The shorter HandleFatalError picks the folder and passes on
 * to the longer one, which asks, builds an unused name, saves and reports. The boxes come in
 * through TFatalErrorUi, so the flow itself does not depend on real windows. A flag shared by all
 * calls lets one run through until it is reset.
 */
#include "shell/fatalerror.h"

#include <filesystem>

#include <QMessageBox>

#include "foundation/appsettings.h"
#include "foundation/datapaths.h"
#include "shell/studycommands.h"

namespace {

bool g_handled = false;

} // namespace

QString ApplicationTitle()
{
    return QStringLiteral("Комплекс «Холтер-ЮКС»");
}

QString FatalErrorText(bool studyLoaded)
{
    QString text = QStringLiteral("Обнаружена критическая ошибка. Приложение будет закрыто.");
    if (studyLoaded)
        text += QStringLiteral("\nСохранить файлы исследования?");
    return text.left(259);
}

std::string RecoveryCopyName(const std::string& dataFolder, const std::string& studyFile, const QDateTime& now,
    const std::function<bool(const std::string& path)>& exists)
{
    // Only the last extension goes: "a.b.rsh" gives "a.b".
    std::string base = std::filesystem::path(studyFile).stem().string();
    if (base.empty())
        base = "study";
    const std::string stem = dataFolder + base + "_recovery_" + now.toString(QStringLiteral("yyyyMMdd_HHmmss")).toStdString();
    std::string name = stem + ".rsh";
    // With "x.rsh" and "x_2.rsh" taken the result is "x_3.rsh". An empty `exists` accepts the
    // first name unchecked.
    for (int n = 2; exists && exists(name); ++n)
        name = stem + "_" + std::to_string(n) + ".rsh";
    return name;
}

TFatalErrorUi SystemFatalErrorUi()
{
    TFatalErrorUi ui;
    ui.Ask = [](const QString& text, bool question) {
        QMessageBox box(QMessageBox::Critical, ApplicationTitle(), text,
            question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
        return box.exec() == QMessageBox::Yes;
    };
    ui.Tell = [](const QString& text) {
        QMessageBox box(QMessageBox::Information, ApplicationTitle(), text, QMessageBox::Ok);
        box.exec();
    };
    return ui;
}

void HandleFatalError(IStudyCommands* study, const TFatalErrorUi& ui)
{
    std::string folder = AppSettings().DataPath;
    if (folder.empty())
        folder = ProgramDataFolder(true);
    HandleFatalError(study, folder, ui);
}

void HandleFatalError(IStudyCommands* study, const std::string& dataFolder, const TFatalErrorUi& ui)
{
    if (g_handled)
        return;
    // Set before the box opens, because its nested event loop can raise another error that leads
    // back here.
    g_handled = true;
    try {
        const bool loaded = study != nullptr && study->IsLoaded();
        const bool yes = ui.Ask && ui.Ask(FatalErrorText(loaded), loaded);
        if (!loaded || !yes)
            return;
        std::string name;
        int code = -3;
        // This inner guard turns an exception from naming or saving into a failure code, so the
        // user still hears of it; the outer one would end silently.
        try {
            name = RecoveryCopyName(dataFolder, study->FileName(), QDateTime::currentDateTime(),
                [](const std::string& path) { return std::filesystem::exists(path); });
            code = study->SaveCopy(name);
        } catch (...) {
            code = -3;
        }
        if (!ui.Tell)
            return;
        if (code == 0)
            ui.Tell(QStringLiteral("Копия исследования сохранена в файле\n") + QString::fromStdString(name));
        else
            ui.Tell(QStringLiteral("Копию исследования сохранить не удалось."));
    } catch (...) {
        // Nothing more can be done: the program ends.
    }
}

void ResetFatalErrorHandler()
{
    g_handled = false;
}
