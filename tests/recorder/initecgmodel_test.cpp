// The initialise window's rules: lead choices, whether a recorder may be prepared, the name split
// and the study set-up built from the form.
#include "recorder/initecgmodel.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/codepage.h"
#include "core/datetime.h"
#include "recorder/customexmodel.h"

namespace {

// Taking the array by reference keeps its length of 21. A full field has no terminator, so strnlen
// stops at the end of the array where strlen would run into the next field.
std::string Field(const char (&field)[21])
{
    return core::Cp1251ToUtf8(std::string(field, strnlen(field, sizeof field)));
}

TEST(SplitPatientName, SplitsAtTheFirstDelimiterEachTimeAndCutsEachFieldTo21Bytes)
{
    struct Case
    {
        const char* Text;
        const char* Surname;
        const char* FirstName;
        const char* Patronymic;
    };
    // In the second row the outer spaces go, the space ends the surname and the first dot ends the
    // first name; the rest is not split again, so "Б." keeps its dot. In the sixth row the rest,
    // "Гусейн Оглы Аббас Мамедович", is cut after 21 bytes, one per letter in code page 1251. The
    // last row shows that a doubled space does not produce an empty first name.
    const Case cases[] = {
        { "Иванов Иван Иванович", "Иванов", "Иван", "Иванович" },
        { "  Петров А.Б.  ", "Петров", "А", "Б." },
        { "Сидоров", "Сидоров", "", "" },
        { "Сидоров ", "Сидоров", "", "" },
        { "Кузнецов;Петр", "Кузнецов", "Петр", "" },
        { "Оглы Мамед Гусейн Оглы Аббас Мамедович", "Оглы", "Мамед", "Гусейн Оглы Аббас Мам" },
        { "Ли  Сун", "Ли", "Сун", "" },
    };
    for (const Case& c : cases) {
        TdvxDesktopInfo setup {};
        // Filled with rubbish first, so the rows without a patronymic pass only if the split
        // writes an empty field and does not merely leave it untouched.
        std::memset(setup.Patronymic, 'x', sizeof setup.Patronymic);
        SplitPatientName(setup, QString::fromUtf8(c.Text));
        EXPECT_EQ(Field(setup.Surname), c.Surname) << c.Text;
        EXPECT_EQ(Field(setup.FirstName), c.FirstName) << c.Text;
        EXPECT_EQ(Field(setup.Patronymic), c.Patronymic) << c.Text;
    }

    // A surname of 21 letters fills its field without a terminator; the first name follows.
    TdvxDesktopInfo full {};
    SplitPatientName(full, QStringLiteral("Абвгдежзийклмнопрстуф Иван"));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&full);
    // The surname takes bytes 22 to 42, so its last letter is at 22 + 20 and the first name starts
    // right behind it at 43.
    EXPECT_NE(bytes[22 + 20], 0);
    // Read with an explicit length, since there is no zero byte to end the string.
    EXPECT_EQ(core::Cp1251ToUtf8(std::string(reinterpret_cast<const char*>(bytes + 22), 21)), "Абвгдежзийклмнопрстуф");
    EXPECT_EQ(Field(full.FirstName), "Иван");
}

TEST(InitLeadChoices, FollowTheTypeCodeAndTheRecordersLeadSystems)
{
    struct Case
    {
        std::uint8_t Type;
        // The defaults let a row leave out the lead systems; the rows below still give them by
        // position, in this order.
        std::uint8_t Auto = 0, No12 = 0, Easi = 0, Orthogonal = 0;
        QStringList Items;
        int Selected;
    };
    const QString automatic = QStringLiteral("Автоматический выбор отведений");
    const QString twelve = QStringLiteral("12 стандартных отведений");
    const QString three = QStringLiteral("3 грудных отведения");
    const QString two = QStringLiteral("2 грудных отведения");
    // Some codes have a fixed list, and the preselected entry need not be the first: type 8
    // selects index 2, three leads. For type 19 the automatic flag decides between one entry and
    // the other. Type 21 offers four entries with no flag set, while for type 23 the flags take
    // away the 12 leads and add EASI and orthogonal. Code 12 falls back to the automatic choice.
    const Case cases[] = {
        { 2, 0, 0, 0, 0, { two }, 0 },
        { 17, 0, 0, 0, 0, { QStringLiteral("2/3 грудных отведения") }, 0 },
        { 7, 0, 0, 0, 0, { QStringLiteral("Ортогональные отведения") }, 0 },
        { 8, 0, 0, 0, 0, { QStringLiteral("1 грудное отведение"), two, three }, 2 },
        { 19, 1, 0, 0, 0, { automatic }, 0 },
        { 19, 0, 0, 0, 0, { twelve }, 0 },
        { 21, 0, 0, 0, 0, { automatic, twelve, three, two }, 0 },
        { 23, 0, 1, 1, 1, { automatic, three, QStringLiteral("Отведения в системе EASI"), QStringLiteral("Ортогональные отведения") }, 0 },
        { 12, 0, 0, 0, 0, { automatic }, 0 },
    };
    for (const Case& c : cases) {
        TdvxDeviceInfo device {};
        device.DeviceType = c.Type;
        device.AutoLeadSelection = c.Auto;
        device.No12Leads = c.No12;
        device.EasiLeads = c.Easi;
        device.OrthogonalLeads = c.Orthogonal;
        const TInitLeadChoices choices = InitLeadChoices(device);
        EXPECT_EQ(choices.Items, c.Items) << int(c.Type);
        EXPECT_EQ(choices.Selected, c.Selected) << int(c.Type);
    }
}

