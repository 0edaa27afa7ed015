/*
 * Drives a real TEpisFrame with clicks, keys and mouse moves over a study made by hand, and checks
 * its labels, its selection, the study's episode records and what the page reports back. A test
 * sets the study's items and the settings first and then calls make(), which builds and shows the
 * page. Moves and changes reported by the page collect in m_positions and m_modified. The renaming
 * dialog and the message boxes are answered in code through m_answer and m_reply, so no test waits
 * for a user. One test needs no page and draws the statistics table straight into an image.
 */
#include "pages/episodes/episframe.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include <gtest/gtest.h>

#include "widgets/controls/collapsepanel.h"
#include "widgets/kit/messagewnd.h"
#include "episstudy.h"
#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "gui/paint/colormath.h"
#include "foundation/settings.h"
#include "widgets/pagepieces/navstripview.h"
#include "widgets/pagepieces/thumbgridview.h"
#include "pages/episodes/episnames.h"
#include "dialogs/analysis/episnamedialog.h"
#include "pages/episodes/episstats.h"
#include "core/registry.h"
#include "core/tempfolder.h"
#include "render/small/smallview.h"
#include "support/pagecontextkit.h"
#include "support/textrecorder.h"
#include "support/widgetevents.h"

using episodetest::EpisodeStudy;
using episodetest::Extrasystoles;
using episodetest::kFirst;
using episodetest::kStep;
using testsupport::Child;
using testsupport::Snapshot;

namespace {

// The renaming dialog answered in code: it keeps what the page gave it.
struct NameAnswer
{
    // Result and Name are the answer, set by a test before the dialog opens; Lines, CurrentRow and
    // GivenName are filled in by Execute and read after it.
    int Result = kMrOk;
    QString Name;
    QStringList Lines;
    // QListWidget::currentRow() gives -1 when no row is current, so -2 can only mean that the
    // dialog was not opened.
    int CurrentRow = -2;
    QString GivenName;
    int Shown = 0;
};

// Execute returns at once instead of waiting for input. The exchange goes through a NameAnswer
// held by reference, because the dialog object itself is handed over to the page and the test
// keeps no pointer to it.
class ScriptedNameDialog : public TEpisNameDialog
{
public:
    explicit ScriptedNameDialog(NameAnswer& answer)
        : m_answer(answer)
    {
        // The page fills the list through the base's ListBox, so the pointer has to be set before
        // the page gets the dialog. Members are constructed before this body runs, so m_list
        // already exists here.
        ListBox = &m_list;
    }
    // Runs after the page has filled the list and EpisodeName: copies both out, then puts the
    // scripted name in and returns the scripted result.
    int Execute() override
    {
        ++m_answer.Shown;
        // Without this a second opening in the same test would add its lines to those of the
        // first.
        m_answer.Lines.clear();
        for (int i = 0; i < m_list.count(); ++i)
            m_answer.Lines << m_list.item(i)->text();
        m_answer.CurrentRow = m_list.currentRow();
        m_answer.GivenName = EpisodeName;
        // The new name is handed over whatever the result is, so a cancelled dialog carries a name
        // too, and the page must go by the result to leave the episode as it was.
        EpisodeName = m_answer.Name;
        return m_answer.Result;
    }

private:
    // Refers to the fixture's m_answer, which lives until the end of the test.
    NameAnswer& m_answer;
    QListWidget m_list;
};

// Keeps the surroundings of the page and the records of its callbacks. GoogleTest creates a new
// fixture for each test, so counts and stored settings start afresh.
class EpisFrameTest : public ::testing::Test
{
protected:
    EpisFrameTest()
    {
        // Six thumbnail columns, which the expected rows and the key steps between them depend on.
        // A test that wants other settings changes them before make().
        m_settings.VioCols = 6;
        m_settings.SyncByKeys = true;
        m_settings.EpisRename = true;
    }

    // Builds the page the way the tests need it: callbacks first, then Initialize, size, show,
    // layout and the loading of the episodes. The returned frame refers to both the study and this
    // fixture.
    std::unique_ptr<TEpisFrame> make(EpisodeStudy& study)
    {
        TEpisFrame::TOptions options;
        // Each renaming gets a new dialog, but they share m_answer, so a test sees only what the
        // latest one was given.
        options.NameDialog = [this](QWidget*) { return std::make_unique<ScriptedNameDialog>(m_answer); };
        auto frame = std::make_unique<TEpisFrame>(m_kit.Context(study.Study(), m_settings, m_store), nullptr, options);
        // The study is captured by reference: a test has to declare it before the frame, so that
        // it is destroyed after the frame.
        frame->StudyTimeBase = [&study] { return study.Study().TimeBase(); };
        frame->OnPosition = [this](TRootFrame*, std::int32_t p) { m_positions.push_back(p); };
        frame->Closures.OnModified = [this](TRootFrame*) { ++m_modified; };
        // The callbacks above are already set, so anything reported from here on is recorded.
        frame->Initialize();
        // A fixed size, since the tests compute click points and header positions from the
        // laid-out widgets.
        frame->resize(1100, 560);
        frame->show();
        frame->RestoreLayout();
        // Loads the episodes and makes the first one current and selected. None of these steps
        // counts as a change: tests expect m_modified to be 1 after their first edit.
        frame->Update();
        return frame;
    }

