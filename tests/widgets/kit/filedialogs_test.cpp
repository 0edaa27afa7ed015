/*
 * Exercises the file dialogs' memory: the helpers that derive value names and filter extensions,
 * the parsing of a stored text, and whole runs of ExecuteFileDialog. No real dialog appears; the
 * fixture passes in a callable that records the request and returns a prepared answer. What one
 * run leaves for the next travels through m_store under a name made from the title, and the test
 * sees it in m_asked.
 */
#include "widgets/kit/filedialogs.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "core/registry.h"
#include "support/settingsfile.h"

namespace {

class FileDialogsTest : public SettingsFileTest
{
protected:
    // A dialog that answers as told and remembers what it was asked.
    FileDialogShow answering(bool accept, QString fileName, int filterIndex)
    {
        // The answer is captured by value because the callable runs after answering() has
        // returned. The fixture is captured by pointer, so the callable must not outlive it.
        // m_asked holds the latest request only.
        return [=, this](QWidget*, const FileDialogRequest& request) {
            m_asked = request;
            ++m_shown;
            return FileDialogAnswer { accept, fileName, filterIndex };
        };
    }

    FileDialogRequest m_asked;
    int m_shown = 0;
};

// Captions and patterns alternate between the "|" signs. Filters count from 1: 1 is *.rsh, 2 is
// *.edf, 3 is *.*.
const char* const kFilter = "Файлы исследования (*.rsh)|*.rsh|Файлы EDF|*.edf|Все файлы|*.*";

} // namespace

TEST(FileDialogHistory, ValueNameAndFilterExtension)
{
    // Pinned as a literal because a changed derivation would lose the entries users already have.
    EXPECT_EQ(DialogHistoryValueName("abc"), "Pfn14B0553D");
    EXPECT_NE(DialogHistoryValueName("Открыть"), DialogHistoryValueName("Открыть "));
    // Filter 1 has two patterns, and the last one gives the extension.
    EXPECT_EQ(FilterExtension("A|*.rsh;*.ecg|B|*.edf", 1), ".ecg");
    EXPECT_EQ(FilterExtension("A|*.rsh||B|*.edf", 2), ".edf"); // runs of "|" are one separator
    // Index 3 is past the two filters and 0 is before the first; both give an empty text, as does
    // a pattern without a dot.
    EXPECT_EQ(FilterExtension("A|*.rsh|B|*.edf", 3), "");
    EXPECT_EQ(FilterExtension("A|*.rsh|B|*.edf", 0), "");
    EXPECT_EQ(FilterExtension("A|noext", 1), "");
    // The ";" between patterns becomes a blank, and a caption that already ends in brackets keeps
    // them.
    EXPECT_EQ(FilterToNameFilters("Студии (*.rsh)|*.rsh;*.ecg|Все|*.*"),
        (QStringList { "Студии (*.rsh) (*.rsh *.ecg)", "Все (*.*)" }));
}

TEST_F(FileDialogsTest, StoredTextsAreParsedAsTheStoreHoldsThem)
{
    struct Case
    {
        const char* stored;
        int index;
        const char* folder;
    };
    // The two halves are judged apart: "x5" is no number and gives 0, yet its folder is still
    // taken. An empty folder stays empty and gets no "/".
    const Case cases[] = {
        { "2|/data/studies/", 2, "/data/studies/" },
        { "3|/data/studies", 3, "/data/studies/" }, // the trailing "/" is added
        { "/only/a/folder", 0, "/only/a/folder/" }, // no "|": the whole text is the folder
        { "x5|/a/", 0, "/a/" },
        { "7|", 7, "" },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(m_store->openSection("History", true));
        m_store->writeString("PfnTEST", c.stored);
        m_store->closeSection();
        PFN::TPFNState state;
        ReadDialogHistory(*m_store, "PfnTEST", state);
        EXPECT_EQ(state.FilterIndex, c.index) << c.stored;
        EXPECT_EQ(state.Folder, c.folder) << c.stored;
    }
    // Starts from non-default values to show that a missing entry resets both fields.
    PFN::TPFNState missing { 4, "/x/" };
    ReadDialogHistory(*m_store, "PfnNONE", missing);
    EXPECT_EQ(missing.FilterIndex, 0);
    EXPECT_EQ(missing.Folder, "");
}

