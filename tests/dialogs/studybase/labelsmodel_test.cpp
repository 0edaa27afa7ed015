/*
 * Checks the model behind the list of patient labels, which merges journal labels, button-started
 * pressure measurements and voice marks into rows ordered by time. Build joins marks that lie
 * closer than NearMarkSamples into one row; Store writes edited notes back, to a measurement's
 * comment or to the journal's labels, and tells whether anything changed. Tests build a small
 * study, run Build, perhaps edit Rows, and then compare the study after Store. Positions are
 * samples at 250 per second, and the distances used here need NearMarkSamples to be above 6000 and
 * at most 9000.
 */
#include "dialogs/studybase/labelsmodel.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "abpm/bpanalysis.h"
#include "abpm/bpdevicerecord.h"
#include "abpm/bptables.h"
#include "formats/rawvolume.h"
#include "core/bytes.h"
#include "core/tempfolder.h"
#include "study/recordingjournal/journal.h"
#include "study/research/research.h"
#include "labelstudy.h"

using labelstest::LabelStudy;

namespace {

// The model built over the study's labels and the marks of its voice container, which stays open
// while the model lives.
struct VoicedModel
{
    // Rows are built only when the container opened, so a test asserts Opened before it looks at
    // them.
    explicit VoicedModel(TResearch& study)
        : Model(study)
    {
        Opened = Model.OpenVoiceVolume(Volume);
        if (Opened)
            Model.Build(&Volume);
    }

    // Declared before Model and so destroyed after it, which keeps the container there as long as
    // the model may read from it.
    formats::TRawVolume Volume;
    TLabelsModel Model;
    bool Opened = false;
};

} // namespace

TEST(LabelsColumns, FollowTheKindOfStudy)
{
    // FirstColumn is where the rate or pulse goes and SecondColumn where the pressure goes, -1 if
    // there is none. A purely auscultatory study shows the pressure first, so the two numbers swap
    // to 3 and 2. Kind 0 is laid out like ECG with pressure.
    struct Case
    {
        std::uint32_t kind;
        std::vector<std::string> titles;
        int first, second;
    } cases[] = {
        { StudyKindChest, { "№", "Время", "ЧСС, уд/мин", "Звуковая метка", "Примечание" }, 2, -1 },
        { StudyKindChest | StudyKindOscillometric,
            { "№", "Время", "ЧСС, уд/мин", "АД, мм рт.ст", "Звуковая метка", "Примечание" }, 2, 3 },
        { 0, { "№", "Время", "ЧСС, уд/мин", "АД, мм рт.ст", "Звуковая метка", "Примечание" }, 2, 3 },
        { StudyKindAuscultatory, { "№", "Время", "АД, мм рт.ст", "Пульс, уд/мин", "Звуковая метка", "Примечание" }, 3,
            2 },
    };
    for (const Case& c : cases) {
        const TLabelsColumns columns = LabelsColumns(c.kind);
        EXPECT_EQ(columns.Titles, c.titles) << c.kind;
        EXPECT_EQ(columns.FirstColumn, c.first) << c.kind;
        EXPECT_EQ(columns.SecondColumn, c.second) << c.kind;
        // The note is the last column in each layout, with the voice mark just before it.
        EXPECT_EQ(columns.NoteColumn, static_cast<int>(c.titles.size()) - 1) << c.kind;
        EXPECT_EQ(columns.VoiceColumn, columns.NoteColumn - 1) << c.kind;
    }
}