    // The rectangle is asked for at the moment of the click and is in viewport coordinates, which
    // is why the events go to the viewport and not to the grid widget.
    static QPoint cellCentre(TEpisFrame& frame, int index) { return frame.EpisGrid->CellRect(index).center(); }
    static void clickEpisode(TEpisFrame& frame, int index, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        testsupport::ClickAt(frame.EpisGrid->viewport(), cellCentre(frame, index), modifiers);
    }

    // Declared before m_settings and m_store, which are references bound to its members; members
    // are constructed in the order of declaration.
    testsupport::PageContextKit m_kit;
    // The page works with the kit's settings and store.
    TAppSettings& m_settings = m_kit.Settings;
    TSettingsStore& m_store = m_kit.Store;
    NameAnswer m_answer;
    // The message boxes answered m_reply, their text, caption and kind kept in m_asked.
    std::unique_ptr<ScopedMessageScript> answerQuestions()
    {
        // m_reply is read when a box opens, not when the script is made, so a test can change its
        // answer between two questions. The test has to keep the returned object in a variable,
        // since a discarded one would be destroyed at once.
        return std::make_unique<ScopedMessageScript>([this](const TMessageWnd& box) {
            m_asked.push_back(box.MessageText() + "/" + box.windowTitle() + "/" + QString::number(box.Kind()));
            return m_reply;
        });
    }
    std::vector<QString> m_asked;
    // The default refuses, so a question does not let a deletion or a rebuild through until the
    // test sets kMrYes.
    int m_reply = kMrNo;
    // The positions the page asked to move to, in order. back() needs at least one entry, so tests
    // read it only after an action that moves.
    std::vector<std::int32_t> m_positions;
    // Counts reports, not episodes: deleting three episodes at once adds one.
    int m_modified = 0;
};

} // namespace

