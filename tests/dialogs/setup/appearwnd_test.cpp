#include "dialogs/setup/appearwnd.h"

#include <cstring>
#include <filesystem>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include "widgets/controls/numericedit.h"
#include "dialogs/setup/colorframe.h"
#include "dialogs/setup/colorschememodel.h"
#include "dialogs/setup/colorsetupwnd.h"
#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "foundation/loaders/emiaswrapper.h"
#include "foundation/initglobals.h"
#include "foundation/percentiles.h"
#include "foundation/profile.h"
#include "gui/paint/colormath.h"
#include "tests/dialogs/common/settingsdialogkit.h"

namespace {

using settingsdialog::Snapshot;
using testsupport::Child;

constexpr TColor kPink = 0xC0C0FF;

class AppearanceWindow : public settingsdialog::ScratchStoreTest
{
protected:
    // The settings as the next start reads them from the file.
    TAppSettings reread()
    {
        TAppSettings read;
        TDefaults defaults;
        LoadPreferences(*m_store, read, defaults, [](const std::string&) { return true; });
        return read;
    }

    bool storedScheme(std::vector<uint8_t>& bytes)
    {
        bytes.assign(TColorTable::Size(), 0);
        m_store->openSection("Preference", false);
        const bool read = m_store->readBinary("ColorTable", bytes.data(), bytes.size());
        m_store->closeSection();
        return read;
    }

    // The line of an entry in the frame's list.
    static int lineOf(const TColorFrame& frame, int entry)
    {
        for (int row = 0; row < frame.ListBox->count(); ++row)
            if (frame.ListBox->item(row)->data(Qt::UserRole).toInt() == entry)
                return row;
        return -1;
    }

