/*
 * Checks that a dialog derived from TFixedDialog runs its FormShow hook whenever it is shown, and
 * not at construction. TCountingDialog counts the runs and writes the count into a label, which
 * the test reads after two showings.
 */
#include "widgets/kit/fixeddialog.h"

#include <gtest/gtest.h>

#include <QLabel>

#include "foundation/appsettings.h"

namespace {

// A form whose preparation counts its runs into its label.
class TCountingDialog : public TFixedDialog
{
public:
    explicit TCountingDialog(TAppSettings& settings)
        : TFixedDialog(settings, QStringLiteral("CountingWnd"), QStringLiteral("Проба"), QSize(200, 100), nullptr)
    {
        Label = new QLabel(this);
    }

    QLabel* Label = nullptr;
    int Shown = 0;

protected:
    void FormShow() override
    {
        ++Shown;
        Label->setText(QString::number(Shown));
    }
};

} // namespace

TEST(FixedDialog, FormShowPreparesTheFormAtEveryShowing)
{
    TAppSettings settings;
    TCountingDialog dialog(settings);
    EXPECT_EQ(dialog.Shown, 0);

    dialog.show();
    EXPECT_EQ(dialog.Shown, 1);
    EXPECT_EQ(dialog.Label->text(), QStringLiteral("1"));
    // Qt ignores show() on a visible widget, so the dialog must be hidden before it can be shown
    // again.
    dialog.hide();
    dialog.show();
    EXPECT_EQ(dialog.Shown, 2);
    EXPECT_EQ(dialog.Label->text(), QStringLiteral("2"));
    dialog.hide();
}
