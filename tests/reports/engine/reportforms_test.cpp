#include "reports/engine/reportforms.h"

#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "tests/reports/mainstudykit.h"
#include "tests/reports/environmentkit.h"
#include "tests/reports/printtestkit.h"

#include "dialogs/reports/repcastmodel.h"
#include "gui/report/pageimage.h"
#include "gui/report/preparedreport.h"
#include "gui/report/reportunits.h"
#include "foundation/settings.h"
#include "core/registry.h"
#include "reports/engine/report.h"
#include "reports/engine/rootreport.h"
#include "study/reportitems/reportitems.h"
#include "support/scratchfolder.h"

namespace {

using namespace printtest;

template <class List> void addItem(List& list)
{
    list.AddItem(typename std::decay_t<decltype(list.Items())>::value_type {});
}

// A study of a few beats that meets every form's condition: an ECG and an item in each list.
struct FullStudy
{
    mainstudy::Study day { 20 };
    TResearch& study = day.research;

    FullStudy()
    {
        TReportItems& items = *study.Report;
        addItem(items.Ecg);
        addItem(items.Rhythm);
        addItem(items.VrsRRs);
        addItem(items.Spectr);
        addItem(items.Quant);
        addItem(items.StCorr);
        addItem(items.QtQuant);
        addItem(items.QtCorr);
    }
};

// The report set over a full study.
struct EveryFormBuilt
{
    FullStudy full;
    TReportRunState run;
    TReportOptions options;
    TReportEnvironment environment = reporttest::EnvironmentOver(run, options, &full.study);
    Printers printers;
    Messages messages;
    TReport report { environment, printers, messages.make() };

