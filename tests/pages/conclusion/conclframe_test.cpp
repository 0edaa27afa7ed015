/*
 * Drives a TNoteFrame widget over a study held in memory and a template file in a temporary
 * folder, and checks what reaches the study's Conclusion, the labels, the buttons and the file.
 * The frame's questions for the screen resolution and the template name are answered from fixture
 * members, and its change notices are counted there. A test prepares the study, the stored
 * settings and the file locations first, then calls make(), then acts through the frame's
 * handlers. Positions in the editor count a line break as one character, while lengths in the
 * study count it as two.
 */
#include "pages/conclusion/conclframe.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QTextCursor>
#include <QToolButton>

#include <gtest/gtest.h>

#include "widgets/controls/collapsepanel.h"
#include "widgets/kit/messagewnd.h"
#include "foundation/appsettings.h"
#include "foundation/settings.h"
#include "pages/conclusion/conclmemo.h"
#include "pages/conclusion/summarygridview.h"
#include "core/codepage.h"
#include "core/fileio.h"
#include "core/registry.h"
#include "core/tempfolder.h"
#include "summarystudy.h"
#include "support/pagecontextkit.h"
#include "support/widgetevents.h"

using summarytest::kPerHour;
using summarytest::SummaryStudy;
using testsupport::Snapshot;

namespace {

// A std::string copy of the marker, so that the tests can join it to literals with +.
const std::string kMarker(kTemplateMarker);

class NoteFrameTest : public ::testing::Test
{
protected:
    // Only the program's folder is made here. The common data folder does not exist until
    // writeTemplates() or a save creates it, so a test starts with no templates.
    NoteFrameTest()
    {
        m_settings.FontSize = 8;
        m_settings.PickCategory = true;
        std::filesystem::create_directories(m_folder.Path() + "/bin");
        m_where.commonAppDataFolder = m_folder.Path() + "/common/";
        m_where.programFile = m_folder.Path() + "/bin/holter";
    }

    // Builds the frame and brings it to the state of an open, active page. The study must outlive
    // the frame, which is why each test declares its SummaryStudy first. The callbacks capture the
    // fixture, so the frame must not outlive that either.
    std::unique_ptr<TNoteFrame> make(TResearch& study)
    {
        TNoteFrame::TOptions options;
        // The locations are handed over here, so a test that changes m_where has to do it before
        // calling make(). The resolution and the name are asked for through callbacks, and a test
        // may change m_dpi and m_name later.
        options.TemplateFiles = m_where;
        options.ScreenDpi = [this] { return m_dpi; };
        options.AskTemplateName = [this](QWidget*) { return m_name; };
        auto frame = std::make_unique<TNoteFrame>(m_kit.Context(study, m_settings, m_store), nullptr, options);
        // Hooked up before Initialize(), so that a change notice sent while the study's text is
        // being put in would be counted as well.
        frame->Closures.OnModified = [this](TRootFrame*) { ++m_modified; };
        frame->Initialize();
        frame->resize(1000, 520);
        frame->show();
        frame->RestoreLayout();
        frame->SetActive(true);
        frame->ApplyColors(nullptr);
        frame->Update();
        return frame;
    }

    // Returns void because ASSERT_TRUE needs that. A failed write ends this helper but not the
    // test that called it.
    void writeTemplates(const std::string& utf8)
    {
        const std::string folder = m_folder.Path() + "/common/qorvantis/HolterQor";
        std::filesystem::create_directories(folder);
        // The file is kept in CP1251, one byte for each Cyrillic letter, while the literals in the
        // tests are UTF-8.
        const std::string bytes = core::Utf8ToCp1251(utf8);
        const std::vector<uint8_t> data(bytes.begin(), bytes.end());
        ASSERT_TRUE(core::WriteFileAtomically(folder + "/holter.tpl", data));
    }
    std::string templateFile() { return m_folder.Path() + "/common/qorvantis/HolterQor/holter.tpl"; }

    static void selectTemplate(TNoteFrame& frame, const QString& name)
    {
        const QList<QListWidgetItem*> found = frame.ListBox->findItems(name, Qt::MatchExactly);
        // Exactly one match is required before first() is used, since calling it on an empty list
        // is undefined.
        ASSERT_EQ(found.size(), 1);
        frame.ListBox->setCurrentItem(found.first());
        // Brings the buttons up to date with the new selection, so that a test can check or use
        // them right away.
        frame.Invalidate();
    }
    // Selects the editor positions from "from" up to, but not including, "to". textCursor()
    // returns a copy, so the selection takes effect only with setTextCursor().
    static void select(TNoteFrame& frame, int from, int to)
    {
        QTextCursor cursor = frame.NoteMemo->textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        frame.NoteMemo->setTextCursor(cursor);
    }
    // Sends one key press per character straight to the widget, without needing keyboard focus.
    // The key code is 0, so the editor has only the event's text to go by. sendEvent() delivers at
    // once and takes no ownership, which lets the event live on the stack.
    static void type(QWidget* target, const QString& text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &press);
        }
    }

    core::TempFolder m_folder { core::DefaultTempBase() };
    // Must stay declared above the two references below: members are built in declaration order,
    // and the references bind to parts of the kit.
    testsupport::PageContextKit m_kit;
    // The page works with the kit's settings and store.
    TAppSettings& m_settings = m_kit.Settings;
    TSettingsStore& m_store = m_kit.Store;
    DataFileLocations m_where;
    int m_dpi = 96;
    QString m_name;
    int m_modified = 0;
};

} // namespace

