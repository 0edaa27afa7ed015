/*
 * Finds earlier patients in the study files of the data folder and copies the chosen one's data
 * into the window's form; it also runs the data folder menu and the folding of the patient box.
 * The folder is scanned afresh both for the list of names and for a choice, so nothing is cached
 * between them. The window takes part through callbacks: FillPatient receives the data found and
 * LayOut applies a height. To restore the stored fold state, ReadCollapsed comes first and
 * ButtonCollapseClick(false) then applies it.
 */
#include "recorder/patientlookup.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include "core/bytes.h"
#include "core/codepage.h"
#include "core/mappedfile.h"
#include "dialogs/studybase/databasewnd.h"
#include "dialogs/studybase/patdatamodel.h"
#include "dialogs/studybase/studylistparts.h"
#include "foundation/appsettings.h"
#include "foundation/settings.h"
#include "gui/hinttext.h"
#include "gui/qtext.h"
#include "study/research/rsheader.h"
#include "widgets/controls/dropdowncombo.h"
#include "widgets/controls/glyphs.h"

namespace {

constexpr std::string_view lookupDesktopSection = "Desktop";
constexpr std::string_view lookupCollapsedValue = "CollapsedPatient";

bool lookupHeaderName(const std::string& path, std::string& name)
{
    TRsHeader header;
    if (!header.LoadFromFile(path))
        return false;
    name = header.GetName();
    return true;
}

// Takes the prompt line out of the list as it drops down. Qt would move the selection to a
// neighbour; the list opens with nothing chosen instead.
void removePromptItem(QComboBox* combo, const char* promptText)
{
    const int prompt = combo->findText(QString::fromUtf8(promptText));
    if (prompt < 0)
        return;
    // Checked before the removal, which shifts the indexes. A name that was current stays chosen;
    // only a current prompt leaves the list without a choice.
    const bool wasCurrent = combo->currentIndex() == prompt;
    combo->removeItem(prompt);
    if (wasCurrent)
        combo->setCurrentIndex(-1);
}

} // namespace

// These are heights of the whole form. In both windows folding takes away 117 pixels: 391 - 274
// and 485 - 368.
TCollapseHeights RecorderCollapseHeights(TRecorderWindowKind kind)
{
    // The receive window's information grid needs seven rows of our font: its boxes under the
    // patient box are 44 pixels taller than the initialise window's, and so are both heights.
    return kind == TRecorderWindowKind::Init ? TCollapseHeights { 391, 274 } : TCollapseHeights { 485, 368 };
}

std::vector<std::string> RecorderStudyFiles(const std::string& dataPath)
{
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    std::error_code error;
    // An empty data path means the current directory. A folder that cannot be opened sets the
    // error instead of throwing, and the result is then empty.
    fs::directory_iterator it(dataPath.empty() ? fs::path(".") : fs::path(dataPath), error);
    // An error while stepping ends the scan but keeps the files collected so far. They come in
    // directory order, which is not sorted.
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const fs::path& path = it->path();
        const std::string file = path.filename().string();
        if (file.empty() || file.front() == '.' || !core::EqualsNoCase(path.extension().string(), ".rsh"))
            continue;
        // A separate error code, so that one entry whose type cannot be read is skipped without
        // ending the loop.
        std::error_code kindError;
        if (it->is_regular_file(kindError))
            files.push_back(path.string());
    }
    return files;
}

std::vector<std::string> RecorderPatientNames(const std::string& dataPath)
{
    std::vector<std::string> names;
    for (const std::string& file : RecorderStudyFiles(dataPath)) {
        std::string name;
        if (!lookupHeaderName(file, name))
            continue;
        bool known = false;
        // Names that differ only in case count as one patient, and the spelling met first is kept:
        // "Test A" and then "TEST A" give the single entry "Test A".
        for (const std::string& held : names)
            known = known || core::EqualsNoCase(held, name);
        if (!known)
            names.push_back(name);
    }
    return names;
}

