/*
 * Connects the update-check controls to TUpdatesModel. FormShow loads the stored period into the
 * combo box, and ButtonOkClick reads it back and saves it. The check itself is a function passed
 * to the constructor, so the dialog only shows its progress and reports when no update service
 * exists.
 */
#include "dialogs/setup/updateswnd.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QStyle>

#include "widgets/controls/bevelbox.h"
#include "widgets/kit/messagewnd.h"
#include "dialogs/setup/versiontext.h"
#include "foundation/appsettings.h"
#include "foundation/initglobals.h"
#include "foundation/settings.h"

namespace {

constexpr int kUpdatesWndWidth = 339;
constexpr int kUpdatesWndHeight = 185;

// The callback asks each top-level main window to close and leaves other windows alone; close()
// goes through the window's close event, which may decline.
UpdateCheckResult ProgramCheck()
{
    return CheckForUpdates(true, [] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (qobject_cast<QMainWindow*>(window) != nullptr)
                window->close();
    });
}

} // namespace

TUpdatesWnd::TUpdatesWnd(QWidget* parent)
    : TUpdatesWnd(AppSettings(), ProcessSettingsStore(), ProgramCheck, parent)
{
}

TUpdatesWnd::TUpdatesWnd(TAppSettings& settings, TSettingsStore& store, TCheck check, QWidget* parent)
    : TFixedDialog(settings, QStringLiteral("UpdatesWnd"), QStringLiteral("Проверка обновлений"),
        QSize(kUpdatesWndWidth, kUpdatesWndHeight), parent)
    , Notice([](const QString& text) { ShowMessageWnd(text, QStringLiteral("Проверка обновлений"), 0); })
    , m_store(store)
    , m_check(std::move(check))
{

    auto* bevelNote = new TBevelBox(this);
    bevelNote->setGeometry(8, 8, kUpdatesWndWidth - 16, 56);
    auto* imageNote = new QLabel(bevelNote);
    imageNote->setGeometry(10, 12, 32, 32);
    imageNote->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    auto* labelNote
        = new QLabel(QStringLiteral("При наличии доступа в Интернет программа может автоматически проверять "
                                    "доступные обновления и уведомлять о выходе новой версии"),
            bevelNote);
    labelNote->setWordWrap(true);
    // The inner width is 339 - 16 = 323, so the label is 263 wide and ends at 315, 8 pixels short
    // of the box edge.
    labelNote->setGeometry(52, 6, kUpdatesWndWidth - 16 - 60, 44);

    auto* bevelCheck = new TBevelBox(this);
    bevelCheck->setGeometry(8, 70, kUpdatesWndWidth - 16, 74);
    auto* labelPeriod = new QLabel(QStringLiteral("Проверять наличие обновлений"), bevelCheck);
    labelPeriod->setGeometry(10, 12, 170, 16);
    ComboUpdate = new QComboBox(bevelCheck);
    ComboUpdate->setObjectName(QStringLiteral("ComboUpdate"));
    // Items are added in the order of Periods, so a combo index is also a model index and needs no
    // mapping.
    for (const TUpdatesModel::TPeriod& period : TUpdatesModel::Periods)
        ComboUpdate->addItem(QString::fromUtf8(period.Text));
    ComboUpdate->setGeometry(184, 9, kUpdatesWndWidth - 16 - 194, 21);
    auto* labelCurrent = new QLabel(QStringLiteral("Текущая версия:"), bevelCheck);
    labelCurrent->setGeometry(10, 44, 90, 16);
    LabelVersion = new QLabel(bevelCheck);
    LabelVersion->setObjectName(QStringLiteral("LabelVersion"));
    LabelVersion->setGeometry(100, 44, 80, 16);
    ButtonCheck = new QPushButton(QStringLiteral("Проверить сейчас"), bevelCheck);
    ButtonCheck->setObjectName(QStringLiteral("ButtonCheck"));
    ButtonCheck->setGeometry(184, 40, kUpdatesWndWidth - 16 - 194, 25);
    connect(ButtonCheck, &QPushButton::clicked, this, [this] { ButtonCheckClick(); });

    makeOkCancel();

    restorePlacement();
}

// Reading the settings again here replaces a choice that was left in the combo box without Ok.
void TUpdatesWnd::FormShow()
{
    LabelVersion->setText(QString::fromStdString(ProgramVersionText(TVersionForm::Update)));
    Model.Load(m_settings);
    ComboUpdate->setCurrentIndex(Model.Index);
}

void TUpdatesWnd::ButtonCheckClick()
{
    // The button stays enabled during the check; a second click that arrives meanwhile is dropped
    // by RunCheck, so the caption is not read while it holds the progress text.
    Model.RunCheck([this] {
        const QString caption = ButtonCheck->text();
        ButtonCheck->setText(QStringLiteral("Идет проверка..."));
        // An empty check function counts as having no service.
        const UpdateCheckResult result = m_check ? m_check() : UpdateCheckResult::NoService;
        // The caption is restored before the notice, so the button looks normal while the message
        // is open.
        ButtonCheck->setText(caption);
        if (result == UpdateCheckResult::NoService && Notice)
            Notice(QString::fromUtf8(kNoUpdateServiceText.data(), static_cast<qsizetype>(kNoUpdateServiceText.size())));
    });
}

void TUpdatesWnd::ButtonOkClick()
{
    // The model does not follow the combo box while the user chooses, so the index must be copied
    // before Ok. With no item selected it is -1, which stores 0.
    Model.Index = ComboUpdate->currentIndex();
    Model.Ok(m_settings, m_store);
    done(1);
}