    TAppSettings settings;
    TColorTable colors;
};

TEST_F(AppearanceWindow, TheGridStepFollowsBothGridRules)
{
    settings.GridType = 2;
    settings.GridStep = 5;
    {
        TAppearWnd wnd(settings, colors, *m_store);
        EXPECT_EQ(wnd.GridEdit->GetValue(), 10);
        EXPECT_FALSE(wnd.GridEdit->isEnabled());
        wnd.ButtonOk->click();
        EXPECT_EQ(wnd.result(), 1);
        EXPECT_EQ(reread().GridStep, 10);
    }

    const struct
    {
        int stored; // grid type when the dialog opens
        bool enabledOnOpen;
        int chosen;
        bool enabledAfter;
        int stepAfter; // 0: the stored step stays
    } cases[] = {
        { 3, true, 3, false, 10 }, // opened editable, chosen again it is not
        { 1, true, 1, true, 0 },
        { 4, true, 2, false, 10 },
        { 0, false, 4, true, 0 },
        { 2, false, 1, true, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        settings.GridType = c.stored;
        settings.GridStep = 7;
        TAppearWnd wnd(settings, colors, *m_store);
        EXPECT_EQ(wnd.GridEdit->isEnabled(), c.enabledOnOpen);
        EXPECT_EQ(wnd.GridEdit->GetValue(), c.stored == 2 ? 10 : 7);
        wnd.GridCombo->setCurrentIndex(c.chosen);
        emit wnd.GridCombo->activated(c.chosen);
        EXPECT_EQ(wnd.GridEdit->isEnabled(), c.enabledAfter);
        const int step = c.stepAfter != 0 ? c.stepAfter : (c.stored == 2 ? 10 : 7);
        EXPECT_EQ(wnd.GridEdit->GetValue(), step);
    }
}

TEST_F(AppearanceWindow, OkStoresEveryValueAndTheScheme)
{
    TAppearWnd wnd(settings, colors, *m_store);
    wnd.show();
    EXPECT_EQ(wnd.windowTitle(), QStringLiteral("Внешний вид"));
    EXPECT_EQ(wnd.height(), 338);
    EXPECT_EQ(Child<QComboBox>(wnd, "CompSpeedCombo")->itemText(0), QStringLiteral("12,5 мм/сек"));
    EXPECT_EQ(Child<QComboBox>(wnd, "CompSpeedCombo")->itemText(4), QStringLiteral("100 мм/сек"));
    EXPECT_EQ(Child<QComboBox>(wnd, "VioAmplCombo")->itemText(3), QStringLiteral("20 мм/мВ"));
    EXPECT_EQ(wnd.focusWidget(), wnd.ColorFrame->ListBox);
    EXPECT_FALSE(Child<QCheckBox>(wnd, "HideLeadCheck")->isChecked()); // "AllLeads" on
    Snapshot(wnd, "appearwnd");

    wnd.GridCombo->setCurrentIndex(4);
    emit wnd.GridCombo->activated(4);
    wnd.GridEdit->SetValue(12);
    Child<QCheckBox>(wnd, "HrateCheck")->setChecked(true);
    Child<QCheckBox>(wnd, "HintCheck")->setChecked(true);
    Child<QCheckBox>(wnd, "ShowQrsCheck")->setChecked(true);
    Child<QCheckBox>(wnd, "HideLeadCheck")->setChecked(true);
    Child<QCheckBox>(wnd, "HollowCheck")->setChecked(false);
    Child<QComboBox>(wnd, "CompAmplCombo")->setCurrentIndex(3);
    Child<QComboBox>(wnd, "CompSpeedCombo")->setCurrentIndex(0);
    Child<TNumericEdit>(wnd, "CompColsEdit")->SetValue(15); // above the start-up reader's 10: for this run only
    Child<TNumericEdit>(wnd, "ImposeDepthEdit")->SetValue(300);
    Child<QComboBox>(wnd, "VioAmplCombo")->setCurrentIndex(0);
    Child<QComboBox>(wnd, "VioSpeedCombo")->setCurrentIndex(4);
    Child<TNumericEdit>(wnd, "VioColsEdit")->SetValue(9);
    Child<QComboBox>(wnd, "QuantAmplCombo")->setCurrentIndex(2);
    Child<QComboBox>(wnd, "QuantSpeedCombo")->setCurrentIndex(3);
    wnd.ColorFrame->ListBox->setCurrentRow(lineOf(*wnd.ColorFrame, color::ClassVentricular));
    wnd.ColorFrame->PickColor = [](const QColor&) { return std::optional<QColor>(ToQColor(kPink)); };
    wnd.ColorFrame->ButtomCustomClick();
    wnd.ButtonOk->click();
    EXPECT_EQ(wnd.result(), 1);

    EXPECT_EQ(settings.CompCols, 15);
    EXPECT_FALSE(settings.AllLeads);
    EXPECT_EQ(colors.Color(color::ClassVentricular), kPink);
    const TAppSettings read = reread();
    EXPECT_EQ(read.GridType, 4);
    EXPECT_EQ(read.GridStep, 12);
    EXPECT_TRUE(read.RRAsHrate);
    EXPECT_TRUE(read.Tooltips);
    EXPECT_TRUE(read.ShowPQRST);
    EXPECT_FALSE(read.AllLeads);
    EXPECT_FALSE(read.HollowQRS);
    EXPECT_EQ(read.CompAmpl, 3);
    EXPECT_EQ(read.CompSpeed, 0);
    EXPECT_EQ(read.CompCols, 6); // 15 is not taken at the next start
    EXPECT_EQ(read.ImposeDepth, 300);
    EXPECT_EQ(read.VioAmpl, 0);
    EXPECT_EQ(read.VioSpeed, 4);
    EXPECT_EQ(read.VioCols, 9);
    EXPECT_EQ(read.QuantAmpl, 2);
    EXPECT_EQ(read.QuantSpeed, 3);
    ASSERT_TRUE(read.ColorTable.has_value());
    EXPECT_EQ(std::memcmp(read.ColorTable->data(), colors.Data(), TColorTable::Size()), 0);
}

TEST_F(AppearanceWindow, DefaultsThenCancelChangeNothing)
{
    colors.SetColor(color::Background, kPink);
    colors.SetColor(color::BpSystolic, kPink);
    const TColorTable before = colors;
    TAppearWnd wnd(settings, colors, *m_store);
    wnd.ColorFrame->ButtonDefault->click();
    EXPECT_EQ(wnd.ColorFrame->Model.Working.Color(color::Background), TColorTable().Color(color::Background));
    wnd.ButtonCancel->click();
    EXPECT_EQ(wnd.result(), 2);
    EXPECT_EQ(std::memcmp(colors.Data(), before.Data(), TColorTable::Size()), 0);
    EXPECT_FALSE(sectionExists("Preference"));
}

TEST_F(AppearanceWindow, TheBloodPressureColoursSurviveEveryEditButTheDefaults)
{
    for (int entry = color::BpSystolic; entry <= color::AusPulseHistogram; ++entry)
        colors.SetColor(entry, kPink);
    TColorSetupWnd wnd(settings, colors, *m_store);
    TColorFrame& frame = *wnd.ColorFrame;
    EXPECT_EQ(wnd.size(), QSize(375, 229));
    ASSERT_EQ(frame.ListBox->count(), 50);
    EXPECT_EQ(frame.ListBox->item(46)->text(), QStringLiteral("Ишемическая динамика ST"));
    EXPECT_EQ(frame.ListBox->item(47)->data(Qt::UserRole).toInt(), color::ScatterMark);
    EXPECT_EQ(frame.SelectedEntry(), 0);
    wnd.show();
    Snapshot(wnd, "colorsetupwnd");

    // Every swatch on every listed line, and the colour dialog on the last one.
    frame.PickColor = [](const QColor&) { return std::optional<QColor>(Qt::green); };
    for (int row = 0; row < frame.ListBox->count(); ++row) {
        frame.ListBox->setCurrentRow(row);
        frame.PaintBoxClick(row % TColorSchemeModel::kSwatchCount);
    }
    frame.ButtomCustomClick();
    EXPECT_EQ(frame.Model.Working.Color(color::RegressionXOnY), FromQColor(Qt::green));
    EXPECT_EQ(frame.Model.Working.Color(1), TColorSchemeModel::Swatches[1]);
    // The desktop swatch paints the window colour.
    frame.ListBox->setCurrentRow(2);
    frame.PaintBoxClick(TColorSchemeModel::kDesktopSwatch);
    EXPECT_EQ(frame.Model.Working.Color(2), FromQColor(frame.palette().color(QPalette::Window)));
    for (int entry = color::BpSystolic; entry <= color::AusPulseHistogram; ++entry)
        EXPECT_EQ(frame.Model.Working.Color(entry), kPink) << entry;

    wnd.ButtonOk->click();
    for (int entry = color::BpSystolic; entry <= color::AusPulseHistogram; ++entry)
        EXPECT_EQ(colors.Color(entry), kPink) << entry;
    std::vector<uint8_t> stored;
    ASSERT_TRUE(storedScheme(stored));
    EXPECT_EQ(std::memcmp(stored.data(), colors.Data(), stored.size()), 0);

    TColorSetupWnd again(settings, colors, *m_store);
    again.ColorFrame->ButtonDefault->click();
    EXPECT_EQ(again.ColorFrame->Model.Working.Color(color::BpSystolic), TColorTable().Color(color::BpSystolic));
}

// The program's start-up with this test's settings file and the scheme hook of the program.
class ColorSchemeAtStart : public settingsdialog::ScratchStoreTest
{
protected:
    TColorTable start()
    {
        TAppSettings settings;
        TDefaults defaults;
        TPercentiles percentiles;
        TEmiasWrapper emias;
        std::filesystem::create_directories(path("common"));
        std::filesystem::create_directories(path("bin"));
        DataFileLocations where;
        where.commonAppDataFolder = path("common") + "/";
        where.programFile = path("bin/holter");
        TColorTable colors;
        TStartupHooks hooks;
        hooks.AfterSettingsLoaded.push_back([&] { ApplyStoredColorScheme(settings, colors); });
        TInitGlobals globals(
            TGlobalsContext { *m_store, settings, defaults, percentiles, emias, where, "holter" }, hooks);
        return colors;
    }

    void storeScheme(std::size_t size)
    {
        std::vector<uint8_t> bytes(size, 0x11);
        m_store->openSection("Preference", true);
        m_store->writeBinary("ColorTable", bytes.data(), bytes.size());
        m_store->closeSection();
    }
};

TEST_F(ColorSchemeAtStart, AStoredSchemeOfTheRightSizeIsTheProgramsAfterARestart)
{
    storeScheme(TColorTable::Size());
    const TColorTable colors = start();
    EXPECT_EQ(colors.Color(0), 0x11111111u);
    EXPECT_EQ(colors.Color(67), 0x11111111u);

    storeScheme(TColorTable::Size() - 1);
    const TColorTable defaults = start();
    EXPECT_EQ(std::memcmp(defaults.Data(), TColorTable().Data(), TColorTable::Size()), 0);
}

} // namespace
