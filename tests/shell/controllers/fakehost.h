#pragma once

// The window side of a controller in tests: the message boxes recorded as "<caption>: <text>" and
// answered with `reply`, the dialogs recorded by class and answered with `answer`, a progress
// window that records its steps, a settings store of its own and the file dialogs answered with
// `chosenFile` (empty: cancelled). `Host` is the controller's host interface; a test's fake adds
// the calls of that interface and records them in `calls`.

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <QDialog>
#include <QString>

#include "core/registry.h"
#include "core/tempfolder.h"
#include "foundation/settings.h"
#include "study/analysis/analysisfakes.h"
#include "../scriptedfiledialog.h"

namespace controllertest {

template <typename Host> class FakeHost : public Host
{
public:
    FakeHost()
        : m_hive(std::make_unique<core::RegistryHive>(m_folder.Path() + "/settings.reg"))
        , m_store(std::make_unique<TSettingsStore>(*m_hive))
    {
    }

    int ShowMessage(const QString& text, const QString& caption, int, int) override
    {
        boxes.push_back(caption + QStringLiteral(": ") + text);
        return reply;
    }
    int ExecModal(QDialog& dialog) override
    {
        int status = 0;
        char* name = abi::__cxa_demangle(typeid(dialog).name(), nullptr, nullptr, &status);
        dialogs.push_back(status == 0 && name != nullptr ? name : typeid(dialog).name());
        std::free(name);
        return answer;
    }
    QWidget* DialogParent() override { return nullptr; }
    IProgress& ProgressSink() override { return progress; }
    TSettingsStore& Store() const override { return *m_store; }
    FileDialogShow FileDialog() const override { return ScriptedFileDialog(requests, chosenFile); }

    std::vector<QString> boxes;
    int reply = 1; // Ok
    std::vector<std::string> dialogs;
    int answer = 2; // Cancel
    analysistest::FakeProgress progress;
    std::string chosenFile;
    mutable std::vector<FileDialogRequest> requests;
    std::vector<std::string> calls; // the interface's own calls, in order

private:
    core::TempFolder m_folder { core::DefaultTempBase() };
    std::unique_ptr<core::RegistryHive> m_hive;
    std::unique_ptr<TSettingsStore> m_store;
};

} // namespace controllertest