TEST_F(FileDialogsTest, RemembersFolderAndFilterPerTitle)
{
    std::string name = "study";
    // First showing: the caller's folder.
    ASSERT_TRUE(ExecuteFileDialog(nullptr, name, kFilter, "", "Открыть исследование", "/start/", false, *m_store,
        answering(true, "/picked/folder/a.rsh", 2)));
    EXPECT_EQ(m_asked.Folder, "/start/");
    EXPECT_EQ(m_asked.FilterIndex, 0);
    EXPECT_EQ(m_asked.FileName, "study");
    EXPECT_EQ(name, "/picked/folder/a.rsh");

    // Next showing with the same title and no folder given: where the user left it.
    std::string again;
    ExecuteFileDialog(
        nullptr, again, kFilter, "", "Открыть исследование", "", false, *m_store, answering(false, "", 0));
    // The folder was cut from the accepted name "/picked/folder/a.rsh", and the index 2 came from
    // the same answer.
    EXPECT_EQ(m_asked.Folder, "/picked/folder/");
    EXPECT_EQ(m_asked.FilterIndex, 2);
    // A folder given by the caller always wins.
    ExecuteFileDialog(
        nullptr, again, kFilter, "", "Открыть исследование", "/given/", false, *m_store, answering(false, "", 0));
    EXPECT_EQ(m_asked.Folder, "/given/");
    // A title one letter apart has its own memory.
    ExecuteFileDialog(
        nullptr, again, kFilter, "", "Открыть исследования", "", false, *m_store, answering(false, "", 0));
    EXPECT_EQ(m_asked.Folder, "");
}

TEST_F(FileDialogsTest, CancelLeavesNameAndMemory)
{
    std::string name = "keep";
    // The refusal still carries a name and an index, which shows that accept alone decides whether
    // they are used.
    EXPECT_FALSE(
        ExecuteFileDialog(nullptr, name, kFilter, "", "T", "/a/", true, *m_store, answering(false, "/b/x.rsh", 1)));
    EXPECT_EQ(name, "keep");
    PFN::TPFNState state;
    ReadDialogHistory(*m_store, DialogHistoryValueName("T"), state);
    EXPECT_EQ(state.Folder, "");
}

TEST_F(FileDialogsTest, SaveAddsTheSelectedFiltersExtension)
{
    std::string name;
    // Filter 2 is *.edf, so "/r/report" becomes "/r/report.edf" although the default suffix is
    // "rsh": the chosen filter wins.
    ASSERT_TRUE(
        ExecuteFileDialog(nullptr, name, kFilter, "rsh", "Save", "", true, *m_store, answering(true, "/r/report", 2)));
    EXPECT_EQ(name, "/r/report.edf");
    EXPECT_TRUE(m_asked.Save);
    EXPECT_EQ(m_asked.DefaultSuffix, "rsh");
    ASSERT_TRUE(
        ExecuteFileDialog(nullptr, name, kFilter, "", "Save", "", true, *m_store, answering(true, "/r/report", 3)));
    EXPECT_EQ(name, "/r/report"); // "*.*" adds nothing
    // A name that has an extension keeps it, even one the filter does not list.
    ASSERT_TRUE(
        ExecuteFileDialog(nullptr, name, kFilter, "", "Save", "", true, *m_store, answering(true, "/r/report.txt", 2)));
    EXPECT_EQ(name, "/r/report.txt");
    // Opening never adds an extension.
    ASSERT_TRUE(
        ExecuteFileDialog(nullptr, name, kFilter, "", "Open", "", false, *m_store, answering(true, "/r/report", 2)));
    EXPECT_EQ(name, "/r/report");
}
