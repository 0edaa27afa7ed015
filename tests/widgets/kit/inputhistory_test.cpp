/*
 * Tests the remembered inputs of combo boxes: lists stored as numbered values under a prefix,
 * loaded back in order, and updated when an attached box loses the focus. The fixture builds a
 * THistoryCont on the test hive, and leave() plays the loss of focus. An attachment ends with
 * Clear() or with the box itself. The last test uses the program-wide functions, which obey
 * AppSettings().History.
 */
#include "widgets/kit/inputhistory.h"

#include <filesystem>
#include <memory>

#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "foundation/appsettings.h"
#include "foundation/settings.h"
#include "support/settingsfile.h"

namespace {

class InputHistoryTest : public SettingsHiveTest
{
protected:
    void SetUp() override
    {
        SettingsHiveTest::SetUp();
        m_history = std::make_unique<THistoryCont>(*m_hive);
    }
    void TearDown() override
    {
        // The history was built on the hive, so it goes before the base class takes the hive down.
        m_history.reset();
        SettingsHiveTest::TearDown();
    }

    QStringList stored(const std::string& prefix)
    {
        QStringList list;
        m_history->Load(list, prefix);
        return list;
    }

    void leave(QComboBox& box)
    {
        // Sent straight to the box, so no window has to be shown or hold the focus. sendEvent
        // returns after the handlers have run, and the store can be read at once.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(&box, &out);
    }

    static QStringList items(const QComboBox& box)
    {
        QStringList list;
        for (int i = 0; i < box.count(); ++i)
            list << box.itemText(i);
        return list;
    }

    std::unique_ptr<THistoryCont> m_history;
};

} // namespace

TEST(InputHistoryNames, TwoDigitPositions)
{
    EXPECT_EQ(HistoryValueName("Doctor", 0), "Doctor00");
    EXPECT_EQ(HistoryValueName("ID", 15), "ID15");
}

TEST_F(InputHistoryTest, SaveAndLoadKeepOrderAndTheirOwnPrefix)
{
    QStringList doctors;
    // Twenty are offered and the limit is 16, so "Врач 0" to "Врач 15" stay and the last four are
    // cut.
    for (int i = 0; i < 20; ++i)
        doctors << QString("Врач %1").arg(i);
    m_history->Save(doctors, "Doctor");
    m_history->Save({ "Кардиология" }, "Department");
    // The file dialogs' memory in the same key is not a history entry.
    m_hive->writeValue(TSettingsStore::SectionPath("History"), "Pfn14B0553D", core::RegValue::String("1|/x/"));
    const QStringList back = stored("Doctor");
    ASSERT_EQ(back.size(), kMaxHistoryEntries);
    EXPECT_EQ(back.front(), "Врач 0");
    EXPECT_EQ(back.back(), "Врач 15");
    EXPECT_EQ(stored("Department"), QStringList { "Кардиология" });
    // The shorter list must also remove positions 01 to 15, or the old names would be loaded after
    // the new one.
    m_history->Save({ "Один" }, "Doctor"); // the old entries of the prefix go
    EXPECT_EQ(stored("Doctor"), QStringList { "Один" });
}

TEST_F(InputHistoryTest, LeavingABoxStoresANewEntryFirst)
{
    QStringList start;
    // The list is filled to the limit so that the next new entry has to push one out.
    for (int i = 0; i < 16; ++i)
        start << QString("entry %1").arg(i);
    m_history->Save(start, "Palate");

    QComboBox box;
    box.setEditable(true);
    m_history->Attach(&box, "Palate");
    EXPECT_EQ(items(box), start);
    m_history->Attach(&box, "Palate"); // twice: one attachment
    EXPECT_EQ(m_history->AttachmentCount(), 1);

    // The blanks around the text are trimmed before it is stored, while the one inside stays.
    box.setEditText("  новая палата ");
    leave(box);
    const QStringList after = stored("Palate");
    ASSERT_EQ(after.size(), 16);
    EXPECT_EQ(after.front(), "новая палата");
    // The new entry takes position 0 and the others move down by one: "entry 14" goes from 14 to
    // 15, and "entry 15" falls out.
    EXPECT_EQ(after[15], "entry 14"); // the oldest dropped

    // Letter case alone makes no new entry; a blank text stores nothing.
    box.setEditText("НОВАЯ ПАЛАТА");
    leave(box);
    box.setEditText("   ");
    leave(box);
    EXPECT_EQ(stored("Palate"), after);

    // Clearing detaches the boxes but leaves the stored entries alone, so the text typed next
    // changes nothing.
    m_history->Clear();
    EXPECT_EQ(m_history->AttachmentCount(), 0);
    box.setEditText("после отключения");
    leave(box);
    EXPECT_EQ(stored("Palate"), after);
}

TEST_F(InputHistoryTest, AttachPutsTheCurrentTextFirst)
{
    m_history->Save({ "Иванов", "Петров" }, "Doctor");
    QComboBox box;
    box.setEditable(true);
    // Set before attaching: filling the list must not lose what the box already shows, so the text
    // goes ahead of the two stored names.
    box.setEditText("Сидоров");
    m_history->Attach(&box, "Doctor");
    EXPECT_EQ(items(box), (QStringList { "Сидоров", "Иванов", "Петров" }));
    EXPECT_EQ(box.currentText(), "Сидоров");
}

TEST_F(InputHistoryTest, ADestroyedBoxLeavesNoAttachment)
{
    {
        // The inner scope destroys the box while m_history lives on; an attachment kept past that
        // point would refer to a dead widget.
        QComboBox box;
        m_history->Attach(&box, "ID");
        EXPECT_EQ(m_history->AttachmentCount(), 1);
    }
    EXPECT_EQ(m_history->AttachmentCount(), 0);
}

TEST(InputHistoryProgram, NothingWhileTheSettingIsOff)
{
    // These settings are shared by the whole process, so the old value is put back at the end for
    // the tests that follow.
    const bool saved = AppSettings().History;
    AppSettings().History = false;
    QComboBox box;
    box.addItem("x");
    SaveComboHistory(&box, "Hospital");
    QStringList list { "kept" };
    // With the setting off the list is left as it was, not emptied. With it on, the loaded entries
    // replace "kept" and are not added to it.
    LoadHistoryStrings(list, "Hospital");
    EXPECT_EQ(list, QStringList { "kept" });
    AppSettings().History = true;
    SaveComboHistory(&box, "Hospital");
    LoadHistoryStrings(list, "Hospital");
    EXPECT_EQ(list, QStringList { "x" });
    AppSettings().History = saved;
}
