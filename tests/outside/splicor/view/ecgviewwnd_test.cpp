#include "outside/splicor/view/ecgviewwnd.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include <dlfcn.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

#include "outside/splicor/ecgviewmodel.h"
#include "outside/splicor/view/leadstrips.h"
#include "outside/splicor/view/showecgview.h"
#include "core/dynlib.h"
#include "support/scratchfolder.h"
#include "support/widgetevents.h"
#include "tests/outside/splicor/recording.h"

namespace {

using splicor::TEcgViewModel;
using splicor::TEcgViewWnd;

constexpr int kRate = 500;
constexpr int kBits = 12; // 400 units a millivolt

// Eight leads (I, II, V1..V6) with a narrow beat every second whose height differs per channel,
// and a slow wave, so that the strips show something like an ECG.
SplicorRecording eightLeads(std::int64_t seconds)
{
    SplicorRecording r;
    r.Leads = 8;
    r.Rate = kRate;
    r.Bits = kBits;
    r.OffsetBinary = true;
    r.Frames = seconds * kRate;
    r.Value = [](std::int64_t f, int c) {
        const double t = static_cast<double>(f % kRate) / kRate; // within the beat
        const double heights[] = { 0.8, 1.2, -0.6, -0.9, 0.3, 1.0, 1.4, 1.1 };
        const double r = heights[c] * std::exp(-std::pow((t - 0.4) / 0.012, 2));
        const double twave = 0.25 * std::exp(-std::pow((t - 0.7) / 0.05, 2));
        return static_cast<int>(std::lround((r + (c == 2 ? -twave : twave)) * 400));
    };
    return r;
}

// Runs `act` on the modal window once the code under test has shown it.
void whenModal(std::function<void(QWidget&)> act)
{
    QTimer::singleShot(0, [act] {
        QWidget* window = QApplication::activeModalWidget();
        ASSERT_NE(window, nullptr);
        act(*window);
    });
}

QPushButton* buttonTitled(QWidget& window, const QString& text)
{
    for (QPushButton* button : window.findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

class EcgViewWndTest : public ScratchFolderTest
{
protected:
    std::string writeRecording(const SplicorRecording& r) { return writeFile("view.ecg", r.Build()); }
};

// Twelve labelled leads of an eight-lead recording around the position, scrolled by keys, the
// fourth lead refused; a picture of it for people to look at.
TEST_F(EcgViewWndTest, TwelveLeadsOfAnEightLeadRecording)
{
    TEcgViewModel model;
    ASSERT_EQ(model.Open(writeRecording(eightLeads(60)), 0), SplicorOk);
    model.SetMask(0);
    model.SetPosition(250 * 20); // 20 s in
    TEcgViewWnd window(model, QDateTime(QDate(2025, 6, 7), QTime(8, 9, 10)));
    window.SetPixelsPerMm(4);
    window.resize(1100, 1100);
    window.show();
    QApplication::processEvents();

    EXPECT_EQ(window.windowTitle(), QStringLiteral("Просмотр ЭКГ в 12 отведениях"));
    const char* names[] = { "I", "II", "III", "aVR", "aVL", "aVF", "V1", "V2", "V3", "V4", "V5", "V6" };
    for (int lead = 0; lead < 12; ++lead) {
        QCheckBox* check = window.LeadCheck(lead);
        ASSERT_NE(check, nullptr) << lead;
        EXPECT_EQ(check->text(), QString::fromLatin1(names[lead]));
        EXPECT_EQ(check->isChecked(), lead == 5 || lead == 6 || lead == 10) << names[lead];
    }
    EXPECT_EQ(window.Scroll()->value(), 20 * kRate);
    EXPECT_EQ(window.Scroll()->maximum(), 60 * kRate - 1);
    EXPECT_EQ(window.TimeText(), QStringLiteral("Позиция: 07.06.2025 08:09:30"));
    testsupport::Snapshot(window, "splicor_ecgview_eight_leads");

    // A fourth lead: the box does not stay checked and the physician is told why.
    window.LeadCheck(0)->click();
    EXPECT_FALSE(window.LeadCheck(0)->isChecked());
    EXPECT_EQ(model.Mask(), kDefaultStandardMask);
    EXPECT_EQ(window.StatusText(), QStringLiteral("Для анализа можно выбрать не более трех отведений"));
    EXPECT_TRUE(window.OkButton()->isEnabled());
    window.LeadCheck(6)->click(); // V1 off
    window.LeadCheck(0)->click(); // I on
    EXPECT_TRUE(window.LeadCheck(0)->isChecked());
    EXPECT_EQ(model.Mask(), maskOf({ LeadI, LeadAvf, LeadV5 }));
    EXPECT_EQ(window.StatusText(), QStringLiteral("Выбрано для анализа: I, aVF, V5"));
    for (const int lead : { 0, 5, 10 })
        window.LeadCheck(lead)->click();
    EXPECT_FALSE(window.OkButton()->isEnabled());
    window.LeadCheck(1)->click();
    EXPECT_TRUE(window.OkButton()->isEnabled());

    // Keys on the strips: a second on, to the end, to the start.
    testsupport::PressKey(window.Strips(), Qt::Key_Right);
    EXPECT_EQ(model.Centre(), 21 * kRate);
    EXPECT_EQ(window.TimeText(), QStringLiteral("Позиция: 07.06.2025 08:09:31"));
    testsupport::PressKey(window.Strips(), Qt::Key_End);
    EXPECT_EQ(model.Centre(), model.Frames() - 1);
    testsupport::Snapshot(window, "splicor_ecgview_end");
    testsupport::PressKey(window.Strips(), Qt::Key_Home);
    EXPECT_EQ(model.Centre(), 0);
    EXPECT_EQ(model.Position(), 0);
}

// Recordings without a choice show their leads as recorded, labelled, with nothing to check.
TEST_F(EcgViewWndTest, RecordingWithoutAChoice)
{
    SplicorRecording r;
    r.Leads = 2;
    r.Rate = 1000;
    r.Frames = 5000;
    r.OffsetBinary = true; // as every writer of files of up to three leads stores them
    r.Value = [](std::int64_t f, int c) { return static_cast<int>(std::lround(80 * std::sin(f * 0.01 * (c + 1)))); };
    TEcgViewModel model;
    ASSERT_EQ(model.Open(writeRecording(r), 0), SplicorOk);
    TEcgViewWnd window(model, QDateTime());
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Просмотр исходной ЭКГ"));
    EXPECT_EQ(window.LeadCheck(0), nullptr);
    QStringList labels;
    for (const QLabel* label : window.findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Отв. 1")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Отв. 2")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Позиция: 00:00:00 от начала записи")));
    EXPECT_TRUE(window.OkButton()->isEnabled());
    testsupport::Snapshot(window, "splicor_ecgview_two_leads");
}

// The paper: a 1 mV step of one second in lead II stands 10 mm high and 25 mm wide, at any rate.
TEST_F(EcgViewWndTest, StripsAt25MmPerSecondAnd10MmPerMv)
{
    for (const int rate : { 250, 1000 }) {
        SCOPED_TRACE(rate);
        SplicorRecording r;
        r.Leads = 12;
        r.Rate = rate;
        r.Bits = 10; // 100 units a millivolt
        r.Frames = 20 * rate;
        r.Value = [rate](std::int64_t f, int c) { return c == 1 && f >= 10 * rate && f < 11 * rate ? 100 : 0; };
        TEcgViewModel model;
        ASSERT_EQ(model.Open(writeRecording(r), 0), SplicorOk);
        model.SetCentre(10 * rate);

        splicor::TStripScale scale;
        scale.PixelsPerMm = 4;
        QImage picture(800, static_cast<int>(12 * scale.RowPixels()), QImage::Format_RGB32);
        QPainter painter(&picture);
        splicor::PaintLeadStrips(painter, QRectF(picture.rect()), model, scale);
        painter.end();
        testsupport::SavePicture(picture, rate == 250 ? "splicor_paper_250" : "splicor_paper_1000");

        // Lead II's zero line lies in the middle of the second row, the step's top 40 pixels above
        // it. A line on a pixel border darkens the pixels either side of it; the grid stays light.
        auto dark
            = [&](int x, int y) { return std::min(qGray(picture.pixel(x, y - 1)), qGray(picture.pixel(x, y))) < 160; };
        const double margin = splicor::TStripScale::MarginMm * scale.PixelsPerMm;
        const int centreX = static_cast<int>(std::round((margin + picture.width()) / 2));
        const int zero = static_cast<int>(scale.RowPixels() * 1.5);
        int top = 0;
        for (int x = centreX - 20; x < centreX + 200; ++x)
            top += dark(x, zero - 40) ? 1 : 0;
        EXPECT_NEAR(top, 100, 3); // 25 mm of 4 pixels
        EXPECT_TRUE(dark(centreX + 50, zero - 40));
        EXPECT_FALSE(dark(centreX + 50, zero - 30));
        EXPECT_TRUE(dark(centreX + 120, zero));
        EXPECT_TRUE(dark(centreX - 20, zero));
    }
}

// _EcgView's own steps: a confirm writes the choice and the centre at 250 per second, a cancel
// and every refusal change nothing; no second view while one is open.
TEST_F(EcgViewWndTest, AnswersOfTheView)
{
    const std::string file = writeRecording(eightLeads(60));
    TPluginData data {};
    data.Position = 2500;
    std::int32_t mask = maskOf({ LeadII });

    bool second = true;
    whenModal([&](QWidget& window) {
        auto& view = dynamic_cast<TEcgViewWnd&>(window);
        EXPECT_TRUE(view.LeadCheck(1)->isChecked());
        EXPECT_FALSE(view.LeadCheck(5)->isChecked());
        TPluginData other {};
        std::int32_t otherMask = 0;
        second = splicor::ShowEcgView(&other, file.c_str(), &otherMask) != 0;
        view.LeadCheck(6)->click(); // V1
        testsupport::PressKey(view.Strips(), Qt::Key_Right);
        view.OkButton()->click();
    });
    EXPECT_EQ(splicor::ShowEcgView(&data, file.c_str(), &mask), 1);
    EXPECT_FALSE(second);
    EXPECT_EQ(mask, maskOf({ LeadII, LeadV1 }));
    EXPECT_EQ(data.Position, 2750);

    whenModal([](QWidget& window) {
        auto& view = dynamic_cast<TEcgViewWnd&>(window);
        view.LeadCheck(0)->click();
        testsupport::PressKey(view.Strips(), Qt::Key_End);
        view.reject();
    });
    EXPECT_EQ(splicor::ShowEcgView(&data, file.c_str(), &mask), 0);
    EXPECT_EQ(mask, maskOf({ LeadII, LeadV1 }));
    EXPECT_EQ(data.Position, 2750);

    EXPECT_EQ(splicor::ShowEcgView(nullptr, file.c_str(), &mask), 0);
    EXPECT_EQ(splicor::ShowEcgView(&data, nullptr, &mask), 0);
    EXPECT_EQ(splicor::ShowEcgView(&data, file.c_str(), nullptr), 0);

    // A recording that cannot be read: the physician is told, nothing changes.
    QString told;
    whenModal([&](QWidget& box) {
        for (const QLabel* label : box.findChildren<QLabel*>())
            told += label->text();
        static_cast<QDialog&>(box).reject();
    });
    EXPECT_EQ(splicor::ShowEcgView(&data, path("missing.ecg").c_str(), &mask), 0);
    EXPECT_TRUE(told.contains(QStringLiteral("Не удалось прочитать запись ЭКГ"))) << told.toStdString();
    EXPECT_EQ(mask, maskOf({ LeadII, LeadV1 }));
}

// The program loads the library, shows the view and frees it at every use; twice in one run, and
// everything goes on working afterwards. The library stays mapped once loaded.
TEST_F(EcgViewWndTest, LoadShowAndFreeTwice)
{
    const std::string library = core::ProgramLibraryFolder() + "/libsplicor.so";
    const std::string path = writeRecording(eightLeads(30));
    for (int use = 0; use < 2; ++use) {
        SCOPED_TRACE(use);
        core::DynLib dll;
        ASSERT_TRUE(dll.Open(library)) << dll.ErrorText();
        const auto entry = dll.Function<TEcgViewEntry>("_EcgView");
        ASSERT_NE(entry, nullptr);
        TPluginData data {};
        data.Position = 1000;
        data.StudyKind = 0x1000; // EASI: the caption says so
        std::int32_t mask = 0;
        QString title;
        whenModal([&](QWidget& window) {
            title = window.windowTitle();
            const auto checks = window.findChildren<QCheckBox*>();
            ASSERT_EQ(checks.size(), 12);
            checks[2]->click(); // III: a fourth, refused
            EXPECT_FALSE(checks[2]->isChecked());
            checks[10]->click(); // V5 off
            checks[2]->click(); // III on
            buttonTitled(window, QStringLiteral("Ok"))->click();
        });
        EXPECT_EQ(entry(nullptr, &data, path.c_str(), &mask), 1);
        EXPECT_EQ(title, QStringLiteral("Реконструкция 12 отведений"));
        EXPECT_EQ(mask, maskOf({ LeadIII, LeadAvf, LeadV1 }));
        EXPECT_EQ(data.Position, 1000);
        dll.Close();
        QApplication::processEvents();
    }
    void* resident = ::dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(resident, nullptr);
    if (resident != nullptr)
        ::dlclose(resident);

    // The program carries on: windows open, paint and close.
    QDialog after;
    auto* ok = new QPushButton(QStringLiteral("Ok"), &after);
    QObject::connect(ok, &QPushButton::clicked, &after, &QDialog::accept);
    QTimer::singleShot(0, ok, &QPushButton::click);
    EXPECT_EQ(after.exec(), QDialog::Accepted);
    EXPECT_FALSE(after.grab().isNull());
}

} // namespace