// Covers the look of a freshly loaded page: grid geometry, header labels, thumbnail texts and the
// report mark. Twelve episodes are exactly two rows of six, the case where one more, empty,
// thumbnail row follows.
TEST_F(EpisFrameTest, ShowsTwelveEpisodesInThreeRowsOfSixWithTheirLabels)
{
    EpisodeStudy study({ 256, 257, 258, 259, 260, 271, 261, 262, 263, 266, 514, 513 });
    study.Items()[2].Include = 1;
    study.Items()[4].Include = 1;
    study.Items()[3].Comment = "Ночной эпизод";
    auto frame = make(study);
    ASSERT_EQ(frame->Model().Count(), 12);
    // Both counts include the headings: 1 + 6 columns, and 1 + 3 rows.
    EXPECT_EQ(frame->EpisGrid->Grid().ColumnCount(), 7);
    EXPECT_EQ(frame->EpisGrid->Grid().RowCount(), 4) << "three thumbnail rows, the last empty";
    EXPECT_EQ(frame->EpisGrid->CellRect(5).top(), frame->EpisGrid->CellRect(0).top());
    EXPECT_GT(frame->EpisGrid->CellRect(6).top(), frame->EpisGrid->CellRect(5).top());
    const thumbs::TCellSize cell = frame->EpisGrid->CellSize();
    EXPECT_EQ(cell.Height, cell.Width * 2 / 3);
    EXPECT_EQ(frame->EpisThumb()->Bounds.right(), cell.ThumbWidth);
    EXPECT_EQ(frame->EpisThumb()->Bounds.bottom(), cell.ThumbHeight);

    EXPECT_EQ(Child<QLabel>(*frame, "CountLabel")->text(), "12");
    EXPECT_EQ(frame->PrintLabel->text(), "2");
    EXPECT_EQ(Child<QLabel>(*frame, "SelectLabel")->text(), "1");
    EXPECT_EQ(Child<QLabel>(*frame, "ActiveLabel")->text(), "Жел экстр, 09:30:20");
    EXPECT_EQ(frame->CollapsiblePanels(), (QList<TCollapsePanel*> { frame->EpisodePanel, frame->ParamsPanel }));

    // The header is laid out from the right: 6 pixels to the edge, 16 between the pairs.
    const int right = frame->HeaderPanel->width() - 6;
    // QRect::right() is x + width - 1, so 1 is added to get the edge where the neighbour begins.
    // The chain runs leftwards: each label is checked against the one to its right.
    EXPECT_EQ(Child<QLabel>(*frame, "SelectLabel")->geometry().right() + 1, right);
    EXPECT_EQ(Child<QLabel>(*frame, "SelectTitle")->geometry().right() + 1, Child<QLabel>(*frame, "SelectLabel")->x());
    EXPECT_EQ(frame->PrintLabel->geometry().right() + 1, Child<QLabel>(*frame, "SelectTitle")->x() - 16);
    EXPECT_EQ(frame->PrintTitle->geometry().right() + 1, frame->PrintLabel->x());
    EXPECT_EQ(Child<QLabel>(*frame, "CountLabel")->geometry().right() + 1, frame->PrintTitle->x() - 16);
    EXPECT_EQ(Child<QLabel>(*frame, "CountTitle")->geometry().right() + 1, Child<QLabel>(*frame, "CountLabel")->x());

    // A thumbnail's labels and the report mark of an included episode.
    ASSERT_NE(frame->EpisGrid->Thumb(3), nullptr);
    // Thumb(3) above filled the thumbnail object that EpisThumb() returns. The bullet marks a name
    // given by the user, as opposed to the name of the type.
    EXPECT_EQ(frame->EpisThumb()->Labels[1], "•Ночной эпизод");
    // Episode 3 is at kFirst + 3 * kStep: 20 seconds after the 09:30:00 start plus 3 times 8
    // seconds, which gives 09:30:44.
    EXPECT_EQ(frame->EpisThumb()->Labels[2], "09:30:44");
    EXPECT_TRUE(frame->EpisThumb()->Labels[3].startsWith("ЧСС "));
    EXPECT_TRUE(frame->EpisThumb()->Overlay.isNull());
    // Refills the same thumbnail object, so the labels read below belong to episode 4, which has
    // no comment and is in the report.
    frame->EpisGrid->Thumb(4);
    EXPECT_EQ(frame->EpisThumb()->Labels[1], "Жел тригем");
    EXPECT_FALSE(frame->EpisThumb()->Overlay.isNull());

    // The numbers take the colour of the marks on graphs.
    frame->ApplyColors(nullptr);
    EXPECT_EQ(frame->PrintLabel->palette().color(QPalette::WindowText), ToQColor(ColorTable().Color(color::Marks)));

    clickEpisode(*frame, 7);
    Snapshot(*frame, "episframe");
}

// Follows the selection count and the state of the report box through range, toggle, plain and
// select-all input. Only episode 3 is included, so the box is grey for any larger selection that
// contains it.
TEST_F(EpisFrameTest, ShiftAndCtrlClicksSelectAndTheReportBoxTurnsGrey)
{
    EpisodeStudy study(Extrasystoles(10));
    study.Items()[3].Include = 1;
    auto frame = make(study);
    clickEpisode(*frame, 2);
    EXPECT_EQ(m_positions.back(), kFirst + 2 * kStep) << "SyncByKeys moves with the selection";
    // The range runs from the clicked episode 2 to 5 with both ends: 4 episodes, one of them
    // included.
    clickEpisode(*frame, 5, Qt::ShiftModifier);
    EXPECT_EQ(Child<QLabel>(*frame, "SelectLabel")->text(), "4");
    EXPECT_EQ(frame->Model().Grid.MarkedIndexes(), (std::vector<int> { 2, 3, 4, 5 }));
    EXPECT_EQ(frame->ReportCheck->checkState(), Qt::PartiallyChecked);

    clickEpisode(*frame, 8, Qt::ControlModifier);
    EXPECT_EQ(Child<QLabel>(*frame, "SelectLabel")->text(), "5");
    // The same Ctrl-click again takes episode 8 back out: 5 becomes 4.
    clickEpisode(*frame, 8, Qt::ControlModifier);
    EXPECT_EQ(Child<QLabel>(*frame, "SelectLabel")->text(), "4");

    // A plain click leaves one; a Ctrl-click on the only one keeps it.
    clickEpisode(*frame, 3);
    EXPECT_EQ(frame->ReportCheck->checkState(), Qt::Checked);
    clickEpisode(*frame, 3, Qt::ControlModifier);
    EXPECT_EQ(Child<QLabel>(*frame, "SelectLabel")->text(), "1");

    // Select all marks the ten episodes only; a Ctrl-click then leaves nine.
    testsupport::PressKey(frame->EpisGrid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Child<QLabel>(*frame, "SelectLabel")->text(), "10");
    EXPECT_EQ(frame->ReportCheck->checkState(), Qt::PartiallyChecked) << "one of the ten is included";
    clickEpisode(*frame, 6, Qt::ControlModifier);
    EXPECT_EQ(Child<QLabel>(*frame, "SelectLabel")->text(), "9");
    EXPECT_FALSE(frame->Model().Grid.IsMarked(6));
}