TEST(LabelsModel, ALabelNearAButtonMeasurementGivesItsTextToTheCommentCutTo20)
{
    LabelStudy s(StudyKindChest | StudyKindOscillometric);
    const std::int32_t at = s.AddButtonMeasurement(600); // 10:00, half an hour in
    const std::string text = "Головокружение и слабость в ногах";
    // 20 seconds are 5000 samples, near enough to join the measurement's row.
    s.AddLabel(text, at + 20 * 250);
    s.AddLabel("Своя строка", at + 20 * 250 + NearMarkSamples); // well away from the row
    TLabelsModel model(*s.Study);
    model.Build(nullptr);
    ASSERT_EQ(model.Rows.size(), 2u);
    const TMarkRow& row = model.Rows[0];
    EXPECT_EQ(row.Position, at);
    EXPECT_EQ(row.Note, text);
    EXPECT_EQ(row.SecondValue, "120 / 80 ");
    EXPECT_NE(row.FirstValue, "—"); // the heart rate of the recording
    EXPECT_EQ(row.VoiceText, "—");
    EXPECT_EQ(model.Rows[1].Note, "Своя строка");

    EXPECT_TRUE(model.Store());
    // The limit is 20 characters, not bytes: in UTF-8 these Cyrillic letters take two bytes each,
    // and this text is 38 bytes long.
    EXPECT_EQ(s.Study->Pressure->Measure(0)->Comment(), "Головокружение и сла");
    // The label keeps its whole text in the journal.
    ASSERT_EQ(s.Study->Journal->Labels.size(), 2u);
    EXPECT_EQ(s.Study->Journal->Labels[0].Text, text);
}

TEST(LabelsModel, ALabelExactlyTheNearDistanceAwayMakesItsOwnRow)
{
    // The distance must be strictly less than the limit: one sample short of it joins the row, the
    // limit itself does not.
    for (const std::int32_t distance : { NearMarkSamples - 1, NearMarkSamples }) {
        LabelStudy s(StudyKindChest | StudyKindOscillometric);
        const std::int32_t at = s.AddButtonMeasurement(600);
        s.AddLabel("Метка", at + distance);
        TLabelsModel model(*s.Study);
        model.Build(nullptr);
        EXPECT_EQ(model.Rows.size(), distance < NearMarkSamples ? 1u : 2u) << distance;
    }
}

TEST(LabelsModel, AVoiceMarkNearALabelMovesTheRowAndShowsItsLength)
{
    LabelStudy s(StudyKindChest);
    s.AddLabel("Боль за грудиной", 100000);
    // Each pair is a position and a count of sound bytes. At 8000 bytes per second 36000 bytes
    // last 4.5 s and 16000 last 2.0 s.
    s.WriteVoice("study.wv\xD1\x81", { { 103000, 36000 }, { 400000, 16000 } });
    VoicedModel voiced(*s.Study);
    ASSERT_TRUE(voiced.Opened);
    TLabelsModel& model = voiced.Model;
    ASSERT_EQ(model.Rows.size(), 2u);
    // The row takes the position of the voice mark, 3000 samples later, but keeps the label's
    // note.
    EXPECT_EQ(model.Rows[0].Position, 103000);
    EXPECT_EQ(model.Rows[0].Note, "Боль за грудиной");
    EXPECT_EQ(model.Rows[0].VoiceText, "4,5 сек");
    EXPECT_TRUE(model.Rows[0].HasVoice);
    // The section number in the container is the mark's position, and the row keeps it to find the
    // sound again.
    EXPECT_EQ(model.Rows[0].VoiceKey, 103000u);
    EXPECT_EQ(model.Rows[1].Position, 400000);
    EXPECT_EQ(model.Rows[1].Note, "Звуковой дневник пациента");
    EXPECT_EQ(model.Rows[1].VoiceText, "2,0 сек");
    EXPECT_EQ(model.Rows[1].SecondValue, "—");
    EXPECT_NE(model.Rows[1].FirstValue, "—");
}