TEST(InitVerdict, TheFirstRuleThatAppliesDecides)
{
    TdvxDeviceInfo ecg {};
    ecg.EcgFlags = 0x01;
    TdvxDesktopInfo setup {};
    // An all-zero set-up raises no objection, so the ECG flag alone is enough for a good verdict.
    EXPECT_EQ(InitVerdict(ecg, setup), TInitVerdict::Ecg);

    TdvxDeviceInfo card {};
    card.LinkKind = 16;
    // EcgFlags stays zero here, so the unbound card has to be recognised before the ECG check;
    // otherwise the same record would be refused, as it is once the flag is cleared below.
    card.UnboundCard = 1;
    EXPECT_EQ(InitVerdict(card, setup), TInitVerdict::UnboundCard);
    EXPECT_TRUE(InitEcgCapable(card)) << "an unbound card is taken as an ECG recorder";
    card.UnboundCard = 0;
    EXPECT_EQ(InitVerdict(card, setup), TInitVerdict::NotEcg);
    // One verdict has two texts: the device record decides whether the card or the connected
    // recorder is named.
    EXPECT_EQ(InitVerdictText(TInitVerdict::NotEcg, card),
        QStringLiteral("Карта памяти привязана к монитору, который не является регистратором ЭКГ"));
    EXPECT_EQ(InitVerdictText(TInitVerdict::NotEcg, ecg), QStringLiteral("Подключенный монитор не является регистратором ЭКГ"));

    // A hardware-208 recorder keeps no card (device byte 90 clear), yet its empty set-up block
    // reads as the missing card: it is refused like a card recorder without its card.
    TdvxDeviceInfo model208 = ecg;
    model208.Model200Or208 = 1;
    model208.CardRecorder = 0;
    TdvxDesktopInfo empty {};
    empty.CardAbsent = 1;
    EXPECT_EQ(InitVerdict(model208, empty), TInitVerdict::NoCard);
    EXPECT_EQ(InitVerdictText(TInitVerdict::NoCard, model208), QStringLiteral("В подключенном мониторе отсутствует карта памяти"));

    // Both reasons to refuse apply, as the set-up still reports a missing card, so the result
    // shows which of them is tested first.
    TdvxDeviceInfo none = ecg;
    none.NoInitialisation = 1;
    EXPECT_EQ(InitVerdict(none, empty), TInitVerdict::NoInitialisation) << "checked before the card";
}

TEST(InitPowerText, HundredthsOfAVoltWithTheDecimalComma)
{
    // The value is divided by 100: 287 becomes 2,87. Zero and negative values give an empty text,
    // so nothing is shown when there is no reading.
    EXPECT_EQ(InitPowerText(287), QStringLiteral("       Напряжение питания: 2,87 В"));
    EXPECT_EQ(InitPowerText(0), QString());
    EXPECT_EQ(InitPowerText(-5), QString());
}

// The set-up as written out by hand from the table of bytes, for one form state.
struct SetupCase
{
    const char* Name;
    // The text of the chosen list entry, not its index: the lead bytes of the set-up are derived
    // from these words, so they must match the entries of InitLeadChoices.
    QString Lead;
    // Anything other than 0 marks a pacemaker, including -1, where its type is not given.
    std::int32_t Pacing;
    // Whether the options window was opened and confirmed; otherwise the options keep their
    // initial values.
    bool OptionsShown;
    // Whether the recorder offers the optional settings. Kept apart from OptionsShown so that a
    // setting chosen but not offered, and one offered but not chosen, are both tried.
    bool Capabilities;
    // Whether the extra-signals box is ticked.
    bool Bonus;
};