// Episode 0 is selected after loading and the Ctrl-click adds episode 1, the included one, so one
// of two is in the report and the box starts grey.
TEST_F(EpisFrameTest, AClickOnTheGreyBoxIncludesEverySelectedEpisode)
{
    EpisodeStudy study(Extrasystoles(4));
    study.Items()[1].Include = 1;
    auto frame = make(study);
    clickEpisode(*frame, 1, Qt::ControlModifier);
    ASSERT_EQ(frame->ReportCheck->checkState(), Qt::PartiallyChecked);
    // A tristate QCheckBox goes from partially checked to checked on a click, which includes both
    // episodes.
    frame->ReportCheck->click();
    EXPECT_EQ(study.Items()[0].Include, 1);
    EXPECT_EQ(study.Items()[1].Include, 1);
    // The third state has to be switched off again, otherwise the next click would step through
    // grey instead of unchecking.
    EXPECT_FALSE(frame->ReportCheck->isTristate());
    EXPECT_EQ(frame->PrintLabel->text(), "2");
    // Two episodes were covered by one click, reported as one change.
    EXPECT_EQ(m_modified, 1);

    // Unchecking takes both out.
    frame->ReportCheck->click();
    EXPECT_EQ(study.Items()[0].Include, 0);
    EXPECT_EQ(study.Items()[1].Include, 0);
    EXPECT_EQ(frame->PrintLabel->text(), "0");
}

// The flag is toggled once by the double click and once more by the menu item, and the box and the
// count in the header have to follow.
TEST_F(EpisFrameTest, ADoubleClickTogglesTheReportFlag)
{
    EpisodeStudy study(Extrasystoles(3));
    auto frame = make(study);
    const QPoint at = cellCentre(*frame, 2);
    testsupport::ClickAt(frame->EpisGrid->viewport(), at);
    // The double click event is built by hand and follows an ordinary click, which has already
    // made episode 2 current.
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, frame->EpisGrid->viewport()->mapToGlobal(at), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame->EpisGrid->viewport(), &twice);
    EXPECT_EQ(study.Items()[2].Include, 1);
    EXPECT_EQ(frame->ReportCheck->checkState(), Qt::Checked);
    EXPECT_EQ(frame->PrintLabel->text(), "1");
    EXPECT_GE(m_modified, 1);
    frame->PopupInReportClick();
    EXPECT_EQ(study.Items()[2].Include, 0);
    EXPECT_EQ(frame->ReportCheck->checkState(), Qt::Unchecked);
}

// A single episode is deleted without a question; with several selected the answer decides, and a
// refusal leaves both the list and m_modified alone.
TEST_F(EpisFrameTest, DeletingOneAsksNothingAndSeveralAskFirst)
{
    EpisodeStudy study(Extrasystoles(6));
    auto frame = make(study);
    const auto script = answerQuestions();
    clickEpisode(*frame, 4);
    frame->DeleteButton->click();
    EXPECT_TRUE(m_asked.empty());
    EXPECT_EQ(frame->Model().Count(), 5);
    EXPECT_EQ(Child<QLabel>(*frame, "CountLabel")->text(), "5");
    // Six episodes less one: the former episode 5 now has index 4, and the current index stays.
    EXPECT_EQ(frame->Model().Grid.Current(), 4) << "the next episode took the deleted one's place";
    EXPECT_EQ(m_modified, 1);

    clickEpisode(*frame, 0);
    clickEpisode(*frame, 2, Qt::ShiftModifier);
    frame->DeleteButtonClick();
    ASSERT_EQ(m_asked.size(), 1u);
    // Text, caption and kind of the box, joined with slashes by answerQuestions().
    EXPECT_EQ(m_asked[0], "Удалить все выделенные эпизоды?/Удаление/3");
    EXPECT_EQ(frame->Model().Count(), 5) << "Нет keeps them";
    m_reply = kMrYes;
    frame->DeleteButtonClick();
    // The refused selection of three was still in place, so the second press deletes episodes 0 to
    // 2 and 5 - 3 = 2 are left.
    EXPECT_EQ(frame->Model().Count(), 2);
    EXPECT_EQ(frame->Model().Grid.Current(), 0);
    EXPECT_EQ(Child<QLabel>(*frame, "SelectLabel")->text(), "1");
    EXPECT_EQ(m_modified, 2);
}