TEST(LabelsModel, AVoiceMarkJoinsTheFirstRowNearWhereTheRowsHaveMovedTo)
{
    LabelStudy s(StudyKindChest);
    s.AddLabel("первая", 100000);
    s.AddLabel("вторая", 110000);
    // 105000 is near both labels and joins the first, which moves there; 111000 is then near both
    // again and joins the first once more; 120000 is near neither where they now are.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> marks = { { 105000, 800 }, { 111000, 800 }, { 120000, 800 } };
    // Many marks apart from each other: each makes its own row.
    for (std::uint32_t k = 0; k < 3000; ++k)
        marks.push_back({ 200000 + k * NearMarkSamples, 0 });
    s.WriteVoice("study.wv\xD1\x81", marks);
    VoicedModel voiced(*s.Study);
    ASSERT_TRUE(voiced.Opened);
    TLabelsModel& model = voiced.Model;
    ASSERT_EQ(model.Rows.size(), 3u + 3000u);
    // The mark at 111000 is 1000 from the second label and 6000 from the first row, yet it joins
    // the first: the first row within reach wins, not the nearest. That row ends up behind the
    // other, so the rows are sorted after the joining.
    EXPECT_EQ(model.Rows[0].Position, 110000);
    EXPECT_EQ(model.Rows[0].Note, "вторая");
    EXPECT_FALSE(model.Rows[0].HasVoice);
    EXPECT_EQ(model.Rows[1].Position, 111000);
    EXPECT_EQ(model.Rows[1].Note, "первая");
    // The later of the two marks that joined this row is the one it keeps.
    EXPECT_EQ(model.Rows[1].VoiceKey, 111000u);
    EXPECT_EQ(model.Rows[2].Position, 120000);
    EXPECT_EQ(model.Rows[2].Note, VoiceMarkNote);
    for (std::uint32_t k = 0; k < 3000; ++k)
        ASSERT_EQ(model.Rows[3 + k].VoiceKey, 200000 + k * NearMarkSamples) << k;
}

TEST(LabelsModel, TheContainerIsFoundUnderItsCp1251Name)
{
    LabelStudy s(StudyKindChest);
    // The last letter is one CP1251 byte here; the other tests write the same letter as two UTF-8
    // bytes.
    s.WriteVoice("study.wv\xF1", { { 50000, 8000 } });
    VoicedModel voiced(*s.Study);
    ASSERT_TRUE(voiced.Opened);
    TLabelsModel& model = voiced.Model;
    ASSERT_EQ(model.Rows.size(), 1u);
    EXPECT_EQ(model.Rows[0].VoiceText, "1,0 сек");

    LabelStudy none(StudyKindChest);
    // The volume passed in still has another study's container open. A failed search must close
    // it, or sounds of the wrong study could be played.
    EXPECT_FALSE(TLabelsModel(*none.Study).OpenVoiceVolume(voiced.Volume));
    EXPECT_FALSE(voiced.Volume.IsOpen());
}

TEST(LabelsModel, VoiceLengthNeedsAWholeWavHeader)
{
    LabelStudy s(StudyKindChest);
    const std::string path = s.WriteVoice("v.wv\xD1\x81", { { 10, 800 } });
    formats::TRawVolume volume;
    ASSERT_TRUE(volume.Create(path + ".more"));
    // One byte short of the 44-byte WAV header.
    const std::vector<std::uint8_t> shortSection(43, 0);
    ASSERT_TRUE(volume.AddSection(1, shortSection.data(), 43));
    std::vector<std::uint8_t> lying = labelstest::MakeWav(8000, 80000); // claims 10 s, holds 44 bytes of data
    lying.resize(44 + 44);
    ASSERT_TRUE(volume.AddSection(2, lying.data(), static_cast<std::uint32_t>(lying.size())));
    EXPECT_EQ(VoiceDurationText(volume, 1), "");
    // The length comes from the data present, not from the header's claim: 44 bytes at 8000 per
    // second are 0.0055 s, shown as 0,0.
    EXPECT_EQ(VoiceDurationText(volume, 2), "0,0 сек");
    EXPECT_EQ(VoiceDurationText(volume, 3), ""); // no such section
    ASSERT_TRUE(volume.Open(path));
    EXPECT_EQ(VoiceDurationText(volume, 10), "0,1 сек");
}