    std::vector<gui::ReportForm*> composed()
    {
        report.Composite.Prepare(300);
        return report.Composite.Forms();
    }
};

const TRepCastModel::TItem* structureItemOf(const TReportFormDesc& form, int* index)
{
    const TRepCastModel::TItem* found = nullptr;
    for (int i = 0; i < TRepCastModel::ItemCount; ++i) {
        const TRepCastModel::TItem& item = TRepCastModel::Items[static_cast<std::size_t>(i)];
        if (item.Form == &form && !item.Radio) {
            EXPECT_EQ(found, nullptr) << "listed twice";
            found = &item;
            *index = i;
        }
    }
    return found;
}

class ReportFormTable : public ScratchFolderTest
{
};

// The table is the one description of the forms: each one can be made on a small study and
// prints, is a row of the report structure under its group, and its switch alone takes it out of
// the report, in the dialog and in the stored settings.
TEST_F(ReportFormTable, EveryFormIsCreatedListedAndSwitchedOff)
{
    FullStudy full;
    TReportRunState run;
    TReportOptions allOn;
    const TReportEnvironment environment = reporttest::EnvironmentOver(run, allOn, &full.study);
    core::RegistryHive hive(path("settings.reg"));
    TSettingsStore store(hive);
    EveryFormBuilt set;
    ASSERT_EQ(set.composed().size(), static_cast<std::size_t>(ReportFormCount)) << "every form shown when all is on";

    std::set<std::string> valueNames;
    for (int row = 0; row < ReportFormCount; ++row) {
        const TReportFormDesc& form = ReportForms[static_cast<std::size_t>(row)];
        SCOPED_TRACE(form.Name);
        EXPECT_TRUE(valueNames.insert(form.ValueName).second) << "value name used twice";
        EXPECT_EQ(ReportFormRow(form.Page), row) << "switch shared with another form";
        EXPECT_EQ(ReportPageTitle(row), QString::fromUtf8(form.Title));

        // Created by its own class, and it prints.
        ASSERT_NE(form.Create, nullptr) << "a row without its form";
        std::unique_ptr<TRootReport> made = CreateReportForm(form, environment);
        ASSERT_NE(made, nullptr);
        gui::CompositeReport alone;
        alone.AddReports = [&made](gui::CompositeReport& c) { c.Add(*made); };
        alone.Prepare(300);
        EXPECT_GE(alone.Pages().PageCount(), 1);
        EXPECT_TRUE(ReportFormShown(form, &full.study));

        // Listed in the report structure, under its group, with its choice's values below it.
        int item = -1;
        const TRepCastModel::TItem* listed = structureItemOf(form, &item);
        ASSERT_NE(listed, nullptr);
        EXPECT_STREQ(listed->Text, form.Title);
        EXPECT_EQ(listed->Option, form.Page);
        EXPECT_STREQ(listed->ValueName, form.ValueName);
        if (form.Group == nullptr) {
            EXPECT_EQ(listed->Parent, -1);
        } else {
            ASSERT_GE(listed->Parent, 0);
            EXPECT_STREQ(TRepCastModel::Items[static_cast<std::size_t>(listed->Parent)].Text, form.Group);
        }
        for (std::size_t c = 0; c < form.Choice.Texts.size(); ++c) {
            const TRepCastModel::TItem& radio = TRepCastModel::Items.at(static_cast<std::size_t>(item) + 1 + c);
            EXPECT_TRUE(radio.Radio);
            EXPECT_EQ(radio.Parent, item);
            EXPECT_STREQ(radio.Text, form.Choice.Texts[c]);
        }

        // Switched off in the dialog: its option and its stored value go off, no other.
        TReportOptions options;
        TRepCastModel model;
        model.Load(options);
        model.ToggleItem(item);
        ASSERT_TRUE(model.Ok(options, store));
        ASSERT_TRUE(store.openSection("Report", false));
        for (const TReportFormDesc& other : ReportForms) {
            bool stored = false;
            EXPECT_TRUE(store.readBool(other.ValueName, stored)) << other.ValueName;
            EXPECT_EQ(stored, &other != &form) << other.ValueName;
            EXPECT_EQ(options.*other.Page, &other != &form) << other.Name;
        }
        store.closeSection();

        // Switched off in the report set: the set leaves it out and keeps every other form.
        set.options.*form.Page = false;
        const std::vector<gui::ReportForm*> forms = set.composed();
        EXPECT_EQ(forms.size(), static_cast<std::size_t>(ReportFormCount - 1));
        for (const gui::ReportForm* shown : forms)
            EXPECT_NE(shown, &set.report.Form(row));
        set.options.*form.Page = true;
    }
}

// Each form of picked items looks at its own list of the study: an item in one list shows the
// forms of that list only, and a study without an ECG shows no form that needs one.
TEST_F(ReportFormTable, AFormOfItemsIsShownByItsOwnListOnly)
{
    struct Case
    {
        const char* form;
        void (*fill)(TReportItems&);
    };
    const Case cases[] = {
        { "EcgReport", [](TReportItems& r) { addItem(r.Ecg); } },
        { "RhythmReport", [](TReportItems& r) { addItem(r.Rhythm); } },
        { "VrsRRsReport", [](TReportItems& r) { addItem(r.VrsRRs); } },
        { "SpectrReport", [](TReportItems& r) { addItem(r.Spectr); } },
        { "QuantReport", [](TReportItems& r) { addItem(r.Quant); } },
        { "StCorrReport", [](TReportItems& r) { addItem(r.StCorr); } },
        { "QtQuantReport", [](TReportItems& r) { addItem(r.QtQuant); } },
        { "QtCorrReport", [](TReportItems& r) { addItem(r.QtCorr); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        TResearch study;
        study.Kind = 0x0010; // blood pressure alone
        c.fill(*study.Report);
        for (const TReportFormDesc& form : ReportForms) {
            const bool expected
                = form.Need == TReportFormNeed::BySwitch || std::string(form.Name) == c.form;
            EXPECT_EQ(ReportFormShown(form, &study), expected) << form.Name;
            EXPECT_EQ(ReportFormShown(form, nullptr), form.Need == TReportFormNeed::BySwitch) << form.Name;
        }
    }
}

// Each switch is read from its own value of section "Report": a user's stored value turns off that
// page alone.
TEST_F(ReportFormTable, EachSwitchIsReadFromItsOwnValue)
{
    for (const TReportFormDesc& form : ReportForms) {
        SCOPED_TRACE(form.Name);
        DeleteSettingsSection("Report");
        OpenSettingsSection("Report", true);
        WriteSettingsBool(form.ValueName, false);
        CloseSettingsSection();
        TReportOptions options;
        LoadReportOptions(options);
        for (const TReportFormDesc& other : ReportForms)
            EXPECT_EQ(options.*other.Page, &other != &form) << other.Name;
    }
    DeleteSettingsSection("Report");
}

// The report set of a full study, prepared at a printer's 600 dpi and saved as a prepared
// report, reads back whole, and the preview shows every page of it as the page prepared, pixel
// for pixel.
TEST_F(ReportFormTable, TheReportSetReadsBackFromItsFileAndShowsAsPrepared)
{
    EveryFormBuilt set;
    set.report.Composite.Prepare(600);
    const gui::PageStore& prepared = set.report.Composite.Pages();
    ASSERT_GE(prepared.PageCount(), 10);
    gui::PageStore read;
    gui::PreparedReportFault fault;
    ASSERT_TRUE(gui::ParsePreparedReport(gui::PreparedReportBytes(prepared), read, &fault))
        << gui::PreparedReportFaultText(fault);
    ASSERT_EQ(read.PageCount(), prepared.PageCount());
    for (int i = 0; i < prepared.PageCount(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_LT(read.Page(i).Commands->Load().PaintWork(), gui::PageMaxPaintWork / 10);
        EXPECT_EQ(gui::RenderPageImage(read.Page(i), gui::kDesignDpi),
            gui::RenderPageImage(prepared.Page(i), gui::kDesignDpi));
    }
}

// The longest recording a recorder makes, three days of normal beats whose RR intervals wander at
// random over the whole range a distribution shows, with distributions of every beat of it (a
// whole scatter, a differential one, and both of NN intervals): the report set prepared at a
// printer's 600 dpi is written as a prepared report, reads back, and every page shows as prepared.
TEST_F(ReportFormTable, ThreeDayReportSetIsWrittenAndReadsBackWhole)
{
    mainstudy::Study day { 0 };
    TResearch& study = day.research;
    constexpr int64_t samples = 72LL * 3600 * 250;
    uint32_t seed = 12345;
    int64_t at = 1000;
    while (at < samples) {
        seed = seed * 1664525u + 1013904223u;
        const int32_t rr = 110 + static_cast<int32_t>((seed >> 8) % 220); // 0.44 to 1.32 s
        mainstudy::AppendNormalBeat(study.Results->Complexes, at, rr);
        at += rr;
    }
    study.Signal->SampleCount = at + 1000;
    for (int32_t kind : { 0, 16, 32, 48 }) {
        TVrsDiagram diagram;
        diagram.Kind = kind;
        study.Report->VrsRRs.AddItem(diagram);
    }
    TReportRunState run;
    TReportOptions options;
    const TReportEnvironment environment = reporttest::EnvironmentOver(run, options, &study);
    Printers printers;
    Messages messages;
    TReport report { environment, printers, messages.make() };
    report.Composite.Prepare(600);
    const gui::PageStore& prepared = report.Composite.Pages();
    gui::PreparedReportFault fault;
    ASSERT_TRUE(gui::WritePreparedReport(prepared, path("three-days.prp"), &fault))
        << gui::PreparedReportFaultText(fault);
    gui::PageStore read;
    ASSERT_TRUE(gui::ReadPreparedReport(path("three-days.prp"), read, &fault)) << gui::PreparedReportFaultText(fault);
    ASSERT_EQ(read.PageCount(), prepared.PageCount());
    for (int i = 0; i < prepared.PageCount(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(gui::RenderPageImage(read.Page(i), gui::kDesignDpi),
            gui::RenderPageImage(prepared.Page(i), gui::kDesignDpi));
    }
}

} // namespace