TEST_F(NoteFrameTest, LoadingATemplateReplacesTheSelectionAndLeavesTheClipboardAlone)
{
    writeTemplates(kMarker + "\r\nНорма\r\nРитм синусовый.\r\nЧСС 72.\r\n");
    SummaryStudy s;
    s.Study().Conclusion = "Начало XXX конец";
    auto frame = make(s.Study());
    EXPECT_EQ(m_modified, 0) << "putting the study's text in is no change";
    // "Начало XXX конец" is 6 + 1 + 3 + 1 + 5 = 16 characters, one byte each in the stored form.
    EXPECT_EQ(frame->SizeLabel->text(), QString::number(65535 - 16));
    QApplication::clipboard()->setText("что скопировал пользователь");

    selectTemplate(*frame, "Норма");
    EXPECT_TRUE(frame->LoadButton->isEnabled());
    // Positions 7 to 10 are the three X, just after "Начало" and its space.
    select(*frame, 7, 10);
    frame->LoadButtonClick();

    EXPECT_EQ(s.Study().Conclusion, "Начало Ритм синусовый.\r\nЧСС 72.\r\n конец");
    const QTextCursor cursor = frame->NoteMemo->textCursor();
    EXPECT_EQ(cursor.selectionStart(), 7);
    // The loaded text stays selected. It has 15 + 1 + 7 + 1 = 24 editor characters, each line
    // break counting one.
    EXPECT_EQ(cursor.selectionEnd(), 7 + 24);
    EXPECT_EQ(m_modified, 1);
    // In the study the same text takes 17 + 9 = 26 bytes, so the length is 16 - 3 + 26 = 39.
    EXPECT_EQ(frame->SizeLabel->text(), QString::number(65535 - 39));
    EXPECT_EQ(frame->ListBox->currentRow(), -1) << "a change of the text drops the template selection";
    // The clipboard was filled before the load, so an insertion done by way of copy and paste
    // would show up here.
    EXPECT_EQ(QApplication::clipboard()->text(), "что скопировал пользователь");
}

TEST_F(NoteFrameTest, ATemplateLongerThanTheFreeRoomIsCutToIt)
{
    writeTemplates(kMarker + "\r\nДлинный\r\n0123456789\r\n");
    SummaryStudy s;
    // Leaves 65535 - 65530 = 5 bytes free, half of the ten digits in the template's first line.
    s.Study().Conclusion = std::string(65530, 'x');
    auto frame = make(s.Study());
    EXPECT_EQ(frame->SizeLabel->text(), "5");
    // Puts the cursor behind the last x, so that the template is added there and replaces nothing.
    frame->NoteMemo->moveCursor(QTextCursor::End);
    selectTemplate(*frame, "Длинный");
    frame->LoadButtonClick();
    EXPECT_EQ(s.Study().Conclusion, std::string(65530, 'x').append("01234"));
    EXPECT_EQ(frame->SizeLabel->text(), "0");
    frame->NoteMemo->moveCursor(QTextCursor::End);
    type(frame->NoteMemo, "y");
    EXPECT_EQ(s.Study().Conclusion.size(), 65535u) << "typing past the limit is refused";
}

TEST_F(NoteFrameTest, APasteIsCutToTheRoomWithALineBreakCountingTwo)
{
    SummaryStudy s;
    s.Study().Conclusion = std::string(65530, 'x');
    auto frame = make(s.Study());
    frame->NoteMemo->moveCursor(QTextCursor::End);
    QMimeData pasted;
    // The whole text would need 3 + 2 + 3 = 8 bytes. With 5 free, the three letters and the line
    // break just fit and the second line is dropped.
    pasted.setText("абв\nгде");
    frame->NoteMemo->insertFromMimeData(&pasted);
    EXPECT_EQ(s.Study().Conclusion, std::string(65530, 'x').append("абв\r\n"));
    EXPECT_EQ(frame->SizeLabel->text(), "0");
}

