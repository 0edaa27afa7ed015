/*
 * Checks the dialog that picks an amplitude or a speed and manages the user's own values. Values
 * go into the Preference section as numbered entries, reload() turns them into the lists in
 * settings, the dialog updates both on Ok, and stored() reads the entries back. In the settings
 * list a negative number marks a user value, and the order goes by size without the sign. Entries
 * written straight into the store reach settings only through reload().
 */
#include "dialogs/setup/userscalewnd.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include "widgets/controls/numericedit.h"
#include "widgets/controls/slider.h"
#include "foundation/appsettings.h"
#include "foundation/profile.h"
#include "tests/dialogs/common/settingsdialogkit.h"

namespace {

using settingsdialog::Snapshot;

class UserScaleWindow : public settingsdialog::ScratchStoreTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first because reload() reads m_store.
        ScratchStoreTest::SetUp();
        reload();
    }

    // The settings as the program reads them at start.
    void reload()
    {
        TDefaults defaults;
        // Starting from fresh settings keeps the values of an earlier load out of the lists.
        settings = TAppSettings();
        LoadPreferences(*m_store, settings, defaults, [](const std::string&) { return true; });
    }

    // Writes the values as name0, name1 and so on, then reloads so that settings agree with the
    // store. Higher-numbered entries of a longer, older list are not removed.
    void storeValues(const char* name, std::initializer_list<int> values)
    {
        m_store->openSection("Preference", true);
        int n = 0;
        for (const int value : values)
            m_store->writeInt(name + std::to_string(n++), value);
        m_store->closeSection();
        reload();
    }

    // Reads name0, name1 and so on up to the first absent number, so a gap hides what follows it.
    // Without name0 the result is empty.
    std::vector<int> stored(const char* name)
    {
        std::vector<int> values;
        m_store->openSection("Preference", false);
        for (int n = 0, v = 0; m_store->readInt(name + std::to_string(n), v, 0, 0); ++n)
            values.push_back(v);
        m_store->closeSection();
        return values;
    }

    // The dialog as the ECG page opens it, the value typed and "Сохранить как пользовательское
    // значение" as given, closed with Ok.
    int32_t choose(bool amplitude, int32_t current, double typed, bool save)
    {
        TUserScaleWnd wnd(settings, *m_store);
        // The mode decides the unit of Value: whole mm/mV for amplitudes, tenths of mm/s for
        // speeds. Mode and value go in before show(), which fills the edit from them; the typed
        // value has to come after it.
        wnd.AmplitudeMode = amplitude;
        wnd.Value = current;
        wnd.show();
        wnd.ValueEdit->SetValue(typed);
        wnd.SaveCheck->setChecked(save);
        wnd.ButtonOk->click();
        EXPECT_EQ(wnd.result(), 1);
        return wnd.Value;
    }

    static QStringList lines(const TUserScaleWnd& wnd) { return settingsdialog::ListLines(*wnd.ListBox); }

    TAppSettings settings;
};

TEST_F(UserScaleWindow, AChosenAmplitudeIsKeptWhenAsked)
{
    EXPECT_EQ(choose(true, 10, 15, true), 15);
    EXPECT_EQ(stored("Amplitude"), std::vector<int> { 15 });
    // Ok updates settings without a reload. The user's 15 stands there as -15 in its place between
    // 10 and 20, while the store holds the plain 15.
    EXPECT_EQ(settings.Amplitudes, (std::vector<int> { 5, 10, -15, 20 }));
    reload();
    // AmplitudeMode is left as constructed, and the label below shows that this means amplitudes.
    TUserScaleWnd wnd(settings, *m_store);
    wnd.show();
    EXPECT_EQ(wnd.KindLabel->text(), QStringLiteral("Амплитуда (мм/мВ)"));
    EXPECT_EQ(wnd.Slider->maximum(), 50);
    EXPECT_EQ(lines(wnd), QStringList { QStringLiteral("15 мм/мВ") });
    // No line is selected yet, so there is nothing to delete.
    EXPECT_FALSE(wnd.DelButton->isEnabled());
    Snapshot(wnd, "userscalewnd");

    // A built-in value is not added; a value not kept is still returned.
    EXPECT_EQ(choose(true, 15, 10, true), 10);
    EXPECT_EQ(choose(true, 10, 33, false), 33);
    EXPECT_EQ(stored("Amplitude"), std::vector<int> { 15 });
    EXPECT_EQ(settings.Amplitudes, (std::vector<int> { 5, 10, -15, 20 }));
}

