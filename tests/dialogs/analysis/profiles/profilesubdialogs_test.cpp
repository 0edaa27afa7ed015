/*
 * Checks two small dialogs that feed the profile window, one naming a new profile and choosing its
 * base, the other adding an age bound. In both, the fields of Model are set before the dialog is
 * shown, showing it fills the controls, and Ok puts the result back into Model. The button state,
 * the message and the result code are checked together, because a refused entry must leave the
 * dialog open.
 */
#include <memory>
#include <string>
#include <vector>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "widgets/controls/numericedit.h"
#include "dialogs/analysis/addagewnd.h"
#include "widgets/kit/messagewnd.h"
#include "dialogs/analysis/newprofilewnd.h"
#include "foundation/appsettings.h"
#include "foundation/profileheader.h"
#include "support/scratchfolder.h"
#include "support/widgetevents.h"

namespace {

// Supplies the scratch folder, the data paths and profile files that need nothing but names.
class NewProfileDialog : public ScratchFolderTest
{
protected:
    ProfileDataFiles files() const { return { path("holter.pfa"), path("holter.pfx"), path("holter.pfm") }; }

    void writeProfiles(const std::vector<std::string>& names) const
    {
        std::vector<uint8_t> bytes;
        for (const std::string& name : names) {
            TProfileV27 profile = BuiltInProfile();
            profile.Name.fill(0);
            profile.SetName(name);
            EncodeProfile(profile, bytes);
        }
        writeFile("holter.pfa", bytes);
    }

    TAppSettings m_settings;
};

TEST_F(NewProfileDialog, BasesComeFromTheProfilesOrFromTheCompleteHeaders)
{
    writeProfiles({ "Взрослые", "Дети" });
    TNewProfileModel model;
    // The base is found regardless of letter case. Its index is 2 because the built-in profile
    // always heads the list, before the stored ones.
    model.BaseName = "дети";
    model.FormShow(files());
    EXPECT_EQ(model.Bases, (std::vector<std::string> { "Стандартный", "Взрослые", "Дети" }));
    EXPECT_EQ(model.BaseIndex, 2);
    model.BaseName = "нет такого";
    model.FormShow(files());
    // A base that is not found falls back to the built-in profile at 0.
    EXPECT_EQ(model.BaseIndex, 0);

    // A ".pfm" with a short tail lists the complete headers before it.
    std::vector<uint8_t> headers;
    for (const char* name : { "Первая", "Вторая" }) {
        ProfileHeader header;
        // length() counts bytes and not letters, which is what the byte-wise copy needs for
        // Cyrillic text in UTF-8.
        std::copy_n(name, std::char_traits<char>::length(name), header.Name.begin());
        EncodeProfileHeader(header, headers);
    }
    // Twenty more bytes are the start of a header that never ends. It must not become a line, so
    // the list holds the built-in name and the two complete headers, 3 in all.
    headers.resize(headers.size() + 20, 0);
    writeFile("holter.pfm", headers);
    model.FromHeaders = true;
    model.FormShow(files());
    ASSERT_EQ(model.Bases.size(), 3u);
    EXPECT_EQ(model.Bases[0], "Стандартный");
}

TEST_F(NewProfileDialog, ANameAlreadyListedInOtherLetterCaseKeepsTheDialogOpen)
{
    writeProfiles({ "Взрослые" });
    TNewProfileWnd wnd(files(), m_settings);
    // The base has to be set before show(), since the list is filled and the selection made while
    // the dialog is being shown.
    wnd.Model.BaseName = "Взрослые";
    wnd.show();
    EXPECT_EQ(wnd.ComboExists->count(), 2);
    EXPECT_EQ(wnd.ComboExists->currentIndex(), 1);
    EXPECT_FALSE(wnd.ButtonOk->isEnabled());
    wnd.EditTitle->setText(QStringLiteral("ВЗРОСЛЫЕ"));
    EXPECT_TRUE(wnd.ButtonOk->isEnabled());

    std::vector<QString> shown;
    {
        // The script answers message boxes only while it is in scope, so the braces limit it to
        // this one click.
        ScopedMessageScript script([&](const TMessageWnd& box) {
            shown.push_back(box.windowTitle() + "|" + box.Label->text());
            return 1;
        });
        wnd.ButtonOk->click();
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], QStringLiteral("Ошибка|Профиль «ВЗРОСЛЫЕ» уже существует. Измените наименование профиля"));
    EXPECT_TRUE(wnd.isVisible());
    // A result of 0 together with a visible window means that Ok did not close the dialog.
    EXPECT_EQ(wnd.result(), 0);
    testsupport::Snapshot(wnd, "newprofilewnd");

    // Blanks around the title are dropped before it reaches the model.
    wnd.EditTitle->setText(QStringLiteral("  Подростки  "));
    wnd.ComboExists->setCurrentIndex(0);
    wnd.ButtonOk->click();
    EXPECT_EQ(wnd.result(), 1);
    EXPECT_EQ(wnd.Model.Title, "Подростки");
    EXPECT_EQ(wnd.Model.BaseName, "Стандартный");
}

TEST(AddAgeDialog, TheBoundMustRiseAboveTheLastOne)
{
    TAppSettings settings;
    // The smallest bound allowed is one above the last: for 60 it is 61, so 60 is refused and 61
    // accepted. A lower age of 0 means there is no bound yet, and the label reads "младше" instead
    // of naming a range.
    const struct
    {
        int lower;
        const char* label;
        const char* typed;
        bool ok;
    } cases[] = {
        { 60, "от 60 до", "60", false },
        { 60, "от 60 до", "61", true },
        { 60, "от 60 до", "", false },
        { 0, "младше", "1", true },
        { 0, "младше", "", false },
    };
    for (const auto& c : cases) {
        TAddAgeWnd wnd(settings);
        wnd.Model.LowerAge = c.lower;
        wnd.show();
        EXPECT_EQ(wnd.LabelMin->text().toStdString(), c.label);
        EXPECT_EQ(wnd.EditAge->MinValue(), c.lower + 1);
        EXPECT_FALSE(wnd.ButtonOk->isEnabled());
        // QLineEdit reports a change only when the text differs. Typing "5" first makes the empty
        // text that follows a real change, and for a lower age of 0 it also enables the button
        // that must then be disabled again.
        wnd.EditAge->setText(QStringLiteral("5"));
        wnd.EditAge->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(wnd.ButtonOk->isEnabled(), c.ok) << c.lower << " " << c.typed;
    }

    TAddAgeWnd wnd(settings);
    wnd.Model.LowerAge = 18;
    wnd.show();
    wnd.EditAge->setText(QStringLiteral("75"));
    testsupport::Snapshot(wnd, "addagewnd");
    testsupport::PressKey(wnd.EditAge, Qt::Key_Return); // Enter clicks Ok
    EXPECT_EQ(wnd.result(), 1);
    EXPECT_EQ(wnd.Model.NewAge, 75);

    TAddAgeModel model;
    // The fraction is cut off and not rounded: 60.9 gives 60.
    model.Accept(60.9);
    EXPECT_EQ(model.NewAge, 60);
}

} // namespace
