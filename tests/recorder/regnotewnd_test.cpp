// The registration summary of a prepared recorder: its rows and the patient-diary library.
#include "recorder/regnotewnd.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <cstring>
#include <fstream>
#include <sstream>

#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include "core/codepage.h"
#include "core/dynlib.h"
#include "core/tempfolder.h"
#include "study/research/research.h"
#include "support/pagecontextkit.h"
#include "support/scopedenv.h"
#include "support/widgetevents.h"

namespace {

// Code page 1251 takes one byte for a Russian letter, so the field holds 21 of them. A text of
// exactly 21 bytes leaves no closing zero, which the rows test relies on; longer ones are cut, and
// shorter ones are followed by zeros.
void PutText(char (&field)[21], const char* utf8)
{
    const std::string bytes = core::FromUtf8(utf8, core::CodePage::Cp1251);
    std::memset(field, 0, sizeof field);
    std::memcpy(field, bytes.data(), std::min(bytes.size(), sizeof field));
}

// Everything not named here is zero, so a case switches on only what it is about. The three
// channels by default suit the cases where the lead count is not the point.
TdvxDesktopInfo MakeSetup(std::uint8_t ecg, std::uint8_t osc, std::uint8_t aus, std::uint8_t leads = 3)
{
    TdvxDesktopInfo setup {};
    setup.EcgRecorded = ecg;
    setup.OscillometricBp = osc;
    setup.AuscultatoryBp = aus;
    setup.ChannelCount = leads;
    return setup;
}

// LinkKind stays zero, so a test that needs a memory card has to set it. The serial number is
// plain ASCII and needs no conversion.
TdvxDeviceInfo Device(std::uint8_t type)
{
    TdvxDeviceInfo device {};
    device.DeviceType = type;
    PutText(device.ModelName, "Кардиорегистратор");
    std::strcpy(device.SerialNumber, "123456");
    return device;
}

// Value 1 is the study row. Its text depends on the device type as well as on the setup: the same
// ECG setup gives "Груд" for type 2, "Орт" for type 5 and no lead name for type 12.
TEST(RegNoteTexts, KindOfStudy)
{
    struct Case
    {
        std::uint8_t Type;
        TdvxDesktopInfo Setup;
        const char* Text;
    };
    // An ECG alone is spelled out with its leads, and blood pressure alone with its method. Both
    // together use the short forms joined by a comma and two spaces, and a setup that records
    // neither gives "Неизвестно".
    const Case cases[] = {
        { 2, MakeSetup(1, 0, 0), "Регистрация ЭКГ (Груд)" },
        { 6, MakeSetup(1, 1, 1), "ЭКГ (Груд),  АД (Осц+Аус)" },
        { 6, MakeSetup(0, 1, 0), "Мониторирование АД (Осц)" },
        { 1, MakeSetup(0, 0, 1), "Мониторирование АД (Аус)" },
        { 19, MakeSetup(1, 0, 0, 0), "Регистрация ЭКГ (Авто)" },
        { 12, MakeSetup(1, 0, 0, 3), "Регистрация ЭКГ" },
        { 5, MakeSetup(1, 0, 0), "Регистрация ЭКГ (Орт)" },
        { 12, MakeSetup(0, 0, 0), "Неизвестно" },
    };
    for (const Case& c : cases) {
        const TdvxDeviceInfo device = Device(c.Type);
        // The expected text is printed with a failure, as the loop would not otherwise tell which
        // case it was.
        EXPECT_EQ(RegNoteTexts(device, c.Setup).Values[1], QString::fromUtf8(c.Text)) << c.Text;
    }
    // 13 channels less the one in PacemakerChannels give the 12 leads of the text.
    TdvxDesktopInfo twelve = MakeSetup(1, 0, 0, 13);
    twelve.PacemakerChannels = 1;
    EXPECT_EQ(RegNoteTexts(Device(20), twelve).Values[1], QStringLiteral("Регистрация ЭКГ (12 отв)"));
    // Device type 20 again, now with three channels: the EASI mark decides the wording here and
    // not the channel count.
    TdvxDesktopInfo easi = MakeSetup(1, 0, 0, 3);
    easi.EasiLeads = 1;
    EXPECT_EQ(RegNoteTexts(Device(20), easi).Values[1], QStringLiteral("Регистрация ЭКГ (EASI)"));
    // The BP monitor's bits without a BP method named: the method is left open.
    EXPECT_EQ(RegNoteStudyText(0x0080, MakeSetup(0, 0, 0)), QStringLiteral("Мониторирование АД"));
}

// A recording that stands alone gets its long name, such as "Движение пациента", and one in
// company the short "Движение". The rheogram is called "Реопневмограмма" when respiration is not
// listed beside it.
TEST(RegNoteTexts, AdditionalRecordings)
{
    struct Case
    {
        bool Screening, Rheo, Resp, Motion, Spo2;
        const char* Text;
    };
    const Case cases[] = {
        { true, false, false, false, false, "Скрининг-диагностика" },
        { false, false, false, true, false, "Движение пациента" },
        { false, true, true, false, true, "Реограмма, Дыхание, SpO2" },
        { false, true, false, false, true, "Реопневмограмма, SpO2" },
        { true, false, false, true, false, "Скрининг, Движение" },
        // Past three the rheogram keeps "Реограмма" here, where the receive window's row shortens it.
        { true, true, true, false, true, "Скрининг, Реограмма, Дыхание, SpO2" },
        { false, false, false, false, false, "" },
    };
    for (const Case& c : cases) {
        TdvxDesktopInfo setup = MakeSetup(1, 0, 0);
        // The two values differ in bit 0x0002, which is what puts the screening into the text.
        setup.FeatureBits = c.Screening ? 0x0003 : 0x0001;
        setup.RheogramChannel = c.Rheo;
        setup.RespirationChannel = c.Resp;
        setup.MotionChannel = c.Motion;
        setup.Spo2Channel = c.Spo2;
        EXPECT_EQ(RegNoteAdditionalText(setup), QString::fromUtf8(c.Text)) << c.Text;
        // The function itself gives an empty text when nothing was added; the dash is put in only
        // when the rows are made.
        EXPECT_EQ(RegNoteTexts(Device(19), setup).Values[3], *c.Text ? QString::fromUtf8(c.Text) : QStringLiteral("—"));
    }
}

TEST(RegNoteTexts, TheRows)
{
    TdvxDeviceInfo device = Device(2);
    TdvxDesktopInfo setup = MakeSetup(1, 0, 0);
    // A surname that fills its 21 bytes runs into the first name in the record; it ends there.
    PutText(setup.Surname, "Константинопольская12");
    // The first name sits in the record but is not expected in the row, which gives the surname
    // alone.
    PutText(setup.FirstName, "Анна");
    setup.PacemakerChannel = 1;
    // The third number of SYSTEMTIME is the day of the week, so this is Tuesday, 5 March 2024,
    // 09:07:05. Taking it for the day would give 02.03.2024.
    setup.NameStamp = SYSTEMTIME { 2024, 3, 2, 5, 9, 7, 5, 0 };
    const TRegNoteTexts texts = RegNoteTexts(device, setup);
    EXPECT_EQ(texts.Info, QStringLiteral("Монитор успешно инициализирован"));
    EXPECT_EQ(texts.Values[0], QStringLiteral("Константинопольская12"));
    EXPECT_EQ(texts.Values[2], QStringLiteral("Включен"));
    EXPECT_TRUE(texts.Values[4].startsWith(QStringLiteral("05.03.2024 "))) << texts.Values[4].toStdString();
    // No study number was set, and an empty value is shown as a dash.
    EXPECT_EQ(texts.Values[5], QStringLiteral("—"));
    EXPECT_EQ(texts.Values[6], QStringLiteral("Кардиорегистратор"));
    EXPECT_EQ(texts.Values[7], QStringLiteral("123456"));

    // A card, a blood-pressure study, an identifier, a stamp that is no date.
    device.LinkKind = 16;
    TdvxDesktopInfo bp = MakeSetup(0, 1, 0);
    std::strcpy(bp.StudyNumber, "42");
    // Month 13, day 0 and hour 40 make no date; the row has to fall back to the dash and not fail
    // in the conversion.
    bp.NameStamp = SYSTEMTIME { 2024, 13, 0, 40, 0, 0, 0, 0 };
    const TRegNoteTexts card = RegNoteTexts(Device(6), bp);
    EXPECT_EQ(RegNoteTexts(device, bp).Info, QStringLiteral("Карта памяти успешно инициализирована"));
    // The row has three states: a dash when no ECG is recorded, "Включен" when it is recorded with
    // PacemakerChannel set, and "Выключен" when it is recorded without.
    EXPECT_EQ(card.Values[2], QStringLiteral("—"));
    EXPECT_EQ(card.Values[4], QStringLiteral("—"));
    EXPECT_EQ(card.Values[5], QStringLiteral("42"));
    EXPECT_EQ(RegNoteTexts(device, MakeSetup(1, 0, 0)).Values[2], QStringLiteral("Выключен"));
}

// The window is given pointers to these records, which live as long as the test, so they outlast
// any window made here.
struct RegNoteWindow : ::testing::Test
{
    testsupport::PageContextKit kit;
    TResearch study;
    TdvxDeviceInfo device = Device(2);
    TdvxDesktopInfo setup = MakeSetup(1, 0, 0);

