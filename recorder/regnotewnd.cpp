/*
 * Shows the registration summary in a fixed dialog and offers the patient diary when its library
 * allows it. The constructor builds the controls with placeholder texts; FormShow replaces them
 * from the two pointers the caller has set by then and asks the library whether the diary button
 * should appear. A click builds the diary data afresh and hands it over with Host. Button
 * visibility drives the layout, so centreButtons must follow a change of it.
 */
#include "recorder/regnotewnd.h"

#include <cstring>

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>

#include "recorder/recorderinfogrid.h"
#include "widgets/pagepieces/pagecontext.h"

namespace {

constexpr int regNoteWidth = 340;
constexpr int regNoteHeight = 222;

} // namespace

TRegNoteWnd::TRegNoteWnd(const TPageContext& context, QWidget* parent)
    : TFixedDialog(context.Settings, QStringLiteral("RegNoteWnd"), QStringLiteral("Данные для журнала регистрации"),
        QSize(regNoteWidth, regNoteHeight), parent)
    , Diary(DiaryLibraryCalls())
{
    MakeInfoPanel(this, QStyle::SP_MessageBoxInformation, QRect(52, 10, regNoteWidth - 64, 32), RegNoteRowCount, 13,
        QRect(12, 52, regNoteWidth - 24, RegNoteRowCount * 13 + 4));
    InfoGrid->setColumnWidth(0, 116);
    InfoGrid->setColumnWidth(1, 186);
    // Overrides the policy set by MakeRecorderInfoGrid; the columns take 116 + 186 = 302 of the
    // grid's 316 pixels, which leaves 14 for the bar and frame.
    InfoGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    InfoGrid->setShowGrid(true);

    ButtonOk = new QPushButton(QStringLiteral("Ok"), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    ButtonOk->setDefault(true);
    ButtonOk->resize(75, 25);
    connect(ButtonOk, &QPushButton::clicked, this, [this] { done(1); });
    ButtonDiary = new QPushButton(QStringLiteral("Дневник пациента..."), this);
    ButtonDiary->setObjectName(QStringLiteral("ButtonDiary"));
    ButtonDiary->resize(130, 25);
    ButtonDiary->hide();
    connect(ButtonDiary, &QPushButton::clicked, this, [this] { ButtonDiaryClick(); });

    showTexts(EmptyRegNoteTexts());
    centreButtons();
    restorePlacement();
}

void TRegNoteWnd::FormShow()
{
    if (DeviceInfo == nullptr || DesktopInfo == nullptr)
        return;
    showTexts(RegNoteTexts(*DeviceInfo, *DesktopInfo));
    bool enabled = false;
    if (Diary.ItemEnabled) {
        TPluginData data;
        std::memset(static_cast<void*>(&data), 0, sizeof data);
        try {
            enabled = Diary.ItemEnabled(data);
        } catch (...) {
            // A library that throws counts as one that declines, so the summary still appears,
            // without the diary button.
            enabled = false;
        }
    }
    ButtonDiary->setVisible(enabled);
    centreButtons();
}

void TRegNoteWnd::ButtonDiaryClick()
{
    if (DeviceInfo == nullptr || DesktopInfo == nullptr || !Diary.EntryPoint)
        return;
    TPluginData data = RegNoteDiaryData(*DeviceInfo, *DesktopInfo);
    try {
        Diary.EntryPoint(Host, data);
    } catch (...) {
        // The library shows its own failures.
    }
}

void TRegNoteWnd::showTexts(const TRegNoteTexts& texts)
{
    InfoLabel->setText(texts.Info);
    for (int row = 0; row < RegNoteRowCount; ++row) {
        // The table owns its items and deletes the one being replaced, so the texts can be set
        // repeatedly.
        InfoGrid->setItem(row, 0, new QTableWidgetItem(texts.Titles[row]));
        InfoGrid->setItem(row, 1, new QTableWidgetItem(texts.Values[row]));
    }
}

void TRegNoteWnd::centreButtons()
{
    // isHidden() reads the button's own flag; isVisible() would be false for as long as the window
    // itself is not shown.
    const bool diary = !ButtonDiary->isHidden();
    // With both buttons the row is 75 + 8 + 130 = 213 wide and starts at (340 - 213) / 2 = 63;
    // with Ok alone it starts at 132.
    const int width = ButtonOk->width() + (diary ? 8 + ButtonDiary->width() : 0);
    const int top = regNoteHeight - 36;
    ButtonOk->move((regNoteWidth - width) / 2, top);
    ButtonDiary->move(ButtonOk->x() + ButtonOk->width() + 8, top);
}
