/*
 * Builds the three-page exchange dialog and moves values between its controls and the settings.
 * The constructor creates the pages first, then fills their controls from LoadHisSetupValues and
 * attaches the input histories. While the user edits, the state lives in the controls alone, and
 * Values() gathers it on demand. Ok takes one such snapshot, checks its folders and hands the same
 * snapshot to StoreHisSetupValues.
 */
#include "dialogs/setup/hissetupwnd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>

#include "widgets/controls/bevelbox.h"
#include "widgets/kit/speedbutton.h"
#include "widgets/controls/numericedit.h"
#include "dialogs/common/folderquestion.h"
#include "foundation/appsettings.h"
#include "foundation/fileutils.h"
#include "foundation/settings.h"
#include "gui/hinttext.h"
#include "widgets/kit/controlutils.h"
#include "widgets/kit/inputhistory.h"

namespace {

constexpr int kHISSetupWndWidth = 470;
constexpr int kHISSetupWndHeight = 314;
constexpr int kPageWidth = 446;

// What a field holds, as the settings take it.
std::string FieldText(const QComboBox* box)
{
    // Trimming matters for the folders: a field holding only spaces becomes empty, and
    // CheckHisFolders skips an empty folder.
    return box->currentText().trimmed().toStdString();
}

QComboBox* NameBox(QWidget* parent, int left, int top, int width, int maxLength)
{
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    // Without NoInsert, Qt would add the typed text to the drop-down list itself when Enter is
    // pressed.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->lineEdit()->setMaxLength(maxLength);
    box->setGeometry(left, top, width, 21);
    return box;
}

// A folder field with its label and browse button across the page.
void FolderRow(QWidget* page, const QString& title, int top, QLabel*& label, QComboBox*& edit, QToolButton*& button)
{
    label = MakeLineLabel(title, page, 8, top, kPageWidth - 16);
    // The edit is 446 - 48 = 398 pixels wide and ends at 406, four pixels before the button at
    // 410. The button is two pixels taller than the edit and starts one pixel higher, so the two
    // are centred on each other.
    edit = NameBox(page, 8, top + 16, kPageWidth - 48, 259);
    button = MakeSpeedButton(page, QStyle::SP_DirOpenIcon, QString(), QRect(kPageWidth - 36, top + 15, 23, 23));
    ShowWidgetHint(button, QStringLiteral("Обзор|"));
}

// The long captions of the HL7 page fit its width a pixel below the form's font.
void SmallerFont(QWidget* widget)
{
    QFont font = widget->font();
    font.setPixelSize(10);
    widget->setFont(font);
}

TNumericEdit* PortEdit(QWidget* parent, int left, int top)
{
    auto* edit = new TNumericEdit(parent);
    edit->SetIncrement(1);
    edit->SetMinValue(1);
    // 65535 is the largest number that the std::uint16_t casts in Values() can keep.
    edit->SetMaxValue(65535);
    edit->SetShowZero(false);
    edit->setGeometry(left, top, 65, 21);
    return edit;
}

} // namespace

