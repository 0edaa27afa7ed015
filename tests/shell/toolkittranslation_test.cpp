#include "shell/holterapplication.h"

#include <QDialogButtonBox>
#include <QPushButton>

#include <gtest/gtest.h>

// The toolkit's standard buttons and choosers speak Russian in the program like everything else.
TEST(ToolkitTranslation, StandardButtonsAreRussian)
{
    ASSERT_TRUE(InstallToolkitTranslation(*QCoreApplication::instance()))
        << "the toolkit's translations (qt6-translations-l10n) are not installed";
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Отмена"));
}

// The program's windows keep their whole titles: no display name for the window system to append
// to each of them.
TEST(ProgramApplication, SetsNoDisplayNameForTheWindowSystemToAppend)
{
    PrepareApplication(*qApp);
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
}
