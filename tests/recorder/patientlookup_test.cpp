// The patient look-up, the data-folder menu and the folding patient box of the recorder windows.
#include "recorder/patientlookup.h"

#include <filesystem>
#include <memory>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include "core/bytes.h"
#include "core/fileio.h"
#include "core/tempfolder.h"
#include "foundation/appsettings.h"
#include "study/research/research.h"
#include "study/research/rsheader.h"
#include "support/pagecontextkit.h"
#include "widgets/kit/inputhistory.h"

namespace {

namespace fs = std::filesystem;

// A study file: its header, patient and journal sections, and the study's own data after them.
std::vector<std::uint8_t> LookupStudyBytes(const std::string& name, const std::string& address, const std::string& card)
{
    // The same name goes into the header and the patient section, and the writer appends both to
    // one vector in the order of a study file. Each written section is checked, so a failed write
    // shows up here and not later as a study that cannot be found.
    TRsHeader header;
    header.SetName(name);
    TPatient patient;
    patient.SetName(name);
    patient.Address = address;
    patient.SetSex(2);
    patient.SetHeight(170);
    TJournal journal;
    journal.MedCard = card;
    journal.Identifier = "не копируется";
    std::vector<std::uint8_t> bytes;
    core::ByteWriter out(bytes);
    EXPECT_TRUE(header.Write(out));
    EXPECT_TRUE(patient.WriteToFile(out));
    EXPECT_TRUE(journal.WriteToFile(out));
    // 64 zero bytes follow the three sections, so the file does not end where the journal does and
    // a reader has to stop at the section's own end.
    bytes.resize(bytes.size() + 64, 0);
    return bytes;
}

// Sets the look-up over plain widgets and a temporary data folder. What the look-up hands out is
// collected in filled and the heights it asks for in layouts. Members are destroyed in reverse
// order, so lookup goes before form, whose widgets it was given.
struct PatientLookupBlock : ::testing::Test
{
    testsupport::PageContextKit kit;
    core::TempFolder scratch { core::DefaultTempBase() };
    std::string base = scratch.Path() + "/base/";
    std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
    // The tool bar and the box are children of form, which deletes them; they are held as raw
    // pointers and must not be deleted here.
    QWidget* toolBar = new QWidget(form.get());
    QWidget* box = new QWidget(form.get());
    std::unique_ptr<TPatientLookup> lookup;
    std::vector<std::pair<TPatient, TJournal>> filled;
    std::vector<int> layouts;

    void SetUp() override
    {
        // The folder has to exist before a test writes a study into it.
        fs::create_directories(base);
        kit.Settings.DataPath = base;
        // 391 is the unfolded height of the Init window and leaves the box 391 - 191 = 200 pixels,
        // the same relation the LayOut callback keeps.
        form->resize(560, 391);
        toolBar->setGeometry(0, 0, 560, 30);
        box->setGeometry(8, 30, 544, 200);
        lookup = std::make_unique<TPatientLookup>(
            TRecorderWindowKind::Init, form.get(), toolBar, box, kit.Settings, kit.Store);
        lookup->FillPatient = [this](const TPatient& p, const TJournal& j) { filled.emplace_back(p, j); };
        // Plays the window's part in folding: the look-up only names a height, and the form and
        // the box are resized here. The next tick needs this, as the height has to have really
        // changed. At 274 the box gets 274 - 191 = 83 pixels.
        lookup->LayOut = [this](int h) {
            layouts.push_back(h);
            form->resize(form->width(), h);
            box->resize(box->width(), h - 191);
        };
    }