// Goes through the outcomes of the dialog in turn: a new name, the same name in other letters,
// cancel, and an empty name for the whole selection. Only the first and the last count as changes.
TEST_F(EpisFrameTest, RenamingGivesNamesAndAnEmptyNameGivesTheTypesBack)
{
    EpisodeStudy study({ 256, 266, 258 });
    study.Items()[1].Comment = "Пауза ночью";
    auto frame = make(study);
    EXPECT_FALSE(frame->RenameButton->isHidden());
    clickEpisode(*frame, 1);
    m_answer.Name = "Главная пауза";
    frame->RenameButton->click();
    EXPECT_EQ(m_answer.Lines, QStringList { "09:30:28  Пауза ночью" });
    EXPECT_EQ(m_answer.CurrentRow, 0);
    // The name offered for editing has the bullet, while the line in the list shows the plain
    // comment.
    EXPECT_EQ(m_answer.GivenName, "•Пауза ночью");
    // The dialog returned the name without a bullet; the label adds it.
    EXPECT_EQ(frame->Model().EpisodeLabel(1), "•Главная пауза");
    EXPECT_EQ(m_modified, 1);

    // Only the letter case differs (Cyrillic): nothing changes.
    m_answer.Name = "ГЛАВНАЯ ПАУЗА";
    frame->RenameButtonClick();
    EXPECT_EQ(study.Items()[1].Comment, "Главная пауза");
    EXPECT_EQ(m_modified, 1);

    // Cancel changes nothing either.
    m_answer.Result = kMrCancel;
    // The scripted dialog returns this name together with kMrCancel, so an unchanged comment shows
    // that the page looked at the result.
    m_answer.Name = "Другое";
    frame->RenameButtonClick();
    EXPECT_EQ(study.Items()[1].Comment, "Главная пауза");

    m_answer.Result = kMrOk;
    testsupport::PressKey(frame->EpisGrid, Qt::Key_A, Qt::ControlModifier);
    m_answer.Name = "";
    frame->RenameButtonClick();
    // With several episodes selected the dialog lists them all and starts from an empty name.
    EXPECT_EQ(m_answer.Lines.size(), 3);
    EXPECT_EQ(m_answer.GivenName, "");
    EXPECT_EQ(frame->Model().EpisodeLabel(0), "Жел экстр");
    EXPECT_EQ(frame->Model().EpisodeLabel(1), "Пауза");
    EXPECT_EQ(m_modified, 2);
}

// The longest run (514) and the longest pause (516) are looked up as their plain event types 258
// and 266. Type 517 has no counterpart, so its menu item is disabled and the click reports
// nothing: four episodes give three calls.
TEST_F(EpisFrameTest, FindingInTheViolationsTakesTheRunsAndPauseAsTheirEventTypes)
{
    EpisodeStudy study({ 256, 514, 516, 517 });
    auto frame = make(study);
    std::vector<std::pair<int, std::int32_t>> shown;
    frame->Closures.OnShowViolation
        = [&shown](TRootFrame*, int type, std::int32_t position) { shown.emplace_back(type, position); };
    // Order 0 is by position, so the loop meets the episodes in time order.
    frame->Model().Sort(0, 0);
    for (int i = 0; i < frame->Model().Count(); ++i) {
        clickEpisode(*frame, i);
        frame->PopupMenuPopup();
        const int type = frame->Model().Episode(i).Type;
        EXPECT_EQ(frame->PopupGotoVio->isEnabled(), type < 517) << type;
        frame->PopupGotoVioClick();
    }
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], (std::pair<int, std::int32_t> { 256, kFirst }));
    EXPECT_EQ(shown[1], (std::pair<int, std::int32_t> { 258, kFirst + kStep }));
    EXPECT_EQ(shown[2], (std::pair<int, std::int32_t> { 266, kFirst + 2 * kStep }));

    // The loop left the last episode selected; adding episode 1 makes two, and the items that need
    // a single episode switch off while deleting stays available.
    clickEpisode(*frame, 1, Qt::ControlModifier);
    frame->PopupMenuPopup();
    EXPECT_FALSE(frame->PopupGotoVio->isEnabled()) << "two selected";
    EXPECT_FALSE(frame->PopupInReport->isEnabled());
    EXPECT_TRUE(frame->PopupDelEpisode->isEnabled());
    EXPECT_TRUE(frame->PopupSort.Items[0]->isChecked());
    EXPECT_TRUE(frame->PopupRebuild->isEnabled());
}