// Compares names as RecorderPatientNames does, so any listed name is found while the folder stays
// unchanged. Of several studies with that name the first in directory order is taken, not the
// newest. An empty result means none was found.
std::string FindRecorderPatientStudy(const std::string& dataPath, const std::string& name)
{
    for (const std::string& file : RecorderStudyFiles(dataPath)) {
        std::string held;
        if (lookupHeaderName(file, held) && core::EqualsNoCase(held, name))
            return file;
    }
    return {};
}

bool ReadRecorderPatient(const std::string& studyPath, TPatient& patient, TJournal& journal)
{
    core::MappedFile file;
    if (file.Open(studyPath) != 0)
        return false;
    core::ByteReader in(file.Data());
    TRsHeader header;
    // The three parts are read one after another from the same reader, so their order is that of
    // the file. A failure stops the chain and can leave `patient` already filled, so callers
    // should pass objects they can discard.
    return header.Read(in) && patient.ReadFromFile(in) && journal.ReadFromFile(in);
}

// ---- The block ------------------------------------------------------------------------------------

TPatientLookup::TPatientLookup(TRecorderWindowKind kind, QWidget* form, QWidget* toolBar, QWidget* patientBox,
    TAppSettings& settings, TSettingsStore& store)
    : QObject(form)
    , Kind(kind)
    , Heights(RecorderCollapseHeights(kind))
    , m_form(form)
    , m_patientBox(patientBox)
    , m_settings(settings)
    , m_store(store)
{
    auto* labelSearch = new QLabel(QStringLiteral("Пациент"), toolBar);
    labelSearch->setObjectName(QStringLiteral("LabelSearch"));
    labelSearch->setGeometry(4, 4, std::max(50, labelSearch->sizeHint().width()), 22);
    labelSearch->setToolTip(ShortHint(QStringLiteral("Выбрать пациента из базы данных|")));

    ComboSearch = MakeDropDownCombo(
        toolBar, [this] { ComboSearchDropDown(); }, [this] { ComboSearchCloseUp(); });
    ComboSearch->setObjectName(QStringLiteral("ComboSearch"));
    // Qt's right() is the last pixel inside the label, so adding 3 leaves a gap of 2: a label 50
    // wide covers 4 to 53 and the box starts at 56.
    ComboSearch->setGeometry(labelSearch->geometry().right() + 3, 4, 260, 22);
    // The box and the buttons start disabled, and nothing below enables them; that is left to the
    // window.
    ComboSearch->setEnabled(false);
    ComboSearch->setToolTip(labelSearch->toolTip());
    // `activated` comes only from a user's choice. FillPatientList and SelectPrompt set the index
    // in code and must not start a look-up.
    connect(ComboSearch, &QComboBox::activated, this, [this](int) { ComboSearchChange(); });

    // The buttons as wide as their captions need at the font in use.
    int left = ComboSearch->geometry().right() + 5;
    if (kind == TRecorderWindowKind::Init) {
        ButtonNew = new QToolButton(toolBar);
        ButtonNew->setObjectName(QStringLiteral("ButtonNew"));
        ButtonNew->setText(QStringLiteral("Новый"));
        ButtonNew->setGeometry(left, 3, std::max(24, ButtonNew->sizeHint().width()), 24);
        ButtonNew->setEnabled(false);
        ButtonNew->setToolTip(ShortHint(QStringLiteral("Очистить данные пациента|")));
        left += ButtonNew->width() + 2;
    }

    ButtonBase = new QToolButton(toolBar);
    ButtonBase->setObjectName(QStringLiteral("ButtonBase"));
    ButtonBase->setText(QStringLiteral("База"));
    // In this mode only the arrow opens the menu by itself; ButtonBaseClick opens it for the main
    // part, so both act alike.
    ButtonBase->setPopupMode(QToolButton::MenuButtonPopup);
    ButtonBase->setGeometry(left, 3, std::max(36, ButtonBase->sizeHint().width()), 24);
    ButtonBase->setEnabled(false);
    ButtonBase->setToolTip(ShortHint(QStringLiteral("База данных|")));
    MenuBase = new QMenu(ButtonBase);
    MenuBase->setObjectName(QStringLiteral("MenuBase"));
    MenuDbSetup = MenuBase->addAction(QStringLiteral("Настройка базы данных..."));
    MenuDbSetup->setObjectName(QStringLiteral("MenuDbSetup"));
    ButtonBase->setMenu(MenuBase);
    // The folder entries are put in just before the menu appears, so they follow the current data
    // path.
    connect(MenuBase, &QMenu::aboutToShow, this, [this] { MenuBasePopup(); });
    connect(MenuDbSetup, &QAction::triggered, this, [this] { MenuDbSetupClick(); });
    connect(ButtonBase, &QToolButton::clicked, this, [this] { ButtonBaseClick(); });
    left += ButtonBase->width() + 4;

    LabelPath = new QLabel(toolBar);
    LabelPath->setObjectName(QStringLiteral("LabelPath"));
    // Takes what is left of the tool bar, so the bar needs its final width before this object is
    // made. The same holds for the patient box, whose width places the fold button.
    LabelPath->setGeometry(left, 4, std::max(40, toolBar->width() - left - 4), 22);
    QPalette grey = LabelPath->palette();
    grey.setColor(QPalette::WindowText, Qt::gray);
    LabelPath->setPalette(grey);
    LabelPath->setToolTip(ShortHint(QStringLiteral("База данных|")));

    ButtonCollapse = new QToolButton(patientBox);
    ButtonCollapse->setObjectName(QStringLiteral("ButtonCollapse"));
    ButtonCollapse->setAutoRaise(true);
    ButtonCollapse->setGeometry(patientBox->width() - 19, 0, 15, 15);
    ButtonCollapse->setIconSize(QSize(8, 8));
    connect(ButtonCollapse, &QToolButton::clicked, this, [this] { ButtonCollapseClick(true); });

    TimerCollapse = new QTimer(this);
    TimerCollapse->setInterval(kPatCollapseTickMs);
    connect(TimerCollapse, &QTimer::timeout, this, [this] { TimerCollapseTimer(); });
}

