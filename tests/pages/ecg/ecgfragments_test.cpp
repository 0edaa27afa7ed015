/*
 * Tests the ECG fragment list of a report, the writing of snapshot files and the page that joins
 * both. The model tests drive a fragments model over a synthetic two-lead study: a fake dialog
 * captures the settings it is opened with and may edit them, and the checks then read the report's
 * items, the change counter and the collected messages. The snapshot test writes a small picture
 * under several names and reads it back from disk. The last test builds the whole page, fills a
 * beat selection, steps through it, adds a fragment and saves the strip through a substituted file
 * dialog.
 */
#include "pages/ecg/ecgfragments.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include <QApplication>
#include <QImageReader>
#include <QListWidget>
#include <QScrollBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include "core/tempfolder.h"
#include "foundation/appsettings.h"
#include "pages/ecg/ecgframe.h"
#include "render/small/smallview.h"
#include "render/strip/ecgview.h"
#include "study/recognize/beats/selector.h"
#include "study/reportitems/reportitems.h"
#include "support/pagecontextkit.h"
#include "support/studybuilder.h"
#include "support/widgetevents.h"

namespace {

// The fragment dialog: records the fields it was shown with and answers with its own.
class FakeFragmentDialog : public IEcgFragmentDialog
{
public:
    // Holds a copy of the settings for each call, in call order, so back() is the latest opening.
    std::vector<TEcgFrgmSettings> Shown;
    std::array<bool, 4> Rows {};
    // Stays 1 throughout these tests, and with that answer the add test sees its fragment stored.
    int Result = 1;
    std::function<void(TEcgFrgmSettings&)> Edit;

    int Execute(TEcgFrgmSettings& fields, const std::array<bool, 4>& rowsEnabled) override
    {
        // The copy must come before Edit runs: Edit changes the caller's object through the
        // reference, so a later copy would show the dialog's own values instead of the ones it was
        // opened with.
        Shown.push_back(fields);
        Rows = rowsEnabled;
        if (Edit)
            Edit(fields);
        return Result;
    }
};

class EcgFragmentsTest : public ::testing::Test
{
protected:
    EcgFragmentsTest()
        : built(options())
    {
        model.Dialog = &dialog;
        // The expected lowered scales in the add test rest on this halving: amplitude 10 becomes 5
        // and speed 250 becomes 125.
        model.LowerAmplitude = [](int value) { return value / 2; };
        model.LowerSpeed = [](int value) { return value / 2; };
        model.Modified = [this] { ++modified; };
        kit.Dialogs.Message = [this](const QString& text, const QString& caption, int) {
            messages.push_back(caption + ": " + text);
            // With this answer the delete-all test expects the list to be emptied after the
            // question.
            return 6;
        };
        // Fragments are matched by position, so a test that seeds an item at 5000 makes the add
        // button open that item instead of creating one.
        model.Strip.Position = 5000;
    }
    static testsupport::SyntheticOptions options()
    {
        testsupport::SyntheticOptions o;
        o.Frames = 250 * 60;
        o.Leads = 2;
        return o;
    }
    // Gives the report's live list. Items added through it bypass the model, so seeding a test
    // does not raise the modified counter.
    TEcgReportItems& items() { return built.Study->Report->Ecg; }

