/*
 * Shows the data folder values in a fixed-size dialog and takes them back on Ok. The constructor
 * places the controls, fills them from the settings and brings the dependent controls into line
 * with the two check boxes. While the user edits, the controls alone hold the values. Ok reads
 * them once, has them checked, and either puts the focus on the refused field or stores them and
 * closes.
 */
#include "dialogs/studybase/databasewnd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include "widgets/controls/bevelbox.h"
#include "widgets/kit/speedbutton.h"
#include "widgets/controls/numericedit.h"
#include "dialogs/common/folderquestion.h"
#include "widgets/kit/messagewnd.h"
#include "foundation/appsettings.h"
#include "foundation/fileutils.h"
#include "foundation/settings.h"
#include "widgets/kit/inputhistory.h"
#include "gui/qtext.h"

namespace {

constexpr int kDatabaseWndWidth = 416;
constexpr int kDatabaseWndHeight = 300;

using gui::Qs;

// Trimmed, so a folder typed as blanks counts as empty in the check.
std::string Text(const QComboBox* box)
{
    return box->currentText().trimmed().toStdString();
}

QLabel* WrappedLabel(const QString& text, QWidget* parent, const QRect& geometry)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(geometry);
    // The remark fills its fixed box; a pixel below the form's font keeps its last line inside.
    QFont font = label->font();
    font.setPixelSize(10);
    label->setFont(font);
    return label;
}

} // namespace

TDatabaseWnd::TDatabaseWnd(TAppSettings& settings, TSettingsStore& store, QWidget* parent)
    : TFixedDialog(settings, QStringLiteral("DatabaseWnd"), QStringLiteral("База данных"),
        QSize(kDatabaseWndWidth, kDatabaseWndHeight), parent)
    , ShowFileDialog(ShowQtFileDialog)
    , m_store(store)
{
    auto* bevelBox = new TBevelBox(this);
    bevelBox->setGeometry(8, 9, 400, 250);
    // Builds one folder row: the title, the editable box 15 pixels below it and the browse button.
    // The pointers come in by reference because the row fills the caller's variables.
    const auto pathRow
        = [this, bevelBox](const QString& title, int top, QLabel*& label, QComboBox*& edit, QToolButton*& button) {
              label = new QLabel(title, bevelBox);
              label->setGeometry(9, top, 356, 14);
              edit = new QComboBox(bevelBox);
              edit->setEditable(true);
              // Enter in the field does not add the typed text to the drop-down list.
              edit->setInsertPolicy(QComboBox::NoInsert);
              edit->setGeometry(9, top + 15, 356, 21);
              // The click handler outlives this call, so it holds its own copy of the pointer.
              QComboBox* box = edit;
              button = MakeSpeedButton(bevelBox, QStyle::SP_DirOpenIcon, QStringLiteral("Обзор"),
                  QRect(367, top + 14, 23, 23), [this, box] { ButtonPathsClick(box); });
          };
    // A local is enough here: this button is never disabled, while the image folder's button
    // follows its check box and needs a member.
    QToolButton* buttonDataPath = nullptr;
    pathRow(QStringLiteral("Папка для хранения файлов базы данных"), 6, LabelDataPath, EditDataPath, buttonDataPath);
    buttonDataPath->setObjectName(QStringLiteral("ButtonDataPath"));

    auto* remark = new TBevelBox(bevelBox);
    remark->setGeometry(9, 51, 382, 78);
    WrappedLabel(QStringLiteral("При инициализации монитора для нового исследования в базе данных сохраняется "
                                "информация о пациенте и параметрах мониторирования. Эта информация используется "
                                "при приеме данных из монитора. Если монитор был проинициализирован, но прием "
                                "данных из него не производился, в базе данных может накопиться устаревшая "
                                "информация"),
        remark, QRect(4, 2, 374, 74));

    CheckAutoDelete
        = new QCheckBox(QStringLiteral("Автоматически удалять из базы данных устаревшую информацию"), bevelBox);
    CheckAutoDelete->setGeometry(9, 134, 382, 17);
    // The age field stands inside the sentence: the words before it and "дней)" after it are
    // placed by their widths at the font in use.
    LabelDeleteAge = new QLabel(QStringLiteral("(считать устаревшей информацию с давностью более"), bevelBox);
    // For words 270 pixels wide the field starts at 27 + 270 + 4 = 301, the label gets back
    // exactly 270, and "дней)" starts at 301 + 51 + 4 = 356.
    const int ageLeft = 27 + LabelDeleteAge->fontMetrics().horizontalAdvance(LabelDeleteAge->text()) + 4;
    LabelDeleteAge->setGeometry(27, 153, ageLeft - 4 - 27, 14);
    EditDeleteAge = new TNumericEdit(bevelBox);
    EditDeleteAge->SetIncrement(1);
    // The same limits clamp the age on loading and storing, so a loaded age always fits the field.
    EditDeleteAge->SetMinValue(kDeleteAgeMin);
    EditDeleteAge->SetMaxValue(kDeleteAgeMax);
    EditDeleteAge->setGeometry(ageLeft, 150, 51, 21);
    LabelDeleteAgeUnit = new QLabel(QStringLiteral("дней)"), bevelBox);
    const int unitLeft = ageLeft + 51 + 4;
    LabelDeleteAgeUnit->setGeometry(
        unitLeft, 153, LabelDeleteAgeUnit->fontMetrics().horizontalAdvance(LabelDeleteAgeUnit->text()) + 2, 14);

    auto* separator = new QFrame(bevelBox);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    separator->setGeometry(9, 178, 381, 2);

    CheckImageSave
        = new QCheckBox(QStringLiteral("При приеме данных из монитора сохранять на диске образ памяти"), bevelBox);
    CheckImageSave->setGeometry(9, 185, 382, 17);
    pathRow(QStringLiteral("Папка для сохранения файлов образа памяти монитора"), 204, LabelImagePath, EditImagePath,
        ButtonImagePath);

    makeOkCancel();
    PlaceButtons(kDatabaseWndWidth / 2 - 78, 268);
    // The clicked signal comes from the user's click and not from setChecked, which is why the
    // constructor calls both handlers itself after filling the controls.
    connect(CheckAutoDelete, &QCheckBox::clicked, this, [this] { CheckAutoDeleteClick(); });
    connect(CheckImageSave, &QCheckBox::clicked, this, [this] { CheckImageSaveClick(); });

    // FormCreate.
    restorePlacement();
    const TDatabaseValues values = LoadDatabaseValues(m_settings);
    EditDataPath->setEditText(Qs(values.DataPath));
    CheckAutoDelete->setChecked(values.AutoDelete);
    EditDeleteAge->SetValue(values.DeleteAge);
    CheckImageSave->setChecked(values.ImageSave);
    EditImagePath->setEditText(Qs(values.ImagePath));
    CheckAutoDeleteClick();
    CheckImageSaveClick();
    AttachInputHistory(EditDataPath, "DataPath");
    AttachInputHistory(EditImagePath, "ImagePath");
}