    // The window is handed over unshown, so that a test can still set Host and the Diary calls
    // before showing it, when the library is asked.
    std::unique_ptr<TRegNoteWnd> make()
    {
        auto wnd = std::make_unique<TRegNoteWnd>(kit.Context(study));
        wnd->DeviceInfo = &device;
        wnd->DesktopInfo = &setup;
        return wnd;
    }
};

TEST_F(RegNoteWindow, WithoutTheDiaryOnlyOkShowsCentred)
{
    PutText(setup.Surname, "Иванов");
    auto wnd = make();
    wnd->show();
    // Lets the work that showing has queued finish before the checks.
    QCoreApplication::processEvents();
    EXPECT_TRUE(wnd->ButtonDiary->isHidden());
    // With the diary button hidden, the remaining one is centred alone and no room is kept for the
    // pair.
    EXPECT_EQ(wnd->ButtonOk->x(), (wnd->width() - wnd->ButtonOk->width()) / 2);
    EXPECT_EQ(wnd->InfoGrid->item(0, 1)->text(), QStringLiteral("Иванов"));
    EXPECT_EQ(wnd->InfoGrid->item(1, 0)->text(), QStringLiteral("Исследование"));
    testsupport::Snapshot(*wnd, "regnotewnd");
}

TEST_F(RegNoteWindow, NothingIsShownWithoutTheRecords)
{
    // Made without make(), so both record pointers are left unset.
    auto wnd = std::make_unique<TRegNoteWnd>(kit.Context(study));
    bool asked = false;
    // The assignment is also the answer: the call would agree, so asked stays false only if the
    // window never gets as far as asking.
    wnd->Diary.ItemEnabled = [&](TPluginData&) { return asked = true; };
    wnd->show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(asked);
    for (int row = 0; row < RegNoteRowCount; ++row)
        EXPECT_EQ(wnd->InfoGrid->item(row, 1)->text(), QStringLiteral("—"));
}

// Follows the block through both calls: zeros when the library is asked whether it takes part, the
// filled study when the button is clicked.
TEST_F(RegNoteWindow, TheDiaryGetsAZeroBlockToAgreeThenTheHostTableAndTheStudy)
{
    PutText(setup.Surname, "Иванов");
    PutText(setup.FirstName, "Пётр");
    PutText(setup.Patronymic, "Ильич");
    setup.NameStamp = SYSTEMTIME { 2024, 3, 2, 5, 9, 7, 5, 0 };
    THostInterface host {};
    auto wnd = make();
    wnd->Host = &host;
    bool zeroBlock = false;
    const THostInterface* received = nullptr;
    TPluginData data {};
    wnd->Diary.ItemEnabled = [&](TPluginData& block) {
        // Checked byte by byte, so that fields without a name in this test count too.
        const auto* bytes = reinterpret_cast<const unsigned char*>(&block);
        zeroBlock = std::all_of(bytes, bytes + sizeof block, [](unsigned char b) { return b == 0; });
        return true;
    };
    wnd->Diary.EntryPoint = [&](const THostInterface* table, TPluginData& block) {
        received = table;
        // The block is copied before the throw, because it belongs to the caller. The exception
        // must not leave the click: the checks below run only if the window catches it.
        data = block;
        throw std::runtime_error("the library's own failure");
    };
    wnd->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(zeroBlock);
    ASSERT_FALSE(wnd->ButtonDiary->isHidden());
    // The two buttons and the gap of 8 pixels between them are centred as one piece.
    const int pair = wnd->ButtonOk->width() + 8 + wnd->ButtonDiary->width();
    EXPECT_EQ(wnd->ButtonOk->x(), (wnd->width() - pair) / 2);
    EXPECT_EQ(wnd->ButtonDiary->x(), wnd->ButtonOk->x() + wnd->ButtonOk->width() + 8);

    wnd->ButtonDiary->click();
    EXPECT_EQ(received, &host);
    // The three name fields are joined with single spaces and stay in code page 1251 for the
    // library.
    EXPECT_EQ(core::Cp1251ToUtf8(data.PatientName), "Иванов Пётр Ильич");
    // The start comes from NameStamp, field by field; the day is 5 and not the weekday 2 that
    // stands before it.
    EXPECT_EQ(data.Start.Year, 2024);
    EXPECT_EQ(data.Start.Day, 5);
    EXPECT_EQ(data.Start.Second, 5);
    EXPECT_EQ(data.StudyKind, 0x0001);
    EXPECT_EQ(data.DiaryValue, 1);
    // These two were not filled for the call and keep their zeros.
    EXPECT_EQ(data.Title, nullptr);
    EXPECT_EQ(data.Position, 0);
}

TEST_F(RegNoteWindow, ALibraryThatThrowsOrDisagreesLeavesTheButtonHidden)
{
    auto wnd = make();
    // An exception counts as a refusal. The return type is written out because a lambda that only
    // throws would be taken to return nothing and would not fit a call that answers with a bool.
    wnd->Diary.ItemEnabled = [](TPluginData&) -> bool { throw std::runtime_error("no"); };
    wnd->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(wnd->ButtonDiary->isHidden());
}

// The program's own calls load the library by path for each call.
TEST_F(RegNoteWindow, TheDiaryLibraryIsLoadedByPathForEachCall)
{
    const std::string plugin = core::ProgramFolder() + "/../plugins/fakerecord.plg";
    core::TempFolder folder(core::DefaultTempBase());
    const std::string log = folder.Path() + "/diary.log";
    // The fake library learns from this variable where to write its log, so the variable has to
    // stay set until the click is over.
    const ScopedEnv logEnv("HOLTER_FAKE_PLUGIN_LOG", log.c_str());
    PutText(setup.Surname, "Иванов");
    auto wnd = make();
    wnd->Diary = DiaryLibraryCalls(plugin);
    THostInterface host {};
    wnd->Host = &host;
    wnd->show();
    QCoreApplication::processEvents();
    ASSERT_FALSE(wnd->ButtonDiary->isHidden());
    wnd->ButtonDiary->click();
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    // The first line belongs to the question asked on showing, the others to the click, so the log
    // has to hold traces of both calls.
    EXPECT_NE(text.str().find("enabled position=0"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("entry host=1"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("rest=1,0,1"), std::string::npos) << text.str();

    // No library: the program's own path; none ships, so the button stays hidden.
    EXPECT_FALSE(DiaryLibraryCalls(core::ProgramLibraryFolder() + "/libnodiary.so").ItemEnabled(
        *std::make_unique<TPluginData>()));
}

} // namespace