TEST(LabelsModel, AnErrorCodeShowsAsItsNumberWithItsTextAsTheHint)
{
    LabelStudy s(StudyKindOscillometric); // blood pressure alone
    s.AddButtonMeasurement(600, 7);
    s.AddButtonMeasurement(660);
    TLabelsModel model(*s.Study);
    model.Build(nullptr);
    ASSERT_EQ(model.Rows.size(), 2u);
    EXPECT_EQ(model.Rows[0].SecondValue, "E007");
    // A failed measurement has no pulse to show, and this study has no ECG to take a rate from.
    EXPECT_EQ(model.Rows[0].FirstValue, "—");
    EXPECT_EQ(model.Rows[1].SecondValue, "120 / 80 ");
    EXPECT_EQ(model.Rows[1].FirstValue, "64"); // the pulse without an ECG
    // The hint is the code's text; the table has none for 7.
    EXPECT_EQ(MarkCodeText("E007"), BpResultCodeText(7));
    EXPECT_EQ(MarkCodeText("E083"), "Утечка воздуха в манжете|");
    // Code 0 is no error, and texts that are not a code give no hint either.
    EXPECT_EQ(MarkCodeText("E000"), "");
    EXPECT_EQ(MarkCodeText("120 / 80 "), "");
    EXPECT_EQ(MarkCodeText("—"), "");
}

TEST(LabelsModel, RowsComeOutInTimeOrderWhateverTheSources)
{
    LabelStudy s(StudyKindChest | StudyKindOscillometric);
    const std::int32_t measured = s.AddButtonMeasurement(600);
    s.AddLabel("Раньше", 100000);
    // The later mark is written first on purpose, so the order of rows cannot come from the
    // container.
    s.WriteVoice("study.wv\xD1\x81", { { 300000, 8000 }, { 20000, 8000 } });
    VoicedModel voiced(*s.Study);
    ASSERT_TRUE(voiced.Opened);
    TLabelsModel& model = voiced.Model;
    std::vector<std::int32_t> positions;
    for (const auto& row : model.Rows)
        positions.push_back(row.Position);
    EXPECT_EQ(positions, (std::vector<std::int32_t> { 20000, 100000, 300000, measured }));
    EXPECT_EQ(model.NearestRow(290000), 2);
    // 60000 is 40000 away from both 20000 and 100000.
    EXPECT_EQ(model.NearestRow(60000), 0); // a tie goes to the first
    // This model was not built and has no rows, which gives -1.
    EXPECT_EQ(TLabelsModel(*s.Study).NearestRow(0), -1);
}

TEST(LabelsModel, UnchangedNotesOfAStudyWithoutBpChangeNothing)
{
    LabelStudy s(StudyKindChest);
    s.AddLabel("Первая", 100000);
    s.AddLabel("вторая", 200000);
    const std::vector<TPatientLabel> before = s.Study->Journal->Labels;
    TLabelsModel model(*s.Study);
    model.Build(nullptr);
    model.Rows[1].Note = "ВТОРАЯ"; // letter case is no change
    EXPECT_FALSE(model.Store());
    // The journal keeps the old spelling; the changed letter case is not written.
    EXPECT_EQ(s.Study->Journal->Labels, before);
}

TEST(LabelsModel, AVoiceOnlyRowIsStoredAsTheDefaultNote)
{
    LabelStudy s(StudyKindChest);
    s.AddLabel("Первая", 100000);
    s.WriteVoice("study.wv\xD1\x81", { { 300000, 8000 } });
    VoicedModel voiced(*s.Study);
    ASSERT_TRUE(voiced.Opened);
    TLabelsModel& model = voiced.Model;
    EXPECT_TRUE(model.Store());
    const std::vector<TPatientLabel> expected { { "Первая", 100000 }, { "Звуковой дневник пациента", 300000 } };
    EXPECT_EQ(s.Study->Journal->Labels, expected);
    // The first call has already put the voice row into the journal, so there is nothing left to
    // store.
    EXPECT_FALSE(model.Store()); // once per build
}