    testsupport::BuiltStudy built;
    testsupport::PageContextKit kit;
    // Must stay below built and kit: members are constructed in declaration order, and this
    // initializer already uses both.
    TEcgFragmentsModel model { *built.Study, kit.Dialogs };
    FakeFragmentDialog dialog;
    int modified = 0;
    std::vector<QString> messages;
};

// A new fragment takes the strip's leads and scales, the expanded view's lowered scales and
// format -1; it goes into the list with its dialog's values and the list says when and what.
TEST_F(EcgFragmentsTest, AddTakesTheStripAndStoresTheDialogsValues)
{
    model.Strip = { { true, false, false, false }, 1, 10, 250, 5000 };
    dialog.Edit = [](TEcgFrgmSettings& f) {
        f.Comment = "Пауза";
        f.Format = 1;
    };
    model.AddFrgButtonClick();
    ASSERT_EQ(dialog.Shown.size(), 1u);
    const TEcgFrgmSettings& shown = dialog.Shown[0];
    EXPECT_FALSE(shown.PrintMode);
    EXPECT_TRUE(shown.ShowLead1);
    EXPECT_FALSE(shown.ShowLead2);
    EXPECT_EQ(shown.DiscLead, 1);
    EXPECT_EQ(shown.StdAmplitude, 10);
    EXPECT_EQ(shown.StdSpeed, 250);
    EXPECT_EQ(shown.DiscAmplitude, 5) << "25 mm/s and 10 mm/mV give 12.5 mm/s and 5 mm/mV";
    EXPECT_EQ(shown.DiscSpeed, 125);
    EXPECT_EQ(shown.Format, -1);
    EXPECT_EQ(shown.Position, 5000);
    // Two rows are enabled because options() gives the study two leads.
    EXPECT_EQ(dialog.Rows, (std::array<bool, 4> { true, true, false, false }));
    ASSERT_EQ(items().Items().size(), 1u);
    const TEcgFragment& stored = items().Items()[0];
    EXPECT_EQ(stored.Position, 5000);
    // The strip's scale sits in the low 16 bits and the lowered one above it: 10 + 5 * 65536 =
    // 327690. Speeds are packed the same way, 250 + 125 * 65536 = 8192250.
    EXPECT_EQ(stored.Amplitudes, 10 | 5 << 16);
    EXPECT_EQ(stored.Speeds, 250 | 125 << 16);
    EXPECT_EQ(stored.Format, 1);
    // Bit 0 goes with ShowLead1 and bit 16 with DiscLead 1. The next test uses bits 1 and 17 for
    // ShowLead2 and DiscLead 2.
    EXPECT_EQ(stored.Flags, 1 | 1 << 16);
    EXPECT_EQ(stored.Note, "Пауза");
    EXPECT_EQ(modified, 1);
    EXPECT_EQ(model.Selected, 0);
    // Position 5000 at 250 frames per second is 20 seconds into the recording, hence the :20 in
    // the text.
    EXPECT_EQ(model.ListTexts(), (std::vector<QString> { "09:30:20 Пауза" }));
    // The stored fragment opens the editor with the same values.
    const TEcgFrgmSettings again = TEcgFragmentsModel::PrepareEdit(stored);
    EXPECT_EQ(TEcgFragmentsModel::FragmentOf(again), stored);
}

// An existing position opens that fragment for editing, which changes every field but the
// position; a strip showing no lead gives every recorded lead; printing stores nothing.
TEST_F(EcgFragmentsTest, DuplicatePositionEditsInPlaceAndPrintingStoresNothing)
{
    TEcgFragment first;
    first.Position = 2000;
    first.Note = "a";
    items().AddItem(first);
    TEcgFragment second = first;
    second.Position = 5000;
    second.Note = "b";
    second.Flags = 2 | 1 << 17;
    items().AddItem(second);
    dialog.Edit = [](TEcgFrgmSettings& f) {
        f.Comment = "изменено";
        // The dialog's change of position has to be dropped: the item is still expected at 5000
        // afterwards.
        f.Position = 1;
    };
    model.AddFrgButtonClick();
    ASSERT_EQ(dialog.Shown.size(), 1u);
    EXPECT_EQ(dialog.Shown[0].Comment, "b");
    EXPECT_TRUE(dialog.Shown[0].ShowLead2);
    EXPECT_EQ(dialog.Shown[0].DiscLead, 2);
    ASSERT_EQ(items().Items().size(), 2u);
    EXPECT_EQ(items().Items()[1].Note, "изменено");
    EXPECT_EQ(items().Items()[1].Position, 5000);
    EXPECT_EQ(modified, 1);

    // An empty Edit leaves the settings alone while Execute still returns 1, so the unchanged list
    // below comes from print mode and not from a different dialog answer.
    dialog.Edit = nullptr;
    // Position 7000 matches neither seeded fragment, and lead 3 is outside the two recorded ones,
    // so DiscLead has to fall back to 0.
    model.Strip = { { false, false, false, false }, 3, 20, 500, 7000 };
    model.PrintButtonClick();
    const TEcgFrgmSettings& printed = dialog.Shown.back();
    EXPECT_TRUE(printed.PrintMode);
    EXPECT_TRUE(printed.ShowLead1 && printed.ShowLead2);
    EXPECT_FALSE(printed.ShowLead3);
    EXPECT_FALSE(printed.ShowPacer);
    EXPECT_EQ(printed.DiscLead, 0) << "no pacemaker channel recorded";
    EXPECT_EQ(items().Items().size(), 2u);
    EXPECT_EQ(modified, 1);
}

TEST_F(EcgFragmentsTest, DeletingOneAndAllAsksOnlyForMoreThanOne)
{
    for (const std::int32_t at : { 1000, 2000 }) {
        TEcgFragment f;
        f.Position = at;
        items().AddItem(f);
    }
    // Nothing is selected yet, so Setup is off, while DelAll depends on the list having items.
    EXPECT_FALSE(model.MenuRules().Setup);
    EXPECT_TRUE(model.MenuRules().DelAll);
    model.DelFrgButtonClick();
    EXPECT_EQ(items().Items().size(), 2u) << "nothing selected";
    model.Selected = 0;
    model.DelFrgButtonClick();
    EXPECT_EQ(items().Items().size(), 1u);
    EXPECT_EQ(model.Selected, -1);
    // One fragment is left here, so this call takes the path without a question.
    model.ReportMenuDelAllClick();
    EXPECT_TRUE(items().Items().empty());
    EXPECT_TRUE(messages.empty()) << "one fragment: no question";

    for (const std::int32_t at : { 1000, 2000 }) {
        TEcgFragment f;
        f.Position = at;
        items().AddItem(f);
    }
    model.ReportMenuDelAllClick();
    EXPECT_EQ(messages, (std::vector<QString> { "Удаление: Удалить все фрагменты ЭКГ из отчета?" }));
    EXPECT_TRUE(items().Items().empty());
    // Three deletions count: the selected fragment, the single remaining one and the pair. The
    // click with nothing selected must add nothing, or this would be 4.
    EXPECT_EQ(modified, 3);
}

std::vector<unsigned char> fileBytes(const std::string& path)
{
    // Binary mode keeps the bytes as stored, since text mode may translate line endings on some
    // platforms. A file that cannot be opened gives an empty vector, which the caller's size check
    // catches.
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// ".JPG" and ".jpeg" give JPEG files, anything else BMP; each opens as the picture it was.
TEST(EcgSnapshot, NamesChooseTheFormatAndTheFilesOpen)
{
    core::TempFolder folder(core::DefaultTempBase());
    QImage picture(120, 60, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int x = 0; x < 120; ++x)
        picture.setPixel(x, 30, qRgb(0, 0, 0));
    struct Case
    {
        const char* name;
        const char* format;
        unsigned char first;
        unsigned char second;
    };
    const Case cases[] = {
        { "a.JPG", "jpeg", 0xFF, 0xD8 },
        { "b.jpeg", "jpeg", 0xFF, 0xD8 },
        { "c.bmp", "bmp", 'B', 'M' },
        { "d.png", "bmp", 'B', 'M' },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.Path() + "/" + c.name;
        ASSERT_TRUE(SaveSnapshot(picture, path));
        const std::vector<unsigned char> bytes = fileBytes(path);
        ASSERT_GT(bytes.size(), 2u);
        EXPECT_EQ(bytes[0], c.first);
        EXPECT_EQ(bytes[1], c.second);
        // For d.png the expected format is bmp, so the answer has to come from the contents rather
        // than the suffix. The format is asked for before read() moves through the file.
        QImageReader reader(QString::fromStdString(path));
        EXPECT_EQ(reader.format(), QByteArray(c.format));
        const QImage back = reader.read();
        // Only the size is compared, because JPEG is lossy and its pixels may differ from the
        // source.
        EXPECT_EQ(back.size(), picture.size());
    }
    // Both failures must come back as false: a folder that was never created, and a null image
    // with a valid path.
    EXPECT_FALSE(SaveSnapshot(picture, folder.Path() + "/missing/e.bmp"));
    EXPECT_FALSE(SaveSnapshot(QImage(), folder.Path() + "/f.bmp"));
}

// The page: the panels filled from a selection and the report, the snapshot through its file
// dialog with the painter's own picture, and a failed write reported.
TEST(EcgFramePanels, ShowTheSelectionTheFragmentsAndWriteTheSnapshot)
{
    testsupport::SyntheticOptions options;
    options.Frames = 250 * 120;
    options.PvcEvery = 7;
    testsupport::BuiltStudy built(options);
    testsupport::PageContextKit kit;
    std::vector<QString> messages;
    kit.Dialogs.Message = [&](const QString& text, const QString& caption, int) {
        messages.push_back(caption + ": " + text);
        return 6;
    };
    TEcgFrame frame(kit.Context(*built.Study));
    FakeFragmentDialog dialog;
    frame.Report().SetFragmentDialog(&dialog);
    frame.Initialize();
    frame.ResetLeadChecks();
    frame.resize(1000, 520);
    frame.show();
    frame.RestoreLayout();
    frame.Update();
    frame.SetPosition(7500);
    QApplication::processEvents();

    // With an empty selection the button is off and the counter reads 0/0.
    EXPECT_FALSE(frame.Correction().NoCmplButton->isEnabled());
    EXPECT_EQ(frame.Correction().CorrectPainter()->Labels[0], "0/0");
    TRecognize& results = *built.Study->Results;
    // Takes complexes 30 to 41, twelve in all, so selection index i stands for
    // results.Complexes[30 + i].
    for (int i = 30; i < 42; ++i)
        built.Study->Selection->AddComplex(results.Complexes[i]);
    frame.CurrentIndex = 2;
    // The selection and CurrentIndex were changed directly, so the panel is checked only after
    // this call. Index 2 is zero-based and shows as 3/12, with the painter at complex 32.
    frame.Repaint();
    EXPECT_EQ(frame.Correction().CorrectPainter()->Labels[0], "3/12");
    EXPECT_TRUE(frame.Correction().NoCmplButton->isEnabled());
    EXPECT_TRUE(frame.Correction().CorrectUpDn->isEnabled());
    EXPECT_EQ(frame.Correction().CorrectPainter()->Position, results.Complexes[32]->Position);
    // The spin box works as a stepper resting at 50: going to 51 moves one beat forward, from
    // index 2 to 3 and so to complex 33, and the value then returns to 50, ready for the next
    // step.
    frame.Correction().CorrectUpDn->setValue(51);
    EXPECT_EQ(frame.Correction().CorrectUpDn->value(), 50);
    EXPECT_EQ(frame.CurrentIndex, 3);
    EXPECT_EQ(frame.Position(), results.Complexes[33]->Position);

    dialog.Edit = [](TEcgFrgmSettings& f) { f.Comment = "Желудочковая экстрасистола"; };
    frame.Report().AddFrgButtonClick();
    ASSERT_EQ(frame.Report().ReportList->count(), 1);
    EXPECT_TRUE(frame.Report().ReportList->item(0)->text().endsWith("Желудочковая экстрасистола"));
    EXPECT_TRUE(frame.Report().DelFrgButton->isEnabled());
    // Lets pending layout and paint events run before the page is captured.
    QApplication::processEvents();
    testsupport::Snapshot(frame, "ecgframe-panels");

    core::TempFolder folder(core::DefaultTempBase());
    std::string chosen = folder.Path() + "/strip.jpeg";
    // Captures chosen by reference, so assigning a new path later redirects the same dialog
    // without installing it again.
    frame.PhotoDialog = [&](QWidget*, const FileDialogRequest& request) {
        EXPECT_EQ(request.Title, "Создание снимка фрагмента ЭКГ");
        EXPECT_TRUE(request.Save);
        return FileDialogAnswer { true, QString::fromStdString(chosen), 1 };
    };
    frame.PhotoButtonClick();
    QImage written(QString::fromStdString(chosen));
    ASSERT_FALSE(written.isNull());
    // Matching the buffer's size ties the saved file to the strip painter's picture, not to the
    // 1000 by 520 page.
    EXPECT_EQ(written.size(), frame.StripPainter()->Buffer.size());
    EXPECT_TRUE(messages.empty());

    // The folder does not exist, so the write fails. The list was empty just before, so exactly
    // one message, naming the full path, must come from this click.
    chosen = folder.Path() + "/missing/strip.bmp";
    frame.PhotoButtonClick();
    EXPECT_EQ(messages, (std::vector<QString> { "Ошибка: Ошибка записи файла " + QString::fromStdString(chosen) }));
}

} // namespace