// An empty list must not leave stale texts or usable controls, and keys that normally move or
// select must leave the selection count at 0.
TEST_F(EpisFrameTest, WithoutEpisodesTheHeaderSaysEpisodesAndTheControlsAreDisabled)
{
    EpisodeStudy study({});
    auto frame = make(study);
    EXPECT_EQ(Child<QLabel>(*frame, "ActiveLabel")->text(), "Эпизоды");
    EXPECT_EQ(Child<QLabel>(*frame, "CountLabel")->text(), "0");
    EXPECT_EQ(frame->PrintLabel->text(), "0");
    EXPECT_EQ(Child<QLabel>(*frame, "SelectLabel")->text(), "0");
    for (QWidget* control : std::initializer_list<QWidget*> {
             frame->ReportCheck, frame->RenameButton, frame->DeleteButton, frame->SortCombo })
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    frame->PopupMenuPopup();
    EXPECT_FALSE(frame->PopupSelectAll->isEnabled());
    testsupport::PressKey(frame->EpisGrid, Qt::Key_End, Qt::ControlModifier);
    testsupport::PressKey(frame->EpisGrid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Child<QLabel>(*frame, "SelectLabel")->text(), "0");
    // Table rows are 13 pixels high, so y = 44 falls into row 3.
    testsupport::MoveMouseTo(frame->StatGrid, QPoint(20, 13 * 3 + 5));
    EXPECT_EQ(frame->StatHint(), "") << "no row is active";
    Snapshot(*frame, "episframe-empty");
}

// The statistics table shows every kind's caption whole at its font: the console column is as
// wide as the longest caption needs beside the two count columns.
TEST_F(EpisFrameTest, TheStatisticsTableShowsEveryCaptionWhole)
{
    EpisodeStudy study({ 256, 261, 263, 272 });
    auto frame = make(study);
    // Lets the pending layout and paint events run before the texts are taken.
    QApplication::processEvents();
    const QStringList texts = gui::testing::WidgetTexts(*frame->StatGrid);
    // Kinds without episodes are checked too. contains() compares whole strings, so a caption cut
    // short would not match.
    for (const TEpisodeStatName& name : EpisodeStatNames)
        EXPECT_TRUE(texts.contains(QString::fromUtf8(name.Caption.data(), static_cast<qsizetype>(name.Caption.size()))))
            << name.Caption << " in " << texts.join(QStringLiteral(" / ")).toStdString();
}

// Draws the table with pure red as the normal text colour and pure green as the disabled one, then
// counts pixels of each to tell how a row's caption was drawn.
TEST(EpisStatGrid, CaptionsOfRowsWithoutEpisodesAreGrey)
{
    EpisodeStudy study({ 256, 514 });
    TEpisModel model(study.Study());
    model.Update();
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, QColor(255, 0, 0));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0, 255, 0));
    QImage image(180, 263, QImage::Format_RGB32);
    QPainter painter(&image);
    DrawEpisStatGrid(painter, image.size(), model, palette);
    painter.end();
    testsupport::SavePicture(image, "episstats");
    // Counts the red and green pixels in the first 100 columns of a row, over 12 of its 13 pixel
    // lines. The white background is high in both channels and so counts as neither, and so do
    // text edges blended halfway with it.
    const auto colours = [&image](int row) {
        int red = 0, green = 0;
        for (int y = row * 13; y < row * 13 + 12; ++y)
            for (int x = 0; x < 100; ++x) {
                const QRgb p = image.pixel(x, y);
                red += qRed(p) > 200 && qGreen(p) < 100 ? 1 : 0;
                green += qGreen(p) > 200 && qRed(p) < 100 ? 1 : 0;
            }
        return std::pair { red, green };
    };
    for (int row = 1; row <= kEpisodeStatRows; ++row) {
        const auto [red, green] = colours(row);
        // Type 256 is counted in row 1 and 514, as a run, in row 3; the other rows have no
        // episodes.
        const bool active = row == 1 || row == 3;
        EXPECT_EQ(red > 0, active) << row;
        EXPECT_EQ(green > 0, !active) << row;
    }
    EXPECT_EQ(EpisStatRowAt(0), 0);
    // 41 / 13 is 3. Rows 0 to 19 end at y = 260, so the next line asks for a point just below the
    // last row.
    EXPECT_EQ(EpisStatRowAt(13 * 3 + 2), 3);
    EXPECT_EQ(EpisStatRowAt(13 * 20), -1);
}