TEST(BuildInitSetup, EqualsTheSetUpBuiltByHandFromTheTable)
{
    const TDateTime now = core::EncodeDateTime(2025, 4, 7, 10, 15, 30, 0);
    const TDateTime birth = core::EncodeDate(1960, 2, 29);
    const SetupCase cases[] = {
        { "three chest leads, nothing optional", QStringLiteral("3 грудных отведения"), 0, false, false, false },
        { "2/3 leads: 0 leads", QStringLiteral("2/3 грудных отведения"), 5, true, true, true },
        { "pacemaker without a type", QStringLiteral("12 стандартных отведений"), -1, false, true, false },
        { "EASI, options never shown", QStringLiteral("Отведения в системе EASI"), 0, false, true, true },
        { "orthogonal, options shown, no capabilities", QStringLiteral("Ортогональные отведения"), 0, true, false, true },
        { "automatic", QStringLiteral("Автоматический выбор отведений"), 0, true, true, false },
    };
    for (const SetupCase& c : cases) {
        TdvxDeviceInfo device {};
        device.DeviceType = 21;
        device.EcgFlags = 1;
        if (c.Capabilities) {
            // Two bits in one value: 3 allows both the gain and the accelerometer range, whereas
            // the 1 used in the last test allows the gain alone.
            device.GainChoice = 3;
            device.DurationLimitChoice = 1;
            device.ExpressOnDisplay = 1;
            device.PaceChannelChoice = 1;
        }
        TCustomExModel options;
        if (c.OptionsShown) {
            // The choices are made available before FormShow, the selections follow, and
            // ButtonOkClick comes last to take them over into the options.
            options.GainChoosable = options.AccRangeChoosable = options.LimitAvailable = true;
            options.FormShow();
            options.ComboGainOA.SelectNumber(12);
            options.ComboAccRange.SelectNumber(8);
            options.ComboLimitRec.Index = 3;
            options.ComboADCFreq.SelectNumber(500);
            options.ComboPaceFreq.SelectNumber(32000);
            options.CheckScreening.Checked = true;
            options.CheckOSD.Checked = true;
            options.CheckPiece.Checked = true;
            options.ButtonOkClick();
        }
        TInitFormState form;
        form.StudyId = QStringLiteral("A-17");
        form.PatientText = QStringLiteral("Смирнова Ольга Петровна");
        form.BirthDate = birth;
        form.Sex = 2;
        form.LeadChoice = c.Lead;
        form.PacingType = c.Pacing;
        form.InitTime = now;
        form.BegSleep = core::EncodeTime(22, 30, 0, 0);
        form.EndSleep = core::EncodeTime(6, 45, 0, 0);
        form.BonusChecked = c.Bonus;
        // The signals are filled in for every row, also where BonusChecked is false; the expected
        // bytes then stay zero, so the box must override the single ticks.
        form.Rheogram = true;
        form.Motion = false;
        form.Respiration = true;
        form.Spo2 = true;

        TdvxDesktopInfo expected {};
        // The expected block is written by offset and not through the field names, so a field that
        // moved within the record would be noticed.
        auto* b = reinterpret_cast<std::uint8_t*>(&expected);
        b[0] = 1;
        std::memcpy(b + 1, "A-17", 4);
        const std::string surname = core::Utf8ToCp1251("Смирнова"), first = core::Utf8ToCp1251("Ольга"),
                          patronymic = core::Utf8ToCp1251("Петровна");
        // The text fields lie 21 bytes apart, at 1, 22, 43 and 64. Only the letters are copied;
        // the rest is zero from the initialisation.
        std::memcpy(b + 22, surname.data(), surname.size());
        std::memcpy(b + 43, first.data(), first.size());
        std::memcpy(b + 64, patronymic.data(), patronymic.size());
        // SYSTEMTIME order: year, month, day of the week, day, then the time. 29 February 1960 was
        // a Monday, hence the 1 in third place.
        const std::uint16_t birthTime[8] = { 1960, 2, 1, 29, 0, 0, 0, 0 };
        std::memcpy(b + 85, birthTime, sizeof birthTime);
        b[101] = 0xC6;
        b[104] = 1;
        // The space in "3 " matters: "2/3" leads must not match and give 0, like the automatic
        // choice. Orthogonal and EASI both count as 3 leads.
        const int leads = c.Lead.startsWith(QStringLiteral("3 ")) || c.Lead.startsWith(QStringLiteral("Орт"))
                || c.Lead.contains(QStringLiteral("EASI"))
            ? 3
            : c.Lead.startsWith(QStringLiteral("12")) ? 12 : 0;
        b[105] = static_cast<std::uint8_t>(leads);
        b[106] = c.Pacing != 0 ? 1 : 0;
        const std::uint16_t stamp[8] = { 2025, 4, 1, 7, 10, 15, 30, 0 };
        std::memcpy(b + 107, stamp, sizeof stamp);
        // The same moment is stored twice, in two 16-byte blocks that follow each other: 107 + 16
        // = 123.
        std::memcpy(b + 123, stamp, sizeof stamp);
        // Minutes since midnight: 6:45 is 405 and 22:30 is 1350. The end of sleep comes first in
        // the record.
        const std::uint16_t endSleep = 6 * 60 + 45, begSleep = 22 * 60 + 30;
        std::memcpy(b + 144, &endSleep, 2);
        std::memcpy(b + 146, &begSleep, 2);
        if (c.Bonus) {
            b[370] = 0; // motion not chosen
            b[371] = 1;
        }
        // These bytes follow the confirmed options alone; the orthogonal row has them set although
        // its recorder offers no optional settings.
        if (c.OptionsShown) {
            b[372] = 1;
            const std::uint16_t rate = 500;
            std::memcpy(b + 373, &rate, 2);
            b[385] = 2;
        }
        // Byte 105 is 3 for both orthogonal and EASI leads, so this byte and byte 412 are what
        // tell the two apart.
        b[376] = c.Lead.startsWith(QStringLiteral("Орт")) ? 1 : 0;
        // Needs a pacemaker and a recorder with the choice, but not the options window: the row
        // with type -1 has these bytes set with the options never shown.
        if (c.Capabilities && b[106] == 1)
            b[407] = b[408] = 255;
        // Chosen and offered must both hold. The EASI row offers the settings without a choice and
        // the orthogonal row chooses them without an offer; in both these bytes stay zero.
        if (c.Capabilities && c.OptionsShown) {
            b[409] = 8;
            b[410] = 12;
            b[411] = 1;
            b[419] = 3;
        }
        b[412] = c.Lead.contains(QStringLiteral("EASI")) ? 1 : 0;
        if (c.OptionsShown) {
            // Unlike the gain and the limit above, this rate is written without asking what the
            // recorder offers.
            const std::uint16_t paceRate = 32000;
            std::memcpy(b + 421, &paceRate, 2);
        }
        if (c.Bonus)
            b[423] = b[427] = 1;

        const TdvxDesktopInfo built = BuildInitSetup(form, options, device);
        const auto* got = reinterpret_cast<const std::uint8_t*>(&built);
        // Every byte is compared, so one that is not listed above must be zero, and a failure
        // names its offset.
        for (std::size_t i = 0; i < sizeof built; ++i)
            EXPECT_EQ(int(got[i]), int(b[i])) << c.Name << ", byte " << i;
    }
}

