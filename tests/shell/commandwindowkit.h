#pragma once

// The main window over the program's study object (a study saved on disk, savedstudykit.h), with
// the data folder in the test's scratch folder, every dialog of a command answered by the test
// and recorded, the file dialogs answered from the test and the study list of the run.

#include <cxxabi.h>

#include <cstdlib>
#include <filesystem>
#include <typeinfo>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/studybase/openrshwnd.h"
#include "foundation/appsettings.h"
#include "pages/rootframe.h"
#include "savedstudykit.h"
#include "scopeddatapath.h"

namespace savedstudy {

namespace fs = std::filesystem;

// The dialog's own class name (the forms do not all declare themselves to Qt's meta-objects).
inline std::string DialogClassName(const QDialog& dialog)
{
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(dialog).name(), nullptr, nullptr, &status);
    const std::string text = status == 0 && name != nullptr ? name : typeid(dialog).name();
    std::free(name);
    return text;
}

class CommandWindowTest : public SavedStudyWindowTest
{
protected:
    void SetUp() override
    {
        SavedStudyWindowTest::SetUp();
        m_dataPath.emplace(path("data"));
    }
    void TearDown() override
    {
        m_dataPath.reset();
        SavedStudyWindowTest::TearDown();
    }

    // The window over the study object, its dialogs answered by `answer` (2 when empty), and the
    // study list of the data folder.
    std::unique_ptr<TAppMainWnd> MakeWindow(IStudyCommands* over = nullptr, TAppMainWnd::TPageFactory pageFactory = {})
    {
        auto wnd = Make(
            over,
            [this](QDialog& dialog) {
                shown.push_back(DialogClassName(dialog));
                return answer ? answer(dialog) : 2;
            },
            std::move(pageFactory));
        listSettings = AppSettings();
        list = std::make_unique<TOpenRshWnd>(listSettings, *m_store);
        list->RemoveFile = [](const std::string& file) { return fs::remove(file); };
        wnd->OpenRshWnd = list.get();
        return wnd;
    }

    std::vector<int32_t> PagePositions(const TAppMainWnd& wnd) const
    {
        std::vector<int32_t> positions;
        for (int page = TAppMainWnd::NavPage; page <= TAppMainWnd::EcgPage; ++page)
            positions.push_back(wnd.Frame(static_cast<TAppMainWnd::TPage>(page))->Position());
        return positions;
    }

    std::function<int(QDialog&)> answer;
    std::vector<std::string> shown; // class names of the dialogs shown, in order
    TAppSettings listSettings;
    std::unique_ptr<TOpenRshWnd> list;
    std::optional<shelltest::ScopedDataPath> m_dataPath;
};

} // namespace savedstudy