THISSetupWnd::THISSetupWnd(TGdtSettings& gdt, TAppSettings& settings, TSettingsStore& store, QWidget* parent)
    : TFixedDialog(settings, QStringLiteral("HISSetupWnd"),
        QStringLiteral("Интеграция в госпитальную информационную систему"),
        QSize(kHISSetupWndWidth, kHISSetupWndHeight), parent)
    , ShowFileDialog(ShowQtFileDialog)
    , m_gdt(gdt)
    , m_store(store)
{
    auto* bevelNote = new TBevelBox(this);
    bevelNote->setGeometry(8, 6, 454, 62);
    auto* imageNote = new QLabel(bevelNote);
    imageNote->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    imageNote->setGeometry(10, 14, 32, 32);
    // The note's lines take all the room right of the icon, to the box's frame.
    const int noteWidth = bevelNote->width() - 52 - 4;
    MakeLineLabel(QStringLiteral("Отчет по исследованию передается в ГИС по каждому настроенному каналу:"), bevelNote,
        52, 8, noteWidth);
    MakeLineLabel(
        QStringLiteral("через файлы GDT в общей папке, по сетевому протоколу HL7"), bevelNote, 52, 24, noteWidth);
    MakeLineLabel(
        QStringLiteral("или копированием отчета и ЭКГ в общую папку для экспорта."), bevelNote, 52, 40, noteWidth);

    PageControl = new QTabWidget(this);
    PageControl->setGeometry(8, 74, 454, 196);
    // The pages have to exist before the values are loaded, since these calls create the controls
    // that the code below fills. Their order is also the order of the tabs.
    createGdtPage();
    createHl7Page();
    createSharePage();
    PageControl->setCurrentWidget(TabGDT);

    makeOkCancel();
    PlaceButtons(kHISSetupWndWidth / 2 - 78, 280);

    // FormCreate.
    restorePlacement();
    // This is a working copy: filling the controls from it leaves m_gdt and m_settings as they are
    // until ButtonOkClick stores a new set.
    const THisSetupValues values = LoadHisSetupValues(m_gdt, m_settings);
    EditSyncPath->setEditText(QString::fromStdString(values.Gdt.Path));
    EditRemoteName->setEditText(QString::fromStdString(values.Gdt.RemoteName));
    EditRemoteId->setEditText(QString::fromStdString(values.Gdt.RemoteId));
    EditLocalName->setEditText(QString::fromStdString(values.Gdt.LocalName));
    EditLocalId->setEditText(QString::fromStdString(values.Gdt.LocalId));
    for (int i = 0; i < 4; ++i)
        EditIP[i]->setText(QString::fromStdString(values.Address[i]));
    EditOutPort->SetValue(values.Hl7.OutPort);
    EditInPort->SetValue(values.Hl7.InPort);
    CheckInPort->setChecked(values.Hl7.DedicatedInPort);
    CheckAECG->setChecked(values.Hl7.SendAecg);
    EditSharePath->setEditText(QString::fromStdString(values.SharePath));
    // setChecked() does not emit clicked(), so the handler is called by hand to bring the port
    // edit's enabled state in line with the loaded flag.
    CheckInPortClick();
    AttachInputHistory(EditSyncPath, "GDTSyncPath");
    AttachInputHistory(EditLocalName, "GDTLocalName");
    AttachInputHistory(EditLocalId, "GDTLocalId");
    AttachInputHistory(EditRemoteName, "GDTRemoteName");
    AttachInputHistory(EditRemoteId, "GDTRemoteId");
    AttachInputHistory(EditSharePath, "SharePath");
}

THISSetupWnd::~THISSetupWnd()
{
    ReleaseInputHistory();
}

void THISSetupWnd::createGdtPage()
{
    TabGDT = new QWidget;
    PageControl->addTab(TabGDT, QStringLiteral("Файловый интерфейс GDT"));
    // FolderRow hands back the three widgets through its reference parameters. ButtonBrowse has to
    // be the member, because ButtonBrowseClick compares against it to tell the two folder rows
    // apart.
    FolderRow(TabGDT, QStringLiteral("Общая папка интерфейса GDT"), 8, LabelSyncPath, EditSyncPath, ButtonBrowse);
    connect(ButtonBrowse, &QToolButton::clicked, this, [this] { ButtonBrowseClick(ButtonBrowse); });
    // The right column starts at 446 / 2 + 4 = 227; the left one ends at 208.
    const int right = kPageWidth / 2 + 4;
    MakeLineLabel(QStringLiteral("Имя сервера GDT"), TabGDT, 8, 56, 200);
    // The limits of 8 and 4 characters, here and below, stop over-long typing early; the texts
    // still pass through GdtClampSettings when stored.
    EditRemoteName = NameBox(TabGDT, 8, 72, 200, 8);
    MakeLineLabel(QStringLiteral("Короткое имя сервера GDT"), TabGDT, right, 56, 200);
    EditRemoteId = NameBox(TabGDT, right, 72, 200, 4);
    MakeLineLabel(QStringLiteral("Локальное имя"), TabGDT, 8, 104, 200);
    EditLocalName = NameBox(TabGDT, 8, 120, 200, 8);
    MakeLineLabel(QStringLiteral("Короткое локальное имя"), TabGDT, right, 104, 200);
    EditLocalId = NameBox(TabGDT, right, 120, 200, 4);
}