TEST_F(NoteFrameTest, WithoutAStudyTypingChangesNothingAndTheSummaryIsOff)
{
    SummaryStudy s;
    s.Study().Loaded = false;
    // Stored before make(), so that the frame finds the summary switched on. The box then keeps
    // its tick, but without a loaded study it is disabled and the panel stays hidden.
    m_store.storeInSection("Preference", [this] { return m_store.writeBool("InfoPanel", true); });
    auto frame = make(s.Study());
    EXPECT_TRUE(frame->InfoCheck->isChecked());
    EXPECT_FALSE(frame->InfoCheck->isEnabled());
    EXPECT_FALSE(frame->InfoPanel->isVisible());
    type(frame->NoteMemo, "Текст");
    EXPECT_EQ(frame->NoteMemo->toPlainText(), "Текст");
    EXPECT_EQ(m_modified, 0);
    EXPECT_EQ(s.Study().Conclusion, "");
    // The label follows the editor and not the study: five letters are typed, so 65535 - 5 remain,
    // though Conclusion is still empty.
    EXPECT_EQ(frame->SizeLabel->text(), "65530");
}

// The family depends on both size and resolution: size 8 at 96 dpi gives MS Sans Serif, while size
// 9, or size 8 at 120 dpi, gives Arial.
TEST_F(NoteFrameTest, TheFontButtonsStopAtSevenAndSixteenAndTheFontFollowsTheRule)
{
    SummaryStudy s;
    s.Study().Conclusion = "Текст";
    auto frame = make(s.Study());
    EXPECT_EQ(frame->NoteMemo->font().family(), "MS Sans Serif");
    EXPECT_TRUE(QFont::substitutes("MS Sans Serif").contains("Liberation Sans", Qt::CaseInsensitive));
    frame->MoreButtonClick();
    EXPECT_EQ(frame->NoteMemo->font().family(), "Arial");
    EXPECT_EQ(frame->NoteMemo->font().pointSize(), 9);
    // Seven of the ten clicks lead from 9 to 16, and the other three must leave the size there.
    for (int i = 0; i < 10; ++i)
        frame->MoreButtonClick();
    EXPECT_EQ(m_settings.FontSize, 16);
    frame->Invalidate();
    EXPECT_FALSE(frame->MoreButton->isEnabled());
    EXPECT_TRUE(frame->LessButton->isEnabled());
    // Nine of the twelve clicks lead from 16 down to 7, and the last three change nothing.
    for (int i = 0; i < 12; ++i)
        frame->LessButtonClick();
    EXPECT_EQ(m_settings.FontSize, 7);
    frame->Invalidate();
    EXPECT_FALSE(frame->LessButton->isEnabled());
    frame->MoreButtonClick();
    m_dpi = 120;
    // A changed resolution is taken up only when the rule is applied again, so the test calls it
    // by hand.
    frame->ApplyFontRule();
    EXPECT_EQ(frame->NoteMemo->font().family(), "Arial") << "size 8 on another resolution";
    frame->SaveState();
    int stored = 0;
    // Starts as true so that the false expected below can only come from the store.
    bool info = true;
    ASSERT_TRUE(m_store.openSection("Preference", false));
    EXPECT_TRUE(m_store.readInt("FontSize", stored, 7, 16));
    EXPECT_TRUE(m_store.readBool("InfoPanel", info));
    m_store.closeSection();
    EXPECT_EQ(stored, 8);
    EXPECT_FALSE(info);
}

TEST_F(NoteFrameTest, SavingAndDeletingTemplatesAskAndRefreshTheList)
{
    writeTemplates("Шапка\r\n" + kMarker + "\r\nНорма\r\nСтарый текст\r\n");
    SummaryStudy s;
    s.Study().Conclusion = "Ритм синусовый";
    auto frame = make(s.Study());
    std::vector<QString> asked;
    // The script captures this by reference, so assigning a new value changes the answer to the
    // next message box.
    int reply = kMrYes;
    ScopedMessageScript script([&](const TMessageWnd& box) {
        asked.push_back(box.MessageText() + "/" + box.windowTitle() + "/" + QString::number(box.Kind()));
        return reply;
    });
    frame->Invalidate();
    EXPECT_TRUE(frame->SaveButton->isEnabled());
    // Differs from the stored "Норма" in case and outer spaces, yet counts as the same template.
    // The question comes up, and after Yes the entry carries the new spelling without the spaces.
    m_name = "  НОРМА ";
    frame->SaveButtonClick();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Перезаписать существующий шаблон?/Сохранение шаблона/3");
    ASSERT_EQ(frame->ListBox->count(), 1);
    EXPECT_EQ(frame->ListBox->item(0)->text(), "НОРМА");

    // No template has this name, so it is saved without a question and the count of questions
    // stays at one.
    m_name = "Второй";
    frame->SaveButtonClick();
    EXPECT_EQ(asked.size(), 1u);
    ASSERT_EQ(frame->ListBox->count(), 2);

    selectTemplate(*frame, "НОРМА");
    reply = kMrNo;
    frame->DeleteButtonClick();
    EXPECT_EQ(asked.back(), "Удалить шаблон «НОРМА»?/Удаление/3");
    EXPECT_EQ(frame->ListBox->count(), 2);
    // The template is picked again, so that the second deletion does not depend on what the
    // declined one did to the selection.
    selectTemplate(*frame, "НОРМА");
    reply = kMrYes;
    frame->DeleteButtonClick();
    ASSERT_EQ(frame->ListBox->count(), 1);
    EXPECT_EQ(frame->ListBox->item(0)->text(), "Второй");
    std::string bytes;
    ASSERT_TRUE(core::ReadWholeFile(templateFile(), 1 << 20, bytes));
    // The line before the first marker outlives both saves and the deletion.
    EXPECT_EQ(core::Cp1251ToUtf8(bytes), "Шапка\r\n" + kMarker + "\r\nВторой\r\nРитм синусовый\r\n");
}