// Row 3 covers types 258 and 514, which are episodes 0, 2 and 3 here. From the current episode 0
// the clicks go to 2, 3 and back to 0, and each leaves a single selected episode.
TEST_F(EpisFrameTest, ClicksInTheTableStepThroughAKindAndMoveThere)
{
    EpisodeStudy study({ 258, 256, 514, 258, 256 });
    auto frame = make(study);
    testsupport::PressKey(frame->EpisGrid, Qt::Key_A, Qt::ControlModifier);
    const QPoint row3(20, 13 * 3 + 5);
    testsupport::MoveMouseTo(frame->StatGrid, row3);
    EXPECT_EQ(frame->StatHint(), "Щелкните мышью в таблице для перебора соответствующих эпизодов");
    testsupport::ClickAt(frame->StatGrid, row3);
    EXPECT_EQ(frame->Model().Grid.Current(), 2);
    EXPECT_EQ(m_positions.back(), kFirst + 2 * kStep);
    EXPECT_EQ(Child<QLabel>(*frame, "SelectLabel")->text(), "1");
    testsupport::ClickAt(frame->StatGrid, row3);
    EXPECT_EQ(frame->Model().Grid.Current(), 3);
    testsupport::ClickAt(frame->StatGrid, row3);
    EXPECT_EQ(frame->Model().Grid.Current(), 0) << "around to the first run";
    // The click in the table should return the focus to the thumbnails; focusWidget() is null when
    // no window of the application is active, and then there is nothing to compare.
    EXPECT_TRUE(frame->EpisGrid->hasFocus() || QApplication::focusWidget() == nullptr);
    testsupport::MoveMouseTo(frame->StatGrid, QPoint(20, 13 * 2 + 5));
    EXPECT_EQ(frame->StatHint(), "");
}

// Ticks are found by pixel distance, with 3 pixels still a hit and 4 a miss, and the strip, the
// grid and the hints share the result.
TEST_F(EpisFrameTest, TheStripHoversTicksWithinThreePixelsAndTakesTheClickedEpisode)
{
    EpisodeStudy study(Extrasystoles(4));
    // Episode 1 ten samples after episode 0: both ticks on one pixel.
    study.Items()[1].Position = kFirst + 10;
    // The second event moves along with its episode: 100 samples on either side of kFirst + 10.
    study.Built.Study->Results->Violates.Single[1] = TViolate { kFirst - 90, kFirst + 110, 256 };
    auto frame = make(study);
    const thumbs::TNavStrip& strip = frame->NavPaint->Strip();
    EXPECT_EQ(strip.SampleToX(kFirst), strip.SampleToX(kFirst + 10));
    EXPECT_EQ(strip.TickXs().size(), 3u) << "two ticks on one pixel draw one";

    const int x = strip.SampleToX(kFirst + 2 * kStep);
    testsupport::MoveMouseTo(frame->NavPaint, QPoint(strip.SampleToX(kFirst), 10));
    EXPECT_EQ(frame->NavPaint->Hover().Index, 0) << "the first in list order";
    testsupport::MoveMouseTo(frame->NavPaint, QPoint(x + 3, 10));
    EXPECT_EQ(frame->NavPaint->Hover().Index, 2);
    // Within reach of a tick the hint gives the time of the episode, 20 + 2 * 8 = 36 seconds, not
    // that of the pixel under the pointer.
    EXPECT_EQ(frame->NavHint(), "Позиция указателя: 05.03.2024 09:30:36");
    testsupport::MoveMouseTo(frame->NavPaint, QPoint(x + 4, 10));
    EXPECT_FALSE(frame->NavPaint->Hover().Valid());
    // The model's hint begins with a bar that the page leaves out, hence mid(1).
    EXPECT_EQ(frame->NavHint(), QString::fromStdString(frame->Model().PointerHint(strip.XToSample(x + 4))).mid(1));

    testsupport::MoveMouseTo(frame->NavPaint, QPoint(x - 2, 10));
    testsupport::ClickAt(frame->NavPaint, QPoint(x - 2, 10));
    EXPECT_EQ(frame->Model().Grid.Current(), 2);
    EXPECT_EQ(Child<QLabel>(*frame, "SelectLabel")->text(), "1");
    EXPECT_EQ(m_positions.back(), kFirst + 2 * kStep);

    // Back on the thumbnails the strip forgets its hover; the grid's hint names the episode.
    testsupport::MoveMouseTo(frame->NavPaint, QPoint(x, 10));
    testsupport::MoveMouseTo(frame->EpisGrid->viewport(), cellCentre(*frame, 3));
    EXPECT_FALSE(frame->NavPaint->Hover().Valid());
    EXPECT_EQ(frame->GridHint(), "Позиция эпизода: 05.03.2024 09:30:44     <Shift>, <Ctrl> - выделение");

    // A strip of 8 pixels or less puts every tick at the margin.
    thumbs::TNavStrip narrow = strip;
    narrow.SetWidth(8);
    for (const int tick : narrow.TickXs())
        EXPECT_EQ(tick, 4);
}