void TPatientLookup::FillPatientList()
{
    ComboSearch->clear();
    QStringList items;
    for (const std::string& name : RecorderPatientNames(m_settings.DataPath))
        items.push_back(gui::Qs(name));
    items.push_back(QString::fromUtf8(kLookupPromptText));
    // The list is sorted, so the prompt takes its sorted place.
    items.sort(Qt::CaseInsensitive);
    ComboSearch->addItems(items);
    // Qt makes the first item current when an empty box is filled; without this line a patient
    // would appear to be chosen.
    ComboSearch->setCurrentIndex(ComboSearch->findText(QString::fromUtf8(kLookupPromptText)));
    UpdatePathLabel();
}

void TPatientLookup::UpdatePathLabel()
{
    // Brackets around no folder, or around a folder shortened to nothing in a narrow label, read as
    // an empty box beside the buttons: the label then shows nothing.
    const QFontMetrics metrics = LabelPath->fontMetrics();
    const int room = LabelPath->width() - metrics.horizontalAdvance(QStringLiteral(" []"));
    // Shortening on the left keeps the end of the path, which tells folders apart. In a label too
    // narrow even for the brackets the room is held at 0.
    const QString folder = metrics.elidedText(gui::Qs(m_settings.DataPath), Qt::ElideLeft, std::max(0, room));
    const bool shown = !folder.isEmpty() && folder != QString(QChar(0x2026));
    LabelPath->setText(shown ? QStringLiteral(" [") + folder + QLatin1Char(']') : QString());
}