TEST_F(NoteFrameTest, AFileThatCannotBeWrittenIsNamedInAMessage)
{
    // The data folder cannot be made: a plain file stands where it should go.
    const std::string blocker = m_folder.Path() + "/blocker";
    const std::vector<uint8_t> x { 'x' };
    ASSERT_TRUE(core::WriteFileAtomically(blocker, x));
    // Set before make(), which passes the locations on to the frame.
    m_where.commonAppDataFolder = blocker + "/";
    SummaryStudy s;
    s.Study().Conclusion = "Ритм синусовый";
    auto frame = make(s.Study());
    std::vector<QString> asked;
    ScopedMessageScript script([&](const TMessageWnd& box) {
        asked.push_back(box.MessageText() + "/" + box.windowTitle() + "/" + QString::number(box.Kind()));
        return kMrOk;
    });
    m_name = "Норма";
    frame->SaveButtonClick();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0],
        "Не удалось записать файл шаблонов «" + QString::fromStdString(blocker)
            + "/qorvantis/HolterQor/holter.tpl»./Сохранение шаблона/1");
    EXPECT_EQ(frame->ListBox->count(), 0);
}

TEST_F(NoteFrameTest, TheSummaryIsShownFilledAndCopiedIntoTheConclusion)
{
    SummaryStudy s;
    // The returned position is where the second run of beats begins, so the two runs follow each
    // other.
    const std::int32_t night = s.AddBeats(100, 2 * kPerHour, 200);
    s.AddBeats(night, 6 * kPerHour, 250);
    s.Finish();
    s.AddEvent(kPerHour, kPerHour + 1, formats::ViolateVentricularExtrasystole);
    s.Study().Conclusion = "Заключение:\r\n";
    m_store.storeInSection("Preference", [this] { return m_store.writeBool("InfoPanel", true); });
    auto frame = make(s.Study());
    EXPECT_TRUE(frame->InfoCheck->isEnabled());
    EXPECT_TRUE(frame->InfoPanel->isVisible());
    // The third arguments of the two runs give 250 / 200 = 1.25, shown with a decimal comma, and
    // the 25% is the part above 1.
    EXPECT_EQ(frame->Summary().Text(1, 28), "1,25 (25%)");
    EXPECT_EQ(frame->InfoGrid->Geometry().Widths[0], 148);
    EXPECT_EQ(frame->InfoGrid->Geometry().Widths[1], 36);
    Snapshot(*frame, "conclframe");

    // Called as if the menu were opening, before the state of its copy entry is checked.
    frame->PopupMenuPopup();
    EXPECT_TRUE(frame->PopupCopy->isEnabled());
    frame->NoteMemo->moveCursor(QTextCursor::End);
    frame->PopupCopyClick();
    const std::string& text = s.Study().Conclusion;
    // A search backwards from position 0 can match only at the start, so this tests a prefix: the
    // old text stays in front, followed by an empty line and the summary.
    EXPECT_EQ(text.rfind("Заключение:\r\n\r\nОсновные результаты регистрации ЭКГ\r\n\r\nВсего комплексов: ", 0), 0u)
        << text;
    EXPECT_NE(text.find("\r\nЦиркадный индекс: 1,25 (25%)\r\n"), std::string::npos);
    // The summary has many lines, yet copying it in counts as a single change.
    EXPECT_EQ(m_modified, 1);
    Snapshot(*frame, "conclframe-copied");

    frame->InfoCheck->click();
    EXPECT_FALSE(frame->InfoPanel->isVisible());
}