TEST(LabelsModel, LabelsWithoutARowOfTheirOwnSurviveTheStore)
{
    LabelStudy s(StudyKindChest);
    // Samples run from 0 to SampleCount - 1. A label on the last one gets a row, while labels at
    // -10 and last + 1 lie outside and get none.
    const std::int32_t last = static_cast<std::int32_t>(s.Study->Signal->SampleCount) - 1;
    s.AddLabel("До записи", -10);
    s.AddLabel("Первая", 100000);
    s.AddLabel("Рядом с первой", 103000); // joins the first row, yet lies near the second one too
    s.AddLabel("Вторая", 109000);
    s.AddLabel("В последнем отсчете", last);
    s.AddLabel("После записи", last + 1);
    TLabelsModel model(*s.Study);
    model.Build(nullptr);
    // Six labels make three rows: two are outside the recording and one joined the first row.
    ASSERT_EQ(model.Rows.size(), 3u);
    model.Rows[0].Note = "Первая, исправлена";
    EXPECT_TRUE(model.Store());
    // Changing one note rewrites the label list, and that must carry along the labels without a
    // row, with their own text and position and in time order.
    const std::vector<TPatientLabel> expected { { "До записи", -10 }, { "Первая, исправлена", 100000 },
        { "Рядом с первой", 103000 }, { "Вторая", 109000 }, { "В последнем отсчете", last },
        { "После записи", last + 1 } };
    EXPECT_EQ(s.Study->Journal->Labels, expected);

    // Opened again and left as it is, the study stays unchanged although a kept label lies near a row.
    TLabelsModel again(*s.Study);
    again.Build(nullptr);
    EXPECT_FALSE(again.Store());
    EXPECT_EQ(s.Study->Journal->Labels, expected);
}

TEST(LabelsModel, ALabelWhoseTextBecameAnEmptyRowsNoteIsStoredOnce)
{
    LabelStudy s(StudyKindChest);
    s.AddLabel("", 100000);
    s.AddLabel("Одышка", 103000);
    TLabelsModel model(*s.Study);
    model.Build(nullptr);
    ASSERT_EQ(model.Rows.size(), 1u);
    // The first label has no text, so the joining one supplies the note. At 103000 it must not be
    // kept as a separate label as well, or the same text would be stored twice.
    EXPECT_EQ(model.Rows[0].Note, "Одышка");
    EXPECT_TRUE(model.Store());
    const std::vector<TPatientLabel> expected { { "Одышка", 100000 } };
    EXPECT_EQ(s.Study->Journal->Labels, expected);
}

TEST(LabelsModel, StoringABpStudyLeavesUnchangedMarksAlone)
{
    LabelStudy s(StudyKindChest | StudyKindOscillometric);
    s.AddButtonMeasurement(600);
    s.AddLabel("Своя строка", 100000);
    const std::vector<TPatientLabel> before = s.Study->Journal->Labels;
    TLabelsModel model(*s.Study);
    model.Build(nullptr);
    ASSERT_EQ(model.Rows.size(), 2u);
    // The label at 100000 comes before the measurement at 10:00, so the measurement is row 1.
    EXPECT_EQ(model.Rows[1].Note, "Измерение АД по кнопке");
    // The default note is no comment, and a label given back as it was is no change.
    EXPECT_FALSE(model.Store());
    EXPECT_EQ(s.Study->Pressure->Measure(0)->Comment(), "");
    EXPECT_EQ(s.Study->Journal->Labels, before);

    TLabelsModel edited(*s.Study);
    edited.Build(nullptr);
    edited.Rows[0].Note = "Исправлена";
    edited.Rows[1].Note = "Кашель";
    EXPECT_TRUE(edited.Store());
    // The note of a measurement row goes to the measurement's comment only. The journal still
    // holds one label, the edited one.
    EXPECT_EQ(s.Study->Pressure->Measure(0)->Comment(), "Кашель");
    const std::vector<TPatientLabel> expected { { "Исправлена", 100000 } };
    EXPECT_EQ(s.Study->Journal->Labels, expected);
}

TEST(LabelsModel, AnEmptiedLabelRowOfABpStudyIsDroppedWhenOthersAreRewritten)
{
    LabelStudy s(StudyKindChest | StudyKindOscillometric);
    s.AddLabel("Первая", 100000);
    s.AddLabel("Вторая", 200000);
    TLabelsModel model(*s.Study);
    model.Build(nullptr);
    // An empty note on a label's row removes that label, and Store reports this as a change.
    model.Rows[0].Note.clear();
    EXPECT_TRUE(model.Store());
    const std::vector<TPatientLabel> expected { { "Вторая", 200000 } };
    EXPECT_EQ(s.Study->Journal->Labels, expected);
}