TEST_F(UserScaleWindow, SpeedsAreInTenthsOfAMillimetre)
{
    storeValues("Speed", { 375 });
    TUserScaleWnd wnd(settings, *m_store);
    wnd.AmplitudeMode = false;
    wnd.Value = 375;
    wnd.show();
    EXPECT_EQ(wnd.KindLabel->text(), QStringLiteral("Скорость (мм/сек)"));
    EXPECT_EQ(wnd.ValueEdit->MaxValue(), 100);
    // Slider and edit hold whole millimetres, so 375 appears as 37 and the half is dropped; the
    // list still shows 37,5.
    EXPECT_EQ(wnd.Slider->value(), 37);
    EXPECT_EQ(wnd.ValueEdit->GetValue(), 37);
    EXPECT_EQ(lines(wnd), QStringList { QStringLiteral("37,5 мм/сек") });
    wnd.ButtonCancel->click();

    // The typed 37 comes back as 37 x 10 = 370. It is a value of its own beside 375 and is stored
    // ahead of it as the smaller one.
    EXPECT_EQ(choose(false, 250, 37, true), 370);
    EXPECT_EQ(stored("Speed"), (std::vector<int> { 370, 375 }));
    reload();
    TUserScaleWnd again(settings, *m_store);
    again.AmplitudeMode = false;
    again.Value = 250;
    again.show();
    EXPECT_EQ(lines(again), (QStringList { QStringLiteral("37 мм/сек"), QStringLiteral("37,5 мм/сек") }));
}

TEST_F(UserScaleWindow, DeletedValuesGoOnlyWithOk)
{
    storeValues("Amplitude", { 7, 15, 30, 40 });
    // Cancel has to come first: it leaves the four values in the store for the second pass, while
    // Ok removes them.
    for (const bool ok : { false, true }) {
        SCOPED_TRACE(ok ? "Ok" : "Отмена");
        TUserScaleWnd wnd(settings, *m_store);
        wnd.Value = 10;
        wnd.show();
        ASSERT_EQ(wnd.ListBox->count(), 4);
        // A deletion clears the selection and disables the button, so row 0 is selected again in
        // each round; four rounds empty the list.
        while (wnd.ListBox->count() > 0) {
            wnd.ListBox->setCurrentRow(0);
            EXPECT_TRUE(wnd.DelButton->isEnabled());
            wnd.DelButton->click();
            EXPECT_FALSE(wnd.DelButton->isEnabled());
        }
        (ok ? wnd.ButtonOk : wnd.ButtonCancel)->click();
        EXPECT_EQ(wnd.Value, 10);
        if (ok) {
            EXPECT_TRUE(stored("Amplitude").empty());
            // With the user values gone, the built-in 5, 10 and 20 remain.
            EXPECT_EQ(settings.Amplitudes, (std::vector<int> { 5, 10, 20 }));
        } else {
            EXPECT_EQ(stored("Amplitude"), (std::vector<int> { 7, 15, 30, 40 }));
            EXPECT_EQ(settings.Amplitudes, (std::vector<int> { 5, -7, 10, -15, 20, -30, -40 }));
        }
    }
}

TEST_F(UserScaleWindow, TheSliderAndTheEditFollowEachOther)
{
    TUserScaleWnd wnd(settings, *m_store);
    wnd.Value = 20;
    wnd.show();
    EXPECT_EQ(wnd.Slider->value(), 20);
    // 42, and 8 after it, differ from the value already shown, so a control that failed to follow
    // would be noticed.
    wnd.Slider->setValue(42);
    EXPECT_EQ(wnd.ValueEdit->GetValue(), 42);
    wnd.ValueEdit->setText(QStringLiteral("8"));
    EXPECT_EQ(wnd.Slider->value(), 8);
}

} // namespace
