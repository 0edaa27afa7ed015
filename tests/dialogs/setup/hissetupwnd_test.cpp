#include "dialogs/setup/hissetupwnd.h"

#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include "widgets/controls/numericedit.h"
#include "widgets/kit/messagewnd.h"
#include "foundation/appsettings.h"
#include "study/his/hischannels.h"
#include "tests/dialogs/common/settingsdialogkit.h"

namespace {

using settingsdialog::Snapshot;

// Characters typed into a widget, each a press with its text and a release.
void Type(QWidget* target, const QString& text)
{
    for (const QChar c : text) {
        const int key = c == QLatin1Char('\b') ? int(Qt::Key_Backspace) : int(c.toUpper().unicode());
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &up);
    }
}

class HisSetupWindow : public settingsdialog::FileDialogTest
{
protected:
    void SetUp() override
    {
        FileDialogTest::SetUp();
        std::filesystem::create_directories(path("gdt"));
        std::filesystem::create_directories(path("share"));
        gdt.Path = path("gdt") + "/";
        gdt.RemoteName = "KIS";
        gdt.RemoteId = "HIS";
        settings.HL7Param.ServerAddress = { 0, 0, 7, 0 };
        settings.HL7Param.OutPort = 2575;
        settings.HL7Param.InPort = 2576;
        settings.HL7Param.DedicatedInPort = false;
        settings.SharePath = path("share") + "/";
    }

    std::unique_ptr<THISSetupWnd> make()
    {
        auto wnd = std::make_unique<THISSetupWnd>(gdt, settings, *m_store);
        answerFileDialogs(*wnd);
        return wnd;
    }

    TGdtSettings gdt;
    TAppSettings settings;
};

} // namespace

TEST_F(HisSetupWindow, TheFormShowsTheSettingsOfTheThreeChannels)
{
    auto wnd = make();
    EXPECT_EQ(wnd->size(), QSize(470, 314));
    EXPECT_EQ(wnd->windowTitle(), QStringLiteral("Интеграция в госпитальную информационную систему"));
    EXPECT_EQ(wnd->PageControl->currentWidget(), wnd->TabGDT);
    EXPECT_EQ(wnd->EditSyncPath->currentText().toStdString(), gdt.Path);
    EXPECT_EQ(wnd->EditLocalName->currentText(), QStringLiteral("HLT_QOR"));
    EXPECT_EQ(wnd->EditLocalId->currentText(), QStringLiteral("QOR"));
    EXPECT_EQ(wnd->EditRemoteName->currentText(), QStringLiteral("KIS"));
    EXPECT_EQ(wnd->EditRemoteId->currentText(), QStringLiteral("HIS"));
    EXPECT_EQ(wnd->EditRemoteName->lineEdit()->maxLength(), 8);
    EXPECT_EQ(wnd->EditLocalId->lineEdit()->maxLength(), 4);
    // With the first octet 0 only the octets that are not 0 show.
    EXPECT_EQ(wnd->EditIP[0]->text(), QString());
    EXPECT_EQ(wnd->EditIP[1]->text(), QString());
    EXPECT_EQ(wnd->EditIP[2]->text(), QStringLiteral("7"));
    EXPECT_EQ(wnd->EditIP[3]->text(), QString());
    EXPECT_EQ(wnd->EditOutPort->GetValue(), 2575);
    EXPECT_EQ(wnd->EditInPort->GetValue(), 2576);
    EXPECT_FALSE(wnd->EditInPort->isEnabled()) << "no dedicated port";
    wnd->CheckInPort->click();
    EXPECT_TRUE(wnd->EditInPort->isEnabled());
    EXPECT_TRUE(wnd->CheckAECG->isChecked());
    EXPECT_EQ(wnd->EditSharePath->currentText().toStdString(), settings.SharePath);

    Snapshot(*wnd, "hissetupwnd-gdt");
    wnd->PageControl->setCurrentWidget(testsupport::Child<QWidget>(*wnd, "TabHL7"));
    Snapshot(*wnd, "hissetupwnd-hl7");
    wnd->PageControl->setCurrentWidget(wnd->TabShare);
    Snapshot(*wnd, "hissetupwnd-share");
}

TEST_F(HisSetupWindow, AddressEditsTakeDigitsOnlyAndClampWhenLeft)
{
    auto wnd = make();
    QLineEdit* edit = wnd->EditIP[0];
    edit->clear();
    Type(edit, QStringLiteral("3a-0 0"));
    EXPECT_EQ(edit->text(), QStringLiteral("300")) << "letters, signs and blanks cannot be typed";
    Type(edit, QStringLiteral("\b"));
    EXPECT_EQ(edit->text(), QStringLiteral("30")) << "Backspace works";
    Type(edit, QStringLiteral("0"));
    wnd->EditIPExit(edit);
    EXPECT_EQ(edit->text(), QStringLiteral("255"));
    edit->clear();
    wnd->EditIPExit(edit);
    EXPECT_EQ(edit->text(), QStringLiteral("0"));

    EXPECT_EQ(ClampOctetText("300"), "255");
    EXPECT_EQ(ClampOctetText("99999999999999999999"), "255");
    EXPECT_EQ(ClampOctetText("x"), "0");
    EXPECT_EQ(OctetValue("256"), 255) << "also when the edit was not left";
}