TEST(BuildInitSetup, GainLimitAndRateReachTheirBytesOnlyWhereTheRecorderOffersThem)
{
    TCustomExModel options;
    // Set directly, without the options window, so that only the recorder's record decides what
    // gets through.
    options.Gain = 4;
    options.LimitIndex = 5;
    options.AccRange = 4;
    options.PaceRate = 16000;
    TInitFormState form;
    form.InitTime = core::EncodeDateTime(2025, 1, 2, 3, 4, 5, 0);
    TdvxDeviceInfo device {};
    TdvxDesktopInfo setup = BuildInitSetup(form, options, device);
    EXPECT_EQ(setup.GainCode, 0);
    EXPECT_EQ(setup.DurationLimit, 0);
    EXPECT_EQ(setup.AccelRange, 0);
    EXPECT_EQ(int(setup.PaceRate), 16000) << "written whatever the recorder offers";
    EXPECT_EQ(int(setup.BirthDate.wYear), 0) << "no birth date given";
    EXPECT_EQ(setup.Sex, 0);
    device.GainChoice = 1;
    device.DurationLimitChoice = 1;
    // Built afresh from the same form and options; only the two flags differ from the first call,
    // so they alone account for the gain and the limit now appearing.
    setup = BuildInitSetup(form, options, device);
    EXPECT_EQ(setup.GainCode, 4);
    EXPECT_EQ(setup.DurationLimit, 5);
    EXPECT_EQ(setup.AccelRange, 0) << "bit 1 of byte 129 gates the accelerometer";
    EXPECT_EQ(setup.ShowExpress, 0);
}

} // namespace