void TPatientLookup::ComboSearchChange()
{
    if (ComboSearch->currentIndex() < 0)
        return;
    const std::string path = FindRecorderPatientStudy(m_settings.DataPath, ComboSearch->currentText().toStdString());
    // Nothing is found when the study has gone since the list was filled; the form then keeps its
    // data.
    if (path.empty())
        return;
    TPrepare temporary;
    // Without PrepareData the choice goes into a local object, so FillPatient gets valid
    // references, but only for the length of the call.
    TPrepare& target = PrepareData != nullptr ? *PrepareData : temporary;
    // Read aside first: a study that fails halfway must not leave a mixed patient behind.
    TPatient patient;
    TJournal journal;
    if (!ReadRecorderPatient(path, patient, journal))
        return;
    target.Patient = patient;
    target.Journal = journal;
    if (FillPatient)
        FillPatient(target.Patient, target.Journal);
}

void TPatientLookup::ComboSearchDropDown()
{
    removePromptItem(ComboSearch, kLookupPromptText);
}

// Closing the list without a choice brings the prompt back. After a choice it stays out of the
// list.
void TPatientLookup::ComboSearchCloseUp()
{
    if (ComboSearch->currentIndex() < 0)
        SelectPrompt();
}

void TPatientLookup::SelectPrompt()
{
    const QString prompt = QString::fromUtf8(kLookupPromptText);
    int index = ComboSearch->findText(prompt);
    if (index < 0) {
        // Its sorted place among the names.
        index = 0;
        // The comparison ignores case like the sort in FillPatientList, so the prompt returns to
        // the same place: with two names before it, the loop stops at index 2.
        while (index < ComboSearch->count()
            && QString::compare(ComboSearch->itemText(index), prompt, Qt::CaseInsensitive) < 0)
            ++index;
        ComboSearch->insertItem(index, prompt);
    }
    ComboSearch->setCurrentIndex(index);
}

void TPatientLookup::ButtonBaseClick()
{
    ButtonBase->showMenu();
}

void TPatientLookup::ClearFolderItems()
{
    // actions() returns a copy of the list, so removing entries inside the loop does not disturb
    // it. Deletion is deferred because an action may still be delivering its signal.
    for (QAction* action : MenuBase->actions()) {
        if (action != MenuDbSetup) {
            MenuBase->removeAction(action);
            action->deleteLater();
        }
    }
}

void TPatientLookup::MenuBasePopup()
{
    TStudyListTools tools;
    tools.MenuBase = MenuBase;
    tools.MenuDbSetup = MenuDbSetup;
    // Entries may take up to two fifths of the form's width, 240 pixels for a form 600 wide. The
    // callback captures this object and not `tools`, which is gone by the time an entry is
    // clicked.
    tools.FillDataFolderMenu(m_settings.DataPath, MenuBase->fontMetrics(), m_form->width() * 2 / 5,
        [this](const std::string& folder) { MenuDatabaseClick(folder); });
}

void TPatientLookup::MenuDatabaseClick(const std::string& folder)
{
    // The names belong to the former folder once the choice succeeds, so the list is read again;
    // otherwise it stays as it is.
    if (ChooseDataFolder(m_settings, m_store, m_settings.DataPath, folder))
        FillPatientList();
}

void TPatientLookup::MenuDbSetupClick()
{
    const bool changed = RunDatabaseSetup(m_form, m_settings, m_store, [this](TDatabaseWnd& wnd) {
        // The set-up window's corner goes to the middle of the form's width and a third of its
        // height: a form at 100, 90 measuring 600 by 391 puts it at 400, 220. ExecDatabase, when
        // set, runs the window in place of exec.
        wnd.move(m_form->x() + m_form->width() / 2, m_form->y() + m_form->height() / 3);
        return ExecDatabase ? ExecDatabase(wnd) : wnd.exec();
    });
    if (changed)
        FillPatientList();
}

void TPatientLookup::setCollapseGlyph()
{
    ButtonCollapse->setIcon(QIcon(QPixmap::fromImage(PatientCollapsed ? CollapseOpenIcon() : CollapseCloseIcon())));
    ButtonCollapse->setToolTip(ShortHint(PatientCollapsed ? QStringLiteral("Раскрыть|") : QStringLiteral("Свернуть|")));
}

