#include "reports/forms/ecg/ecgfrgmwnd.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "tests/reports/picturetestkit.h"
#include "tests/reports/printtestkit.h"
#include "reports/forms/ecg/multiecgreport.h"
#include "reports/engine/previewwnd.h"
#include "tests/reports/rhythmformkit.h"
#include "study/recognize/beats/selector.h"
#include "support/widgetevents.h"

namespace {

// 300,000 samples are 20 minutes at 250 samples a second; the page-count test needs room for 101
// full pages.
constexpr std::int64_t kFrgmStudySamples = 250 * 1200;

// The ECG page's part: a study with a named patient, the dialog made over it with stand-in
// printers and message boxes, the run's last formats kept apart from the program's.
struct FrgmDialog : rhythmform::DayStudyRun
{
    printtest::Printers printers;
    QStringList questions;
    bool answerYes = false;
    TFrgmLastFormats last;
    // Declared last so that it is destroyed first, while the format store and the question list it
    // reaches through pointers still exist.
    std::unique_ptr<TEcgFrgmWnd> wnd;

    explicit FrgmDialog(bool printMode)
        : DayStudyRun(kFrgmStudySamples, { 25000 })
    {
        study->research.Patient->SetName("Петров Петр Петрович");
        printers.installed.push_back({ QStringLiteral("Office"), 300, true, -1, true });
        printers.pdf = QString::fromStdString(folder.Path() + "/fragment.pdf");
        TReportMessages messages;
        // Errors and questions go into one list, so an empty list shows that neither came up. The
        // callbacks hold this, so the object has to stay where it was built.
        messages.Error = [this](const QString& t) { questions.append(QStringLiteral("error: ") + t); };
        messages.Ask = [this](const QString& t, const QString& caption) {
            questions.append(caption + QStringLiteral(": ") + t);
            return answerYes;
        };
        wnd = std::make_unique<TEcgFrgmWnd>(settings, environment, printers, messages);
        wnd->Model.LastFormats = &last;
        wnd->PrintMode = printMode;
        wnd->Position = 25000;
    }

