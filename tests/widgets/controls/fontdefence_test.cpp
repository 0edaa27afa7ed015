/*
 * Checks the replacement of the MS Sans Serif face by Arial on screens that are not at 96 dpi.
 * ReplaceFont is tested first on single fonts, then the process-wide font substitutes, then a
 * TFontDefence attached to a whole form. The form tests pass in a dpi function, so the result does
 * not depend on the real screen. The replacement waits for the form's first show and is not
 * repeated on a later one.
 */
#include "widgets/controls/fontdefence.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "widgets/controls/bevelbox.h"
#include "widgets/controls/registration.h"
#include "componenttestkit.h"

using namespace componenttest;

// The whole name must match, ignoring case, so a longer name that merely begins with it is left
// alone. Size and weight must survive the change of face.
TEST(FontDefence, ReplacesOnlyMsSansSerifInAnyCase)
{
    struct Case
    {
        const char* face;
        const char* result;
    } cases[] = {
        { "MS Sans Serif", "Arial" },
        { "ms sans serif", "Arial" },
        { "MS SANS SERIF", "Arial" },
        { "Tahoma", "Tahoma" },
        { "MS Sans Serif Bold", "MS Sans Serif Bold" },
        { "Courier New", "Courier New" },
    };
    for (const Case& c : cases) {
        QFont font(QString::fromUtf8(c.face));
        font.setPixelSize(11);
        font.setBold(true);
        TFontDefence::ReplaceFont(font);
        EXPECT_EQ(font.family().toStdString(), c.result);
        EXPECT_EQ(font.pixelSize(), 11);
        EXPECT_TRUE(font.bold());
    }
}

TEST(FontDefence, DialogFacesMapToAnInstalledSansFont)
{
    InstallComponentFontSubstitutes();
    InstallComponentFontSubstitutes(); // once is enough; twice changes nothing
    const QStringList substitutes = QFont::substitutes(QStringLiteral("MS Sans Serif"));
    // One match after two calls shows that the second did not add a duplicate entry.
    EXPECT_EQ(substitutes.filter(QStringLiteral("Liberation Sans"), Qt::CaseInsensitive).size(), 1);
    // QFontInfo reports the font actually found, whereas QFont would just repeat the requested
    // name. This therefore needs Liberation Sans on the machine.
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("MS Sans Serif"))).family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("Tahoma"))).family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(kComponentGroupName, "QOR Library");
    EXPECT_EQ(kRegisteredComponents.size(), 10u);
}

namespace {

// A form with the dialog font, a nested group box and panel, and one control of another face.
struct Form
{
    QWidget window;
    QGroupBox* group = nullptr;
    QWidget* nestedPanel = nullptr;
    QLabel* inherited = nullptr;
    QLabel* ownFont = nullptr;
    QLabel* other = nullptr;

    // Builds the form without showing it, so a test can look at the fonts before the replacement
    // takes place.
    explicit Form(int dpi)
    {
        // The window is the parent and deletes this object. The function stands in for the
        // screen's resolution.
        new TFontDefence(&window, [dpi] { return dpi; });
        QFont dialog(QStringLiteral("MS Sans Serif"));
        dialog.setPixelSize(11);
        window.setFont(dialog);
        auto* layout = new QVBoxLayout(&window);
        group = new TBevelBox(QStringLiteral("Группа"), &window);
        layout->addWidget(group);
        auto* groupLayout = new QVBoxLayout(group);
        nestedPanel = new QWidget(group);
        groupLayout->addWidget(nestedPanel);
        auto* panelLayout = new QVBoxLayout(nestedPanel);
        // This label sets no font of its own and follows the window's through its parents; the
        // next one has its own font and must be reached separately.
        inherited = new QLabel(QStringLiteral("Наследует шрифт формы"), nestedPanel);
        ownFont = new QLabel(QStringLiteral("Свой жирный шрифт"), nestedPanel);
        QFont bold(QStringLiteral("ms sans serif"));
        bold.setPixelSize(13);
        bold.setBold(true);
        ownFont->setFont(bold);
        other = new QLabel(QStringLiteral("Courier New"), nestedPanel);
        other->setFont(QFont(QStringLiteral("Courier New")));
        panelLayout->addWidget(inherited);
        panelLayout->addWidget(ownFont);
        panelLayout->addWidget(other);
    }
};

} // namespace

// At 96 dpi the names stay exactly as set, down to the lower-case spelling.
TEST(FontDefence, KeepsFontsOnA96DpiScreen)
{
    Form form(96);
    form.window.show(); // the first show counts as the end of loading
    EXPECT_EQ(form.window.font().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(form.ownFont->font().family(), QStringLiteral("ms sans serif"));
}

TEST(FontDefence, ReplacesNestedDialogFontsOnOtherScreens)
{
    Form form(120);
    EXPECT_EQ(form.inherited->font().family(), QStringLiteral("MS Sans Serif")); // nothing before loading
    form.window.show();
    EXPECT_EQ(form.window.font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(form.window.font().pixelSize(), 11);
    EXPECT_EQ(form.group->font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(form.inherited->font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(form.ownFont->font().family(), QStringLiteral("Arial"));
    EXPECT_TRUE(form.ownFont->font().bold());
    EXPECT_EQ(form.ownFont->font().pixelSize(), 13);
    EXPECT_EQ(form.other->font().family(), QStringLiteral("Courier New"));
    SaveScreenshot(form.window, QStringLiteral("fontdefence_120dpi"));

    // It acts once: a control added later keeps its face.
    auto* late = new QLabel(QStringLiteral("Позже"), &form.window);
    QFont font(QStringLiteral("MS Sans Serif"));
    late->setFont(font);
    // Hiding and showing again produces a second show, which must not start another replacement.
    form.window.hide();
    form.window.show();
    EXPECT_EQ(late->font().family(), QStringLiteral("MS Sans Serif"));
}

TEST(FontDefence, ReadsTheScreensLogicalResolution)
{
    QWidget window;
    // Declared after the window, so it is destroyed first and leaves the window's children before
    // the window deletes them.
    TFontDefence defence(&window);
    const int dpi = TFontDefence::ScreenLogicalDpi(&window);
    EXPECT_GT(dpi, 0);
    // The expected result is worked out from the measured dpi, so the test holds at any
    // resolution.
    EXPECT_EQ(defence.IsSmallFont(), dpi == 96);
}