    // The card number is made from the file name, so the journal handed to FillPatient tells which
    // file was loaded: "a.rsh" gives "card-a.rsh".
    std::string writeStudy(const std::string& file, const std::string& name, const std::string& address)
    {
        const std::string path = base + file;
        EXPECT_TRUE(core::WriteFileAtomically(path, LookupStudyBytes(name, address, "card-" + file)));
        return path;
    }
    // The texts in list order, with the prompt among them when it is there, so a comparison checks
    // content, order and count at once.
    QStringList items() const
    {
        QStringList list;
        for (int i = 0; i < lookup->ComboSearch->count(); ++i)
            list << lookup->ComboSearch->itemText(i);
        return list;
    }
    // Qt sends activated only for a user's choice and not for setCurrentIndex, so the handler is
    // called directly. The text has to match an entry exactly: findText gives -1 otherwise, and
    // the handler would run with nothing selected.
    void choose(const QString& text)
    {
        lookup->ComboSearch->setCurrentIndex(lookup->ComboSearch->findText(text));
        lookup->ComboSearchChange();
    }
};

// Three readable studies give two entries, because the names in a.rsh and b.rsh differ only in
// case. Three more files check what is left out.
TEST_F(PatientLookupBlock, OnePatientPerNameLoadsTheFirstStudyTheFolderLists)
{
    writeStudy("a.rsh", "Иванов Иван", "первый");
    writeStudy("b.rsh", "ИВАНОВ иван", "второй");
    writeStudy("c.rsh", "Петрова Анна", "третий");
    // A header whose checksum does not match: neither listed nor loaded.
    std::vector<std::uint8_t> broken = LookupStudyBytes("Сидоров", "битый", "x");
    broken[30] ^= 0x01;
    ASSERT_TRUE(core::WriteFileAtomically(base + "d.rsh", broken));
    ASSERT_TRUE(core::WriteFileAtomically(base + ".hidden.rsh", LookupStudyBytes("Скрытый", "", "")));
    ASSERT_TRUE(core::WriteFileAtomically(base + "e.ecg", LookupStudyBytes("Чужой", "", "")));

    const std::vector<std::string> files = RecorderStudyFiles(base);
    // The four are a, b, c and d. The hidden file and the .ecg one hold well-formed studies and
    // drop out by their names, while the broken d.rsh still counts, so the header is checked later
    // than this listing.
    ASSERT_EQ(files.size(), 4u);
    // Whichever Иванов the file system lists first is the entry's spelling and the study loaded.
    std::string firstIvanov;
    for (const std::string& file : files) {
        if (file.ends_with("a.rsh") || file.ends_with("b.rsh")) {
            firstIvanov = file;
            break;
        }
    }
    // The order of the folder is not fixed, so the expected spelling, address and card number all
    // hang on this flag.
    const bool aFirst = firstIvanov.ends_with("a.rsh");
    const QString ivanov = aFirst ? QStringLiteral("Иванов Иван") : QStringLiteral("ИВАНОВ иван");

    lookup->FillPatientList();
    // The two names are expected in this order even when the file system lists c.rsh first.
    // Сидоров is missing because of the broken checksum.
    EXPECT_EQ(items(), QStringList({ QString::fromUtf8(kLookupPromptText), ivanov, QStringLiteral("Петрова Анна") }));
    EXPECT_EQ(lookup->ComboSearch->currentText(), QString::fromUtf8(kLookupPromptText));
    EXPECT_TRUE(lookup->LabelPath->text().startsWith(QStringLiteral(" [")));
    EXPECT_TRUE(lookup->LabelPath->text().endsWith(QStringLiteral("]")));

    choose(QString::fromUtf8(kLookupPromptText));
    EXPECT_TRUE(filled.empty()) << "the prompt finds no study";

    choose(ivanov);
    ASSERT_EQ(filled.size(), 1u);
    EXPECT_EQ(filled[0].first.Address, aFirst ? "первый" : "второй");
    EXPECT_EQ(filled[0].first.Height, 170);
    // Address and card number come from different sections, so together they show that patient and
    // journal were read from the same file.
    EXPECT_EQ(filled[0].second.MedCard, aFirst ? "card-a.rsh" : "card-b.rsh");
    // d.rsh is the only study of that name and its header is broken, so the search ends with an
    // empty path.
    EXPECT_EQ(FindRecorderPatientStudy(base, "сидоров"), "");

    // The receive window reads into its own preparation data.
    TPrepare own;
    // The study was written without a doctor, so this text would survive if only the filled fields
    // were copied over.
    own.Journal.Doctor = "остается";
    // The look-up keeps this pointer for the later choices, so own has to live until the last of
    // them.
    lookup->PrepareData = &own;
    choose(QStringLiteral("Петрова Анна"));
    EXPECT_EQ(own.Patient.Address, "третий");
    EXPECT_EQ(own.Journal.MedCard, "card-c.rsh");
    EXPECT_EQ(own.Journal.Doctor, "") << "the whole journal is replaced";

    // A study that vanished since the list was filled changes nothing.
    fs::remove(base + "c.rsh");
    filled.clear();
    // The list was not filled again and still offers the name. The choice therefore reaches the
    // search, which no longer finds a file; filled was emptied first, as it still held the earlier
    // patient.
    choose(QStringLiteral("Петрова Анна"));
    EXPECT_TRUE(filled.empty());
}

// The path label shows the data folder in brackets, shortened to the label's width; without a
// folder, or with no room for any of it, it shows nothing rather than brackets around nothing.
TEST_F(PatientLookupBlock, ThePathLabelShowsTheFolderOrNothing)
{
    lookup->UpdatePathLabel();
    EXPECT_TRUE(lookup->LabelPath->text().startsWith(QStringLiteral(" [")));
    // The end of the path is expected whatever its length, so shortening has to spare the last
    // folder.
    EXPECT_TRUE(lookup->LabelPath->text().endsWith(QStringLiteral("base/]"))) << lookup->LabelPath->text().toStdString();
    kit.Settings.DataPath.clear();
    lookup->UpdatePathLabel();
    EXPECT_EQ(lookup->LabelPath->text(), QString());
    kit.Settings.DataPath = base;
    // The folder is set again first, so that an empty label can only come from the width. The
    // width holds the empty brackets and 2 pixels more, which is enough for " []" but not for a
    // piece of the path.
    lookup->LabelPath->resize(lookup->LabelPath->fontMetrics().horizontalAdvance(QStringLiteral(" []")) + 2,
        lookup->LabelPath->height());
    lookup->UpdatePathLabel();
    EXPECT_EQ(lookup->LabelPath->text(), QString());
}

// The list goes from two entries to one while it is open, so the prompt cannot be picked, and back
// to two on closing. Index -1 in between is how the closing step knows that nothing was chosen.
TEST_F(PatientLookupBlock, ThePromptLeavesTheOpenListAndReturnsWhenNothingIsChosen)
{
    writeStudy("a.rsh", "Яковлев", "");
    lookup->FillPatientList();
    lookup->ComboSearchDropDown();
    EXPECT_EQ(items(), QStringList({ QStringLiteral("Яковлев") }));
    EXPECT_EQ(lookup->ComboSearch->currentIndex(), -1);
    lookup->ComboSearchCloseUp();
    EXPECT_EQ(lookup->ComboSearch->currentText(), QString::fromUtf8(kLookupPromptText));
    EXPECT_EQ(lookup->ComboSearch->count(), 2);
}

TEST_F(PatientLookupBlock, TheFolderMenuLeavesOutVanishedFoldersAndAChoiceIsStored)
{
    AppSettings().History = true;
    QStringList saved;
    // The history is shared by the whole program, so the stored list is kept here and put back at
    // the end of the test.
    InputHistory().Load(saved, "DataPath");
    const std::string other = scratch.Path() + "/other/";
    fs::create_directories(other);
    // This folder is never created. The menu is left with the data folder, a separator and the
    // settings item, which makes three; the data folder appears although the history does not name
    // it.
    InputHistory().Save({ QString::fromStdString(scratch.Path() + "/gone/") }, "DataPath");
    lookup->MenuBasePopup();
    QStringList texts;
    for (QAction* action : lookup->MenuBase->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text() + (action->isChecked() ? "*" : ""));
    ASSERT_EQ(texts.size(), 3) << texts.join('|').toStdString();
    EXPECT_TRUE(texts[0].endsWith('*')) << "the data folder itself, checked";
    // The full path is carried in the action's data, which does not depend on how the item's text
    // is written.
    EXPECT_EQ(lookup->MenuBase->actions()[0]->data().toString().toStdString(), base);
    EXPECT_EQ(texts[1], QStringLiteral("-"));
    EXPECT_EQ(texts[2], QStringLiteral("Настройка базы данных..."));

    InputHistory().Save({ QString::fromStdString(other), QString::fromStdString(base) }, "DataPath");
    lookup->MenuBasePopup();
    lookup->MenuBasePopup(); // opened again: no items pile up
    // Two folders, the separator and the settings item. The data folder is now in the history
    // itself and must not be added a second time.
    ASSERT_EQ(lookup->MenuBase->actions().size(), 4);
    // The items follow the order of the history, so the other folder comes first, and the check
    // mark goes with the current data folder and not with the first place.
    EXPECT_FALSE(lookup->MenuBase->actions()[0]->isChecked());
    EXPECT_TRUE(lookup->MenuBase->actions()[1]->isChecked());

    // Each folder gets one study under its own name, so the list shows which folder was read after
    // the switch.
    writeStudy("x.rsh", "Базовый", "");
    ASSERT_TRUE(core::WriteFileAtomically(other + "y.rsh", LookupStudyBytes("Другой", "", "")));
    lookup->FillPatientList();
    // One trigger has to change the setting, fill the patient list from the new folder and write
    // the path to the store; the three checks below take these one by one.
    lookup->MenuBase->actions()[0]->trigger();
    EXPECT_EQ(kit.Settings.DataPath, other);
    EXPECT_EQ(items(), QStringList({ QString::fromUtf8(kLookupPromptText), QStringLiteral("Другой") }));
    std::string stored;
    kit.Store.openSection("Preference", false);
    kit.Store.readString("DataPath", stored);
    kit.Store.closeSection();
    EXPECT_EQ(stored, other);

    lookup->ClearFolderItems();
    EXPECT_EQ(lookup->MenuBase->actions().size(), 1);
    InputHistory().Save(saved, "DataPath");
}

// Ticks are called by hand, so the heights do not depend on real time. Both windows fold by 117
// pixels (391 - 274 and 485 - 368), which is no multiple of 16, so the last step has to be cut
// short.
TEST_F(PatientLookupBlock, FoldingMovesSixteenPixelsATickAndASecondClickTurnsBack)
{
    const TCollapseHeights init = RecorderCollapseHeights(TRecorderWindowKind::Init);
    const TCollapseHeights receive = RecorderCollapseHeights(TRecorderWindowKind::Receive);
    EXPECT_EQ(std::make_pair(init.Expanded, init.Collapsed), std::make_pair(391, 274));
    EXPECT_EQ(std::make_pair(receive.Expanded, receive.Collapsed), std::make_pair(485, 368));

    auto* top = new QLabel(box);
    top->setGeometry(8, 16, 100, 21);
    auto* low = new QLabel(box);
    // The bottom edge is at 150 + 21 = 171, inside the open box of 200 pixels but outside the
    // folded one of 83. The upper label ends at 16 + 21 = 37 and fits both.
    low->setGeometry(8, 150, 100, 21);
    // With false the click lays the window out once at its present state and does not turn it: the
    // next click still folds.
    lookup->ButtonCollapseClick(false);
    EXPECT_EQ(layouts, std::vector<int>({ 391 }));

    lookup->ButtonCollapseClick(true);
    EXPECT_TRUE(lookup->PatientCollapsed);
    EXPECT_EQ(lookup->CollapseDirection, -1);
    EXPECT_TRUE(lookup->TimerCollapse->isActive());
    EXPECT_EQ(lookup->TimerCollapse->interval(), 16);
    lookup->TimerCollapseTimer();
    lookup->TimerCollapseTimer();
    EXPECT_EQ(form->height(), 391 - 32);
    // Clicked again half-way: the same timer moves the height back up.
    lookup->ButtonCollapseClick(true);
    EXPECT_FALSE(lookup->PatientCollapsed);
    EXPECT_EQ(lookup->CollapseDirection, 1);
    // The height goes from 359 to 375 and then to 391, where the timer has to stop by itself.
    lookup->TimerCollapseTimer();
    EXPECT_EQ(form->height(), 391 - 16);
    lookup->TimerCollapseTimer();
    EXPECT_EQ(form->height(), 391);
    EXPECT_FALSE(lookup->TimerCollapse->isActive());

    lookup->ButtonCollapseClick(true);
    // 117 pixels take eight ticks: seven full ones reach 279, and the eighth is cut from 16 to 5.
    // The limit of 20 keeps a timer that never stops from hanging the test.
    for (int i = 0; i < 20 && lookup->TimerCollapse->isActive(); ++i)
        lookup->TimerCollapseTimer();
    EXPECT_EQ(form->height(), 274) << "stops at the folded height exactly";
    EXPECT_EQ(box->height(), 274 - 191);
    // The form is never shown, so isVisible would be false for both labels; isVisibleTo asks only
    // whether the label itself was hidden within the box.
    EXPECT_FALSE(low->isVisibleTo(box)) << "what no longer fits is hidden";
    EXPECT_TRUE(top->isVisibleTo(box));

    lookup->WriteCollapsed();
    // A second look-up of the other kind shares the settings and the store, so it can see what the
    // first one wrote.
    TPatientLookup next(TRecorderWindowKind::Receive, form.get(), toolBar, box, kit.Settings, kit.Store);
    // The receive window has no such button, so code that serves both kinds has to expect a null
    // pointer.
    EXPECT_EQ(next.ButtonNew, nullptr);
    next.ReadCollapsed();
    EXPECT_TRUE(next.PatientCollapsed) << "one setting for both windows";
}

TEST(ReceivePaceCombo, ThePromptOfAnUnspecifiedTypeComesBackNumberedMinusOne)
{
    QComboBox combo;
    combo.addItem(QStringLiteral("Нет"), 0);
    combo.addItem(QString::fromUtf8(kReceivePacePromptText), -1);
    combo.setCurrentIndex(1);
    // Opening takes the prompt out and leaves "Нет" alone with nothing selected. Closing adds the
    // prompt again and has to give it the number -1 once more, since the number went with the
    // removed item.
    ReceivePaceDropDown(&combo);
    EXPECT_EQ(combo.count(), 1);
    EXPECT_EQ(combo.currentIndex(), -1);
    ReceivePaceCloseUp(&combo);
    EXPECT_EQ(combo.currentText(), QString::fromUtf8(kReceivePacePromptText));
    EXPECT_EQ(combo.currentData().toInt(), -1);
    combo.setCurrentIndex(0);
    ReceivePaceCloseUp(&combo);
    EXPECT_EQ(combo.count(), 2) << "a chosen type keeps the list as it is";
}

} // namespace
