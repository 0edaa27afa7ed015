/*
 * Shows the plug-in model as a list with buttons to add, delete and move entries. The handlers
 * change Model, then fillList rebuilds the list box from it and ListBoxClick sets which buttons
 * are enabled. Model.Selected is the shared selection: the list box writes it when the user picks
 * a row, and fillList reads it back. Edits stay in the model until ButtonOkClick writes them out.
 */
#include "dialogs/setup/pluginswnd.h"

#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>

#include "widgets/controls/bevelbox.h"
#include "widgets/kit/messagewnd.h"
#include "widgets/kit/speedbutton.h"
#include "foundation/fileutils.h"
#include "foundation/settings.h"
#include "gui/hinttext.h"

namespace {

constexpr int kPluginsWndWidth = 271;
constexpr int kPluginsWndHeight = 252;
const QString kCaption = QStringLiteral("Дополнительные модули анализа");

} // namespace

TPluginsWnd::TPluginsWnd(TAppSettings& settings, TSettingsStore& store, TPluginProbe probe, QWidget* parent)
    : TFixedDialog(settings, QStringLiteral("PluginsWnd"), kCaption, QSize(kPluginsWndWidth, kPluginsWndHeight), parent)
    , ShowFileDialog(ShowQtFileDialog)
    , m_store(store)
    , m_probe(std::move(probe))
{
    auto* bevelBox = new TBevelBox(this);
    bevelBox->setGeometry(8, 9, 255, 203);
    auto* listTitle = new QLabel(QStringLiteral("Зарегистрированные дополнительные модули"), bevelBox);
    listTitle->setGeometry(9, 4, 243, 14);
    ListBox = new QListWidget(bevelBox);
    ListBox->setGeometry(9, 20, 236, 142);
    ListBox->setUniformItemSizes(true);
    // Qt reports row -1 when no row is current, and the model takes that over as "nothing
    // selected".
    connect(ListBox, &QListWidget::currentRowChanged, this, [this](int row) {
        Model.Selected = row;
        ListBoxClick();
    });
    const auto speedButton
        = [bevelBox](const QString& hint, QStyle::StandardPixmap icon, int left, const std::function<void()>& onClick) {
              QToolButton* button = MakeSpeedButton(bevelBox, icon, ShortHint(hint), QRect(left, 168, 23, 22), onClick);
              button->setStatusTip(LongHint(hint));
              return button;
          };
    ButtonUp = speedButton(QStringLiteral("Переместить вверх|"), QStyle::SP_ArrowUp, 9, [this] { ButtonUpClick(); });
    ButtonDn = speedButton(QStringLiteral("Переместить вниз|"), QStyle::SP_ArrowDown, 34, [this] { ButtonDnClick(); });
    // This button is not kept in a field, because its enabled state does not depend on the
    // selection.
    speedButton(
        QStringLiteral("Добавить модуль|"), QStyle::SP_FileDialogNewFolder, 197, [this] { ButtonAppendClick(); });
    ButtonDelete
        = speedButton(QStringLiteral("Удалить модуль|"), QStyle::SP_TrashIcon, 222, [this] { ButtonDeleteClick(); });

    makeOkCancel();

    // FormCreate.
    Model.Load(m_store);
    fillList();
    // fillList blocks the list's signals, so the button states have to be set by hand here.
    ListBoxClick();
    restorePlacement();
}

void TPluginsWnd::fillList()
{
    // Without the blocker, clear() would emit row -1, the handler would store it in
    // Model.Selected, and the selection would be lost before setCurrentRow reads it.
    const QSignalBlocker blocker(ListBox);
    ListBox->clear();
    for (const TPlugins& plugin : Model.Items)
        ListBox->addItem(QString::fromStdString(plugin.Title));
    ListBox->setCurrentRow(Model.Selected);
}

void TPluginsWnd::ListBoxClick()
{
    const int line = Model.Selected;
    const int count = static_cast<int>(Model.Items.size());
    const bool selected = line >= 0 && line < count;
    ButtonDelete->setEnabled(selected);
    ButtonUp->setEnabled(selected && line > 0);
    ButtonDn->setEnabled(selected && line < count - 1);
}

void TPluginsWnd::ButtonAppendClick()
{
    std::string fileName;
    if (!ExecuteFileDialog(this, fileName, "Дополнительные модули (*.plg)|*.plg", "plg", kCaption.toStdString(),
            std::string(), false, m_store, ShowFileDialog))
        return;
    std::string title;
    // Only an added plug-in changes the list, so the other two results leave it and the buttons
    // alone. The duplicate message uses the title the probe gave; the refusal names the file, as
    // there may be no title.
    switch (Model.Append(fileName, m_probe, title)) {
    case TPluginsModel::TAppend::Added:
        fillList();
        ListBoxClick();
        break;
    case TPluginsModel::TAppend::Duplicate:
        ShowMessageWnd(QStringLiteral("Дополнительный модуль «") + QString::fromStdString(title)
                + QStringLiteral("» уже зарегистрирован"),
            QStringLiteral("Ошибка"), 1);
        break;
    case TPluginsModel::TAppend::Refused:
        ShowMessageWnd(QStringLiteral("Файл ") + QString::fromStdString(ExtractFileName(fileName))
                + QStringLiteral(" не является дополнительным модулем анализа"),
            QStringLiteral("Ошибка"), 1);
        break;
    }
}

void TPluginsWnd::ButtonDeleteClick()
{
    const int line = Model.Selected;
    // The method is public and can be called with no selection, so the index is checked before
    // Items[line] is read.
    if (line < 0 || line >= static_cast<int>(Model.Items.size()))
        return;
    const QString question = QStringLiteral("Удалить дополнительный модуль «")
        + QString::fromStdString(Model.Items[line].Title) + QStringLiteral("»?");
    if (ShowMessageWnd(question, QStringLiteral("Удаление"), 3) != kMrYes)
        return;
    Model.Remove();
    fillList();
    ListBoxClick();
}

void TPluginsWnd::ButtonUpClick()
{
    moveSelected(-1);
}

void TPluginsWnd::ButtonDnClick()
{
    moveSelected(1);
}

void TPluginsWnd::moveSelected(int direction)
{
    // The list is rebuilt only when the swap took place; the highlight then follows
    // Model.Selected.
    if (Model.Swap(direction))
        fillList();
    ListBoxClick();
}

void TPluginsWnd::ButtonOkClick()
{
    WritePlugins(m_store, Model.Items);
    done(1);
}