void THISSetupWnd::createHl7Page()
{
    auto* tabHL7 = new QWidget;
    tabHL7->setObjectName(QStringLiteral("TabHL7"));
    PageControl->addTab(tabHL7, QStringLiteral("Сетевой протокол HL7"));
    MakeLineLabel(QStringLiteral("IP адрес сервера ГИС"), tabHL7, 8, 8, 200);
    // The edits start at 8, 52, 96 and 140 and are 34 pixels wide, which leaves gaps of 10. Each
    // dot label is 6 pixels wide and sits in a gap: the first edit ends at 42, its dot takes 44 to
    // 50 and the next edit starts at 52.
    for (int i = 0; i < 4; ++i) {
        QLineEdit* edit = EditIP[i] = new QLineEdit(tabHL7);
        edit->setMaxLength(3);
        edit->setAlignment(Qt::AlignCenter);
        edit->setGeometry(8 + i * 44, 24, 34, 21);
        // The filter sees key presses only. Pasted text can still bring in other characters, and
        // these are dealt with when editing finishes.
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] { EditIPExit(edit); });
        if (i < 3)
            MakeLineLabel(QStringLiteral("."), tabHL7, 44 + i * 44, 30, 6);
    }
    MakeLineLabel(QStringLiteral("Порт"), tabHL7, 196, 8, 60);
    EditOutPort = PortEdit(tabHL7, 196, 24);
    CheckAECG = new QCheckBox(
        QStringLiteral("Задействовать формат HL7 aECG для передачи исходной ЭКГ в HL7-сообщениях"), tabHL7);
    CheckAECG->setGeometry(8, 58, kPageWidth - 16, 17);
    SmallerFont(CheckAECG);
    CheckInPort
        = new QCheckBox(QStringLiteral("Использовать выделенный порт для входящих HL7-сообщений, порт"), tabHL7);
    CheckInPort->setGeometry(8, 84, 356, 17);
    SmallerFont(CheckInPort);
    EditInPort = PortEdit(tabHL7, 368, 82);
    // clicked() reports user actions only, so code that changes the box by setChecked() has to
    // call CheckInPortClick itself.
    connect(CheckInPort, &QCheckBox::clicked, this, [this] { CheckInPortClick(); });
    auto* labelWarn
        = new QLabel(QStringLiteral("Убедитесь, что входящий и исходящий порты открыты в брандмауэре Windows"), tabHL7);
    labelWarn->setWordWrap(true);
    labelWarn->setGeometry(8, 116, kPageWidth - 16, 32);
}

void THISSetupWnd::createSharePage()
{
    TabShare = new QWidget;
    PageControl->addTab(TabShare, QStringLiteral("Экспорт в общую папку"));
    // No member keeps this button: the handler's lambda captures the pointer, and the object name
    // allows it to be found from outside.
    QToolButton* buttonSharePath = nullptr;
    FolderRow(
        TabShare, QStringLiteral("Общая папка для экспорта данных"), 8, LabelSharePath, EditSharePath, buttonSharePath);
    buttonSharePath->setObjectName(QStringLiteral("ButtonSharePath"));
    connect(
        buttonSharePath, &QToolButton::clicked, this, [this, buttonSharePath] { ButtonBrowseClick(buttonSharePath); });
    auto* labelShareNote
        = new QLabel(QStringLiteral("Отчет (PDF) и ЭКГ (EDF) копируются в эту папку под именем из фамилии "
                                    "пациента, вида исследования, даты и времени его начала, например "
                                    "«Иванов-ЭКГ-20240305-091500.pdf»"),
            TabShare);
    labelShareNote->setWordWrap(true);
    labelShareNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    labelShareNote->setGeometry(8, 56, kPageWidth - 16, 60);
}