// With SyncByKeys off, keys only change the current episode; Enter or a mouse click is needed to
// move the position.
TEST_F(EpisFrameTest, KeysMoveThroughTheGridAndEnterMovesWithoutSyncByKeys)
{
    EpisodeStudy study(Extrasystoles(9));
    m_settings.SyncByKeys = false;
    auto frame = make(study);
    testsupport::PressKey(frame->EpisGrid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(frame->Model().Grid.Current(), 8);
    EXPECT_TRUE(m_positions.empty()) << "no move without SyncByKeys";
    testsupport::PressKey(frame->EpisGrid, Qt::Key_Return);
    EXPECT_EQ(m_positions.back(), kFirst + 8 * kStep);

    clickEpisode(*frame, 5);
    EXPECT_EQ(m_positions.back(), kFirst + 5 * kStep) << "a left press moves to the clicked one";
    // Episode 5 ends the first row of six, so Right has to wrap to the start of the second row and
    // Left has to come back.
    testsupport::PressKey(frame->EpisGrid, Qt::Key_Right);
    EXPECT_EQ(frame->Model().Grid.Current(), 6) << "from the last column to the next row";
    testsupport::PressKey(frame->EpisGrid, Qt::Key_Left);
    EXPECT_EQ(frame->Model().Grid.Current(), 5);
}

// The position reported by the click on the pause is what sorting searches for afterwards: in type
// order 256, 258, 263, 266 the pause goes from index 1 to 3, and by position back to 1.
TEST_F(EpisFrameTest, SortingKeepsTheEpisodeAtThePositionAndTheOrderIsStored)
{
    EpisodeStudy study({ 256, 266, 258, 263 });
    auto frame = make(study);
    clickEpisode(*frame, 1); // the pause; the position moves there
    frame->SortCombo->setCurrentIndex(1);
    EXPECT_EQ(study.Items()[3].Type, 266);
    EXPECT_EQ(frame->Model().Grid.Current(), 3);
    frame->PopupSortClick(0);
    EXPECT_EQ(frame->SortCombo->currentIndex(), 0);
    EXPECT_EQ(frame->Model().Grid.Current(), 1);
    frame->PopupSortClick(1);
    frame->SaveState();
    EXPECT_EQ(ReadEpisodeSort(m_store), 1);

    // A second page over the same store takes its order from what SaveState wrote.
    auto again = make(study);
    EXPECT_EQ(again->SortCombo->currentIndex(), 1);
    EXPECT_EQ(again->Model().SortOrder, 1);
}

// Rebuilding replaces the episodes and with them the report flags and comments, so it asks first
// if any episode is included. A refusal keeps the comment and reports no change.
TEST_F(EpisFrameTest, RebuildingAsksWhenEpisodesAreInTheReport)
{
    EpisodeStudy study(Extrasystoles(3));
    study.Items()[0].Include = 1;
    study.Items()[0].Comment = "оставить";
    auto frame = make(study);
    const auto script = answerQuestions();
    frame->PopupRebuildClick();
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0], "Информация об эпизодах, включенных в отчет, будет потеряна. Продолжить?/Предупреждение/3");
    EXPECT_EQ(study.Items()[0].Comment, "оставить");
    EXPECT_EQ(m_modified, 0);
    m_reply = kMrYes;
    frame->PopupRebuildClick();
    EXPECT_EQ(m_asked.size(), 2u);
    EXPECT_EQ(m_modified, 1);
    // The comment set above belonged to the old list, so finding none shows that the list was made
    // anew.
    for (const TEpisode& e : study.Items())
        EXPECT_TRUE(e.Comment.empty());
    EXPECT_EQ(Child<QLabel>(*frame, "CountLabel")->text(), QString::number(frame->Model().Count()));

    // Nothing in the report: no question.
    for (TEpisode& e : study.Items())
        e.Include = 0;
    frame->Rebuild();
    frame->PopupRebuildClick();
    EXPECT_EQ(m_asked.size(), 2u) << "the earlier two questions only";
    EXPECT_EQ(m_modified, 2);
}