TEST_F(HisSetupWindow, OkStoresTheThreeChannelsAndTheProgramUsesThem)
{
    auto wnd = make();
    wnd->EditRemoteId->setEditText(QStringLiteral("kis1"));
    wnd->EditLocalName->setEditText(QStringLiteral("WS"));
    const QString addresses[] = { QStringLiteral("192"), QStringLiteral("168"), QStringLiteral("1"), QString() };
    for (int i = 0; i < 4; ++i)
        wnd->EditIP[i]->setText(addresses[i]);
    wnd->EditOutPort->SetValue(6000);
    wnd->CheckInPort->click();
    wnd->EditInPort->SetValue(6001);
    wnd->CheckAECG->click();
    wnd->EditSharePath->setEditText(QString::fromStdString(path("share")));
    pressOk(*wnd, kMrNo);

    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(wnd->result(), 1);
    EXPECT_EQ(gdt.RemoteId, "kis1");
    EXPECT_EQ(gdt.LocalName, "WS");
    EXPECT_EQ(settings.HL7Param.ServerAddress, (std::array<uint8_t, 4> { 192, 168, 1, 0 }));
    EXPECT_EQ(settings.SharePath, path("share") + "/");

    m_store->openSection("Preference", false);
    std::string remoteId;
    std::string share;
    std::array<uint8_t, kHL7ParamSize> block {};
    EXPECT_TRUE(m_store->readString("GDTRemoteId", remoteId));
    EXPECT_TRUE(m_store->readString("SharePath", share));
    EXPECT_TRUE(m_store->readBinary("HL7Param", block.data(), block.size()));
    m_store->closeSection();
    EXPECT_EQ(remoteId, "kis1");
    EXPECT_EQ(share, path("share") + "/");
    EXPECT_EQ(block, (std::array<uint8_t, kHL7ParamSize> { 192, 168, 1, 0, 0x70, 0x17, 0x71, 0x17, 1, 0 }));
    const THisChannels channels = ConfiguredHisChannels(gdt, settings.HL7Param, settings.SharePath);
    EXPECT_TRUE(channels.Gdt && channels.Hl7 && channels.Share);
}

TEST_F(HisSetupWindow, AnAddressBeginningWithZeroIsNoServer)
{
    gdt = TGdtSettings();
    settings.SharePath.clear();
    auto wnd = make();
    const QString typed[] = { QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3") };
    for (int i = 0; i < 4; ++i)
        wnd->EditIP[i]->setText(typed[i]);
    pressOk(*wnd, kMrNo);
    ASSERT_EQ(wnd->result(), 1);
    EXPECT_EQ(settings.HL7Param.ServerAddress, (std::array<uint8_t, 4> { 0, 1, 2, 3 }));
    EXPECT_FALSE(ConfiguredHisChannels(gdt, settings.HL7Param, settings.SharePath).Any());
    // Shown again: the octets that are not 0.
    auto again = make();
    EXPECT_EQ(again->EditIP[0]->text(), QString());
    EXPECT_EQ(again->EditIP[3]->text(), QStringLiteral("3"));
}

TEST_F(HisSetupWindow, AMissingFolderKeepsTheDialogOpenOnItsPage)
{
    struct Case
    {
        bool Gdt;
        QWidget* THISSetupWnd::*Page;
    };
    for (const Case& c : { Case { true, &THISSetupWnd::TabGDT }, Case { false, &THISSetupWnd::TabShare } }) {
        SCOPED_TRACE(c.Gdt ? "GDT" : "share");
        gdt.Path = path("gdt") + "/"; // as the previous round's Ok left it otherwise
        settings.SharePath = path("share") + "/";
        const std::string missing = path(c.Gdt ? "new/gdt" : "new/share");
        auto wnd = make();
        wnd->show();
        (c.Gdt ? wnd->EditSyncPath : wnd->EditSharePath)->setEditText(QString::fromStdString(missing));
        wnd->PageControl->setCurrentWidget(testsupport::Child<QWidget>(*wnd, "TabHL7"));
        asked.clear();
        pressOk(*wnd, kMrNo);
        EXPECT_EQ(asked, std::vector<std::string>({ "Папка " + missing + " не существует. Создать?" }));
        EXPECT_NE(wnd->result(), 1);
        EXPECT_EQ(wnd->PageControl->currentWidget(), (*wnd).*c.Page);
        EXPECT_FALSE(sectionExists("Preference")) << "nothing is stored";
        EXPECT_FALSE(std::filesystem::exists(missing));

        asked.clear();
        pressOk(*wnd, kMrYes);
        EXPECT_TRUE(std::filesystem::is_directory(missing));
        EXPECT_EQ(wnd->result(), 1);
        std::filesystem::remove_all(path("new"));
        m_store->deleteSection("Preference");
    }
}

TEST_F(HisSetupWindow, BrowseButtonsFillTheirOwnFolderField)
{
    auto wnd = make();
    chosen = path("chosen");
    testsupport::Child<QToolButton>(*wnd, "ButtonSharePath")->click();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests.back().Title, QStringLiteral("Общая папка для экспорта данных"));
    EXPECT_EQ(wnd->EditSharePath->currentText().toStdString(), chosen + "/");
    EXPECT_EQ(wnd->EditSyncPath->currentText().toStdString(), gdt.Path);

    wnd->ButtonBrowse->click();
    EXPECT_EQ(requests.back().Title, QStringLiteral("Общая папка интерфейса GDT"));
    EXPECT_EQ(wnd->EditSyncPath->currentText().toStdString(), chosen + "/");

    chosen.clear(); // cancelled: nothing changes
    wnd->ButtonBrowse->click();
    EXPECT_EQ(wnd->EditSyncPath->currentText().toStdString(), path("chosen") + "/");
}
