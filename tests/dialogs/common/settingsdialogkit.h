#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QListWidget>
#include <QPixmap>
#include <QPoint>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include "tests/widgets/controls/componenttestkit.h"
#include "foundation/settings.h"
#include "widgets/kit/filedialogs.h"
#include "widgets/kit/messagewnd.h"
#include "core/registry.h"
#include "study/recognize/events/violatelists.h"
#include "support/scratchfolder.h"
#include "support/widgetevents.h"

// Shared pieces of the tests of the dialogs that store what they edit in the settings.
namespace settingsdialog {

using testsupport::Snapshot;

// While the setting "SavePlace" is on, a dialog made by `make` leaves its position in the settings
// when it is destroyed and the next one opens there; while it is off nothing stored is used.
template <class Make> void ExpectPlacementKept(bool& savePlace, Make make)
{
    const bool saved = savePlace;
    const QPoint moved(20, 30);
    for (const bool on : { true, false }) {
        SCOPED_TRACE(on ? "SavePlace on" : "SavePlace off");
        savePlace = on;
        {
            auto first = make();
            first->show();
            first->move(moved);
            QApplication::processEvents();
        }
        auto next = make();
        if (on)
            EXPECT_EQ(next->pos(), moved);
        else
            EXPECT_NE(next->pos(), moved);
    }
    savePlace = saved;
}

// A settings file of the test's own, empty at the start.
class ScratchStoreTest : public ScratchFolderTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        m_hive = std::make_unique<core::RegistryHive>(path("settings.reg"));
        m_store = std::make_unique<TSettingsStore>(*m_hive);
    }
    void TearDown() override
    {
        closeStore();
        ScratchFolderTest::TearDown();
    }
    // Lets the file go, as the program does when it ends.
    void closeStore()
    {
        m_store.reset();
        m_hive.reset();
    }
    bool sectionExists(const char* section) const { return m_hive->keyExists(TSettingsStore::SectionPath(section)); }

    std::unique_ptr<core::RegistryHive> m_hive;
    std::unique_ptr<TSettingsStore> m_store;
};

// A dialog that asks for files or folders and questions on Ok: its file dialog answers with
// `chosen` (cancelled while it is empty) and keeps each request; each question is answered as the
// test says and its text kept.
class FileDialogTest : public ScratchStoreTest
{
protected:
    template <class Wnd> void answerFileDialogs(Wnd& wnd)
    {
        wnd.ShowFileDialog = [this](QWidget*, const FileDialogRequest& request) {
            requests.push_back(request);
            return FileDialogAnswer { !chosen.empty(), QString::fromStdString(chosen), 0 };
        };
    }

    // Presses Ok, answering every question with `answer`.
    template <class Wnd> void pressOk(Wnd& wnd, int answer)
    {
        const ScopedMessageScript script([this, answer](const TMessageWnd& box) {
            asked.push_back(box.MessageText().toStdString());
            return answer;
        });
        wnd.ButtonOk->click();
    }

    std::string chosen;
    std::vector<FileDialogRequest> requests;
    std::vector<std::string> asked;
};

// The rows of a list box as it shows them.
inline QStringList ListLines(const QListWidget& list)
{
    QStringList texts;
    for (int row = 0; row < list.count(); ++row)
        texts << list.item(row)->text();
    return texts;
}

// An episode table as a user may have stored it: unlike the built-in one in the order, the values
// and the flags of the shown records, and in the values of the hidden heart-rate records.
inline TViolateTypeTable StoredEpisodeTable()
{
    TViolateTypeTable table = DefaultViolateTypeTable();
    std::swap(table[0], table[5]);
    table[1].Threshold = 9;
    table[2].Include = 1;
    table[4].Threshold = 12;
    table[18].Threshold = 40;
    table[18].Include = 1;
    table[19].Threshold = 55;
    return table;
}

} // namespace settingsdialog