    void select(std::int32_t start, std::int32_t end) { study->research.Selection->SelectInterval(start, end); }
    void show()
    {
        wnd->show();
        // Lets pending layout events run, so that positions and visibility are settled when a test
        // reads them.
        QCoreApplication::processEvents();
    }
};

TEST(EcgFrgmWnd, ModesShowTheirButtonsAndTheMultipageBoxOnlyForOneInterval)
{
    FrgmDialog print(true);
    print.show();
    EXPECT_TRUE(print.wnd->windowTitle().startsWith(QStringLiteral("Печать фрагмента ЭКГ (")));
    EXPECT_TRUE(print.wnd->ButtonPrint->isVisible());
    EXPECT_TRUE(print.wnd->ButtonPreview->isVisible());
    EXPECT_FALSE(print.wnd->ButtonOk->isVisible());
    EXPECT_TRUE(print.wnd->CheckSelected->isVisible());
    // No interval is selected here, so the box is shown but cannot be ticked.
    EXPECT_FALSE(print.wnd->CheckSelected->isEnabled());
    EXPECT_EQ(print.wnd->FormatBox->currentIndex(), 0);
    EXPECT_EQ(print.wnd->ButtonPrint->x(), 98);
    EXPECT_EQ(print.wnd->ButtonCancel->x(), 265);
    // QRect::bottom() is y + height - 1, hence the + 1; the 9 is the space left under the button.
    EXPECT_EQ(print.wnd->height(), print.wnd->ButtonCancel->geometry().bottom() + 1 + 9);
    EXPECT_TRUE(
        print.wnd->grab().save(QString::fromStdString(picturetest::PicturePath("ecg-fragment-dialog-print.png"))));

    FrgmDialog add(false);
    add.select(10000, 20000);
    add.wnd->Comment = "Синусовый ритм";
    add.wnd->StdAmplitude = 15; // not in the program's list
    add.show();
    EXPECT_TRUE(add.wnd->windowTitle().startsWith(QStringLiteral("Фрагмент ЭКГ (")));
    EXPECT_FALSE(add.wnd->CheckSelected->isVisible());
    EXPECT_TRUE(add.wnd->ButtonOk->isVisible());
    EXPECT_FALSE(add.wnd->ButtonPrint->isVisible());
    EXPECT_EQ(add.wnd->FormatBox->currentIndex(), 2);
    // Format 2 is the standard view alone, so the expanded view's amplitude is off and the
    // standard one's is on.
    EXPECT_FALSE(testsupport::Child<QComboBox>(*add.wnd, "UpAmplCombo")->isEnabled());
    EXPECT_TRUE(testsupport::Child<QComboBox>(*add.wnd, "DnAmplCombo")->isEnabled());
    // Three listed amplitudes and the appended 15 make four.
    EXPECT_EQ(testsupport::Child<QComboBox>(*add.wnd, "DnAmplCombo")->count(), 4);
    EXPECT_EQ(testsupport::Child<QComboBox>(*add.wnd, "DnAmplCombo")->currentText(), QStringLiteral("15 мм/мВ"));
    EXPECT_EQ(testsupport::Child<QComboBox>(*add.wnd, "UpSpeedCombo")->currentText(), QStringLiteral("12,5 мм/сек"));
    EXPECT_EQ(
        testsupport::Child<QPlainTextEdit>(*add.wnd, "MemoComment")->toPlainText(), QStringLiteral("Синусовый ритм"));
    EXPECT_TRUE(add.wnd->grab().save(QString::fromStdString(picturetest::PicturePath("ecg-fragment-dialog-add.png"))));

    // Ok reads the controls; the add mode's format is remembered for the run.
    add.wnd->ButtonOk->click();
    EXPECT_EQ(add.wnd->result(), 1);
    EXPECT_EQ(add.wnd->Format, 2);
    EXPECT_EQ(add.wnd->StdAmplitude, 15);
    EXPECT_EQ(add.last.Add, 2);
    EXPECT_EQ(add.last.Print, -1);
}

TEST(EcgFrgmWnd, ChannelRowsAndTheMultipageBox)
{
    FrgmDialog d(true);
    d.select(10000, 20000);
    d.wnd->ShowLead2 = d.wnd->ShowLead3 = d.wnd->ShowPacer = false;
    // Disabled by hand before showing, as for a study without that channel. Rows 1 to 3 are
    // unchecked, which leaves row 0 as the only checked one.
    d.wnd->LeadsCheck->item(3)->setFlags(d.wnd->LeadsCheck->item(3)->flags() & ~Qt::ItemIsEnabled);
    d.show();
    // Unchecking the only checked channel leaves it checked.
    d.wnd->LeadsCheck->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(d.wnd->LeadsCheck->item(0)->checkState(), Qt::Checked);
    // A disabled row cannot become the expanded view's channel.
    d.wnd->LeadsCheck->setCurrentRow(3);
    EXPECT_EQ(d.wnd->LeadsCheck->currentRow(), 0);

    ASSERT_TRUE(d.wnd->CheckSelected->isEnabled());
    // The dialog opened with format 0, both views, which the multipage printout cannot carry. With
    // no earlier format to return to, it moves to 1.
    d.wnd->CheckSelected->click();
    EXPECT_EQ(d.wnd->FormatBox->currentIndex(), 1);
    EXPECT_EQ(d.wnd->FormatBox->currentText(), QStringLiteral("Только развернутый вид"));
    EXPECT_FALSE(testsupport::Child<QPlainTextEdit>(*d.wnd, "MemoComment")->isEnabled());
    EXPECT_FALSE(testsupport::Child<QComboBox>(*d.wnd, "DnAmplCombo")->isEnabled());
}

TEST(EcgFrgmWnd, PrintingAskedAboutMoreThanAHundredPages)
{
    // Pages of the standard strip at 50 mm/s: find how many samples one holds.
    FrgmDialog probe(true);
    TMultiEcgReport sizing(probe.environment);
    // -1 leaves out the expanded view. This, the speed and the 300 dpi match the dialogs printed
    // below, since another choice could change how much a page holds.
    sizing.DiscLead = -1;
    sizing.Speed = 500;
    gui::PageStore store;
    probe.run.CountingPass = true;
    sizing.SelStart = sizing.SelEnd = 0;
    sizing.Prepare(300, store);
    const std::int64_t n = sizing.SamplesPerPage();
    ASSERT_GT(n * 101, 0);
    // The study has to be longer than 101 pages, or the larger selection would run past its end.
    ASSERT_LT(n * 101, kFrgmStudySamples);

    struct Case
    {
        int pages;
        bool asked;
    };
    // 100 pages still go through without a question; 101 is the first count that asks.
    for (const Case c : { Case { 100, false }, Case { 101, true } }) {
        FrgmDialog d(true);
        d.wnd->Format = 2;
        d.wnd->StdSpeed = 500;
        // The end is inclusive, so pages * n - 1 fills the last page exactly, and one sample more
        // would add a page.
        d.select(0, static_cast<std::int32_t>(c.pages * n - 1));
        // A declined set-up keeps the dialog; "Нет" ends the printing and closes it.
        d.printers.accept = false;
        d.show();
        d.wnd->CheckSelected->click();
        d.wnd->ButtonPrint->click();
        EXPECT_EQ(d.run.TotalPages, c.pages);
        EXPECT_EQ(d.questions.size(), c.asked ? 1 : 0) << c.pages;
        if (c.asked) {
            EXPECT_EQ(d.questions.front(),
                QStringLiteral("Предупреждение: Выделенный участок ЭКГ слишком большой. Его печать займет много "
                               "времени и потребует не менее 101 страниц. Продолжить?"));
            // The question comes before the printer set-up: both are declined here, yet the result
            // is 1, not the 0 that a declined set-up leaves.
            EXPECT_EQ(d.wnd->result(), 1);
        } else {
            EXPECT_EQ(d.wnd->result(), 0);
        }
        EXPECT_EQ(d.wnd->Report, nullptr);
        EXPECT_FALSE(std::filesystem::exists(d.printers.pdf.toStdString()));
    }
}

TEST(EcgFrgmWnd, PrintsTheFragmentAndTheSectionToPdf)
{
    if (!printtest::havePdfTools())
        GTEST_SKIP() << "pdftotext is not installed";
    FrgmDialog one(true);
    one.wnd->Comment = "Одиночная ЖЭ";
    one.show();
    one.wnd->ButtonPrint->click();
    EXPECT_EQ(one.wnd->result(), 1);
    EXPECT_EQ(one.run.TotalPages, 1);
    const QString page = printtest::pdfText(one.printers.pdf);
    EXPECT_TRUE(page.contains(QStringLiteral("Фрагмент ЭКГ")));
    EXPECT_TRUE(page.contains(QStringLiteral("Одиночная ЖЭ")));
    EXPECT_TRUE(one.questions.isEmpty());

    FrgmDialog many(true);
    many.wnd->Format = 2;
    many.wnd->StdSpeed = 500;
    // 4001 samples are about 16 seconds, or 800 mm at 50 mm/s: more than one page, yet far below
    // the limit that asks.
    many.select(20000, 24000);
    many.show();
    many.wnd->CheckSelected->click();
    many.wnd->ButtonPrint->click();
    EXPECT_EQ(many.wnd->result(), 1);
    ASSERT_GT(many.run.TotalPages, 1);
    const QString pages = printtest::pdfText(many.printers.pdf);
    // QString::arg replaces both %1 marks with the same number, so this looks for the last page's
    // count, such as "Стр 4 из 4".
    EXPECT_TRUE(pages.contains(QStringLiteral("Стр %1 из %1").arg(many.run.TotalPages)));
}

TEST(EcgFrgmWnd, ThePreviewKeepsTheDialogAndAsksAboutPagesThroughIt)
{
    FrgmDialog d(true);
    d.select(20000, 24000);
    int shown = 0;
    // Runs inside the click in place of the modal window, so it sees the composite report while it
    // exists; once the click returns, both report pointers are null again.
    d.wnd->PreviewContext.ShowModal = [&](TPreviewWnd& w) {
        ++shown;
        EXPECT_EQ(w.Report, d.wnd->Composite);
        EXPECT_FALSE(w.CastButton->isEnabled());
        EXPECT_EQ(w.PageWarnLimit, 100);
        ASSERT_TRUE(w.OnPageCount);
        // True means stop: answerYes is false, so 150 pages are refused. Each preview adds one
        // question this way, two in all.
        EXPECT_TRUE(w.OnPageCount(150)); // declined
        // The first preview has the box off and expects NoProgress to be true; the second has it
        // on and expects false.
        EXPECT_EQ(w.NoProgress, !d.wnd->CheckSelected->isChecked());
    };
    d.show();
    d.wnd->ButtonPreview->click();
    d.wnd->CheckSelected->click();
    d.wnd->ButtonPreview->click();
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(d.questions.size(), 2);
    EXPECT_EQ(d.wnd->result(), 0);
    EXPECT_EQ(d.wnd->Report, nullptr);
    EXPECT_EQ(d.wnd->Composite, nullptr);
}

} // namespace
