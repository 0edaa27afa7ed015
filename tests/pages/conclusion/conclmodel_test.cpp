/*
 * Checks the rules behind the conclusion page without any widget: converting line breaks between
 * study and editor, measuring and cutting text to the 65535-byte limit, enabling the buttons, and
 * deciding when an edit is stored. Most calls are plain functions of their arguments; only the
 * last test keeps a model tied to a study.
 */
#include "pages/conclusion/conclmodel.h"

#include <string>

#include <gtest/gtest.h>

#include "foundation/appsettings.h"
#include "foundation/profile.h"
#include "study/research/research.h"

// A CR LF pair, a lone CR and a lone LF each become one LF on the way to the editor.
TEST(ConclusionText, KeepsCrLfInTheStudyAndLfInTheEditor)
{
    EXPECT_EQ(ConclusionToEditor("а\r\nб\rв\nг"), "а\nб\nв\nг");
    EXPECT_EQ(EditorToConclusion("а\nб\n"), "а\r\nб\r\n");
    EXPECT_EQ(EditorToConclusion(ConclusionToEditor("Ритм\r\nсинусовый\r\n")), "Ритм\r\nсинусовый\r\n");
}

TEST(ConclusionText, IsMeasuredInStoredBytesWithALineBreakCountingTwo)
{
    // 4 + 2 + 3 = 9, although the UTF-8 literal itself takes 8 + 1 + 6 = 15 bytes.
    EXPECT_EQ(ConclusionLength("Ритм\nЧСС"), 9u);
    EXPECT_EQ(TConclModel::FreeCount(""), 65535);
    EXPECT_EQ(TConclModel::FreeCount("Ритм\nЧСС"), 65535 - 9);
    // Text over the limit gives 0 and not a negative number.
    EXPECT_EQ(TConclModel::FreeCount(std::string(70000, 'x')), 0);
}

// The room counts stored bytes, so "Ритм" fits into 4 although it takes 8 in UTF-8.
TEST(ConclusionText, AnInsertedTextIsCutToTheRoomAndNeverInsideALineBreak)
{
    struct Case
    {
        const char* text;
        std::size_t room;
        const char* fitted;
    } cases[] = {
        { "Ритм синусовый", 100, "Ритм синусовый" },
        { "Ритм синусовый", 4, "Ритм" },
        { "Ритм\nЧСС", 5, "Ритм" }, // the break needs 2
        { "Ритм\nЧСС", 6, "Ритм\n" },
        { "Ритм", 0, "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitConclusion(c.text, c.room), c.fitted) << c.text << " in " << c.room;
}

// Load and Delete need a selected template, Save needs text, and an empty text turns off both font
// buttons whatever the size.
TEST(ConclModel, TheButtonsFollowTheSelectionTheTextAndTheFontSize)
{
    struct Case
    {
        bool selected;
        bool empty;
        int size;
        bool load, save, less, more;
    } cases[] = {
        { true, true, 8, true, false, false, false },
        { false, false, 8, false, true, true, true },
        { false, false, 7, false, true, false, true },
        { false, false, 16, false, true, true, false },
    };
    for (const Case& c : cases) {
        const TNoteButtons b = TConclModel::ButtonStates(c.selected, c.empty, c.size);
        EXPECT_EQ(b.Load, c.load);
        EXPECT_EQ(b.Delete, c.load);
        EXPECT_EQ(b.Save, c.save);
        EXPECT_EQ(b.Less, c.less) << c.size;
        EXPECT_EQ(b.More, c.more) << c.size;
    }
    EXPECT_EQ(TConclModel::StepFontSize(16, 1), 16);
    EXPECT_EQ(TConclModel::StepFontSize(7, -1), 7);
    EXPECT_EQ(TConclModel::StepFontSize(8, 1), 9);
}

// TextChanged() reports whether it stored the text. Either an unloaded study or the Loading flag
// is enough to refuse it.
TEST(ConclModel, StoresTheTextOnlyIntoALoadedStudyAndNotWhileLoading)
{
    TDefaults defaults;
    InitBuiltInProfile(defaults);
    TAppSettings settings;
    TResearch study(defaults, settings, nullptr);
    study.Conclusion = "Старое";
    TConclModel model(study);
    EXPECT_FALSE(model.TextChanged("Новое"));
    EXPECT_EQ(study.Conclusion, "Старое");
    study.Loaded = true;
    model.Loading = true;
    EXPECT_FALSE(model.TextChanged("Новое"));
    EXPECT_EQ(study.Conclusion, "Старое");
    model.Loading = false;
    EXPECT_TRUE(model.TextChanged("Новое\nзаключение"));
    EXPECT_EQ(study.Conclusion, "Новое\r\nзаключение");
}