THisSetupValues THISSetupWnd::Values() const
{
    THisSetupValues values;
    values.Gdt.Path = FieldText(EditSyncPath);
    values.Gdt.RemoteName = FieldText(EditRemoteName);
    values.Gdt.RemoteId = FieldText(EditRemoteId);
    values.Gdt.LocalName = FieldText(EditLocalName);
    values.Gdt.LocalId = FieldText(EditLocalId);
    // The octets are passed on as raw text; OctetValue trims and clamps them on storing.
    // values.Hl7.ServerAddress is not filled here, so the address must be taken from `Address`.
    for (int i = 0; i < 4; ++i)
        values.Address[i] = EditIP[i]->text().toStdString();
    values.Hl7.OutPort = static_cast<std::uint16_t>(EditOutPort->GetValue());
    // The port is read even while its edit is disabled, so switching the dedicated port off does
    // not by itself drop the number.
    values.Hl7.InPort = static_cast<std::uint16_t>(EditInPort->GetValue());
    values.Hl7.DedicatedInPort = CheckInPort->isChecked();
    values.Hl7.SendAecg = CheckAECG->isChecked();
    values.SharePath = FieldText(EditSharePath);
    return values;
}

void THISSetupWnd::ButtonBrowseClick(QToolButton* button)
{
    // Any button other than ButtonBrowse counts as the share folder's, so a third folder row would
    // need its own case here.
    QComboBox* edit = button == ButtonBrowse ? EditSyncPath : EditSharePath;
    const QLabel* title = button == ButtonBrowse ? LabelSyncPath : LabelSharePath;
    std::string folder;
    // The dialog's title is the row's label, and its starting folder comes from the current text.
    // If the dialog answers false, the field keeps what it had; a chosen folder gets its trailing
    // delimiter, the form in which StoreHisSetupValues keeps the share folder.
    if (ExecuteFolderDialog(
            this, folder, title->text().toStdString(), ExtractFilePath(FieldText(edit)), ShowFileDialog))
        edit->setEditText(QString::fromStdString(WithTrailingDelimiter(folder)));
}

void THISSetupWnd::CheckInPortClick()
{
    EditInPort->setEnabled(CheckInPort->isChecked());
}

void THISSetupWnd::EditIPExit(QLineEdit* edit)
{
    // An empty or non-numeric text becomes "0" and "300" becomes "255". So an address shown as
    // four blanks gets a "0" in each edit that is left.
    edit->setText(QString::fromStdString(ClampOctetText(edit->text().toStdString())));
}

bool THISSetupWnd::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true swallows the key before the edit sees it. The letter "a" is dropped, "7" and
    // Backspace go through, and so do Tab and Ctrl combinations whose text is a control character.
    // Only the first character of the key's text is examined.
    if (event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Characters only: navigation and editing keys carry no printable text.
        if (!text.isEmpty() && (text.front().isPrint() || text.front() == QLatin1Char('\b'))
            && !IsOctetKey(text.front().unicode()))
            return true;
    }
    return TFixedDialog::eventFilter(watched, event);
}

void THISSetupWnd::ButtonOkClick()
{
    const THisSetupValues values = Values();
    // Each check may ask the user to create the folder. The check stops at the first refusal, so
    // the share folder is not asked about while the GDT folder is refused.
    const THisSetupPage refused = CheckHisFolders(values, EnsureFolderExists);
    if (refused != THisSetupPage::None) {
        const bool gdt = refused == THisSetupPage::Gdt;
        // The page is switched before the focus is set, so that the field to correct is in view.
        // Nothing has been stored at this point, and the typed values stay in the controls.
        PageControl->setCurrentWidget(gdt ? TabGDT : TabShare);
        (gdt ? EditSyncPath : EditSharePath)->setFocus();
        return;
    }
    StoreHisSetupValues(values, m_gdt, m_settings, m_store);
    done(1);
}