TDatabaseWnd::~TDatabaseWnd()
{
    // This body runs before the base classes delete the child controls, so both folder boxes still
    // exist here.
    ReleaseInputHistory();
}

TDatabaseValues TDatabaseWnd::Values() const
{
    // The order follows the fields of TDatabaseValues. The two switches are both bool, so swapping
    // them would compile and silently exchange their meaning.
    return TDatabaseValues { Text(EditDataPath), Text(EditImagePath), CheckImageSave->isChecked(),
        CheckAutoDelete->isChecked(), static_cast<int>(EditDeleteAge->GetValue()) };
}

void TDatabaseWnd::ButtonPathsClick(QComboBox* edit)
{
    // The label above the field also serves as the title of the folder window.
    const QLabel* title = edit == EditDataPath ? LabelDataPath : LabelImagePath;
    std::string folder;
    // The field changes only when the call reports a choice. ShowFileDialog is read at each click,
    // so one set after construction takes effect.
    if (ExecuteFolderDialog(this, folder, title->text().toStdString(), ExtractFilePath(Text(edit)), ShowFileDialog))
        edit->setEditText(Qs(WithTrailingDelimiter(folder)));
}

void TDatabaseWnd::CheckAutoDeleteClick()
{
    // A disabled age field keeps its number, and Values still returns it, so the age is stored
    // with the deletion off too.
    EditDeleteAge->setEnabled(CheckAutoDelete->isChecked());
    LabelDeleteAge->setEnabled(CheckAutoDelete->isChecked());
    LabelDeleteAgeUnit->setEnabled(CheckAutoDelete->isChecked());
}

void TDatabaseWnd::CheckImageSaveClick()
{
    // Only editing is blocked: the path stays in the field and is stored, though the check passes
    // over it.
    EditImagePath->setEnabled(CheckImageSave->isChecked());
    ButtonImagePath->setEnabled(CheckImageSave->isChecked());
}

void TDatabaseWnd::ButtonOkClick()
{
    // Taken once, so that what was checked is exactly what is stored.
    const TDatabaseValues values = Values();
    const TDatabaseRefusal refusal = CheckDatabaseValues(values, EnsureFolderExists);
    if (refusal.Where != TDatabaseRefusal::None) {
        if (*refusal.Message != '\0')
            ShowMessageWnd(QString::fromUtf8(refusal.Message), QStringLiteral("Ошибка"), 1);
        (refusal.Where == TDatabaseRefusal::DataPath ? EditDataPath : EditImagePath)->setFocus();
        // Leaves the window open with the user's entries as they were; neither the settings nor
        // the store has been touched.
        return;
    }
    StoreDatabaseValues(values, m_settings, m_store);
    done(1);
}