int TPatientLookup::clientHeight() const
{
    // QWidget's height leaves out the window frame, so it can be compared with the values in
    // Heights.
    return m_form->height();
}

void TPatientLookup::ButtonCollapseClick(bool animated)
{
    // This branch applies PatientCollapsed as it stands and at once, whereas the animated one
    // flips it first. The children are sorted out after LayOut, because their limit is the box's
    // new height.
    if (!animated) {
        setCollapseGlyph();
        if (LayOut)
            LayOut(PatientCollapsed ? Heights.Collapsed : Heights.Expanded);
        ShowFittingChildren(m_patientBox->height());
        return;
    }
    PatientCollapsed = !PatientCollapsed;
    setCollapseGlyph();
    // Qt then skips erasing the background before each paint, which reduces flicker while the
    // height changes. The last timer tick must switch it off again.
    m_patientBox->setAttribute(Qt::WA_OpaquePaintEvent, true);
    if (!PatientCollapsed) {
        // What will fit once unfolded shows from the start, so it slides into view.
        for (QWidget* child : m_patientBox->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (child != ButtonCollapse && child->geometry().y() + child->height() < Heights.Expanded)
                child->setVisible(true);
        }
    }
    CollapseDirection = PatientCollapsed ? -1 : 1;
    // A click during the movement only turns the direction: the next tick goes on from the height
    // the form has reached. When folding, the children are hidden only at the end.
    TimerCollapse->start();
}

void TPatientLookup::TimerCollapseTimer()
{
    bool done = false;
    // Each step starts from the form's real height, so LayOut has to set that height; otherwise
    // the animation would not advance.
    const int next = CollapseTick(clientHeight(), CollapseDirection, Heights.Expanded, Heights.Collapsed, done);
    if (done)
        TimerCollapse->stop();
    if (LayOut)
        LayOut(next);
    if (done) {
        m_patientBox->setAttribute(Qt::WA_OpaquePaintEvent, false);
        ShowFittingChildren(m_patientBox->height());
        m_patientBox->update();
    }
}

void TPatientLookup::ShowFittingChildren(int limit)
{
    for (QWidget* child : m_patientBox->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // The comparison is strict: a child at y 72 and 21 high ends at 93, so it is hidden at a
        // limit of 93 and shown at 94. The fold button is left out, as it must stay reachable when
        // the box is folded.
        if (child != ButtonCollapse)
            child->setVisible(child->geometry().y() + child->height() < limit);
    }
}

void TPatientLookup::ReadCollapsed()
{
    // If the section cannot be opened, PatientCollapsed keeps its value, and there is nothing to
    // close. The form is not touched here.
    if (m_store.openSection(lookupDesktopSection, false)) {
        m_store.readBool(lookupCollapsedValue, PatientCollapsed);
        m_store.closeSection();
    }
}

void TPatientLookup::WriteCollapsed()
{
    m_store.storeInSection(
        lookupDesktopSection, [this] { return m_store.writeBool(lookupCollapsedValue, PatientCollapsed); });
}

void ReceivePaceDropDown(QComboBox* combo)
{
    removePromptItem(combo, kReceivePacePromptText);
}

void ReceivePaceCloseUp(QComboBox* combo)
{
    if (combo->currentIndex() >= 0)
        return;
    // Unlike the patient prompt, this one goes to the end of the list. Its data of -1 lets a
    // reader of the current item's data tell it from an entry that carries another value.
    combo->addItem(QString::fromUtf8(kReceivePacePromptText), -1);
    combo->setCurrentIndex(combo->count() - 1);
}

// The parent owns the box. It keeps both callbacks, so whatever they capture must live as long as
// the box can open or close.
QComboBox* MakeDropDownCombo(QWidget* parent, std::function<void()> dropDown, std::function<void()> closeUp)
{
    auto* combo = new TDropDownCombo(parent);
    combo->OnDropDown = std::move(dropDown);
    combo->OnCloseUp = std::move(closeUp);
    return combo;
}
