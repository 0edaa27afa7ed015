/*
 * Builds the menu bar on a bare QMainWindow, flattens it into lines of text and compares them with
 * one literal list. TMainMenus::Build must run first, since it fills the bar and the item pointers
 * that the checks use; DumpMenu then walks each top-level menu and calls itself for submenus. A
 * moved, renamed or missing item shows up as a differing line. Unnamed separators look alike in
 * that text, so the last checks compare the stored pointers with the places of the items
 * themselves.
 */
#include "shell/mainmenus.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace {

// An item as "name / caption / short|long hint / shortcut / flags" (c: checkable, i: icon); a
// separator as "-" and its object name; a submenu as "> name / title / hint" with its items
// indented below it.
void DumpMenu(const QMenu& menu, const QString& indent, QStringList& lines)
{
    for (const QAction* action : menu.actions()) {
        // Separators are handled before anything else because they have no caption or hint worth
        // printing. One without an object name gives a bare "-", a named one gives for example
        // "-MenuSeparator35".
        if (action->isSeparator()) {
            lines << indent + "-" + action->objectName();
            continue;
        }
        // QAction::toolTip() falls back to the caption when no tip was set, so the status tip
        // decides whether there is a hint at all. Without this test an item such as MenuClearMem
        // would print its own caption as a hint.
        const QString hint = action->statusTip().isEmpty() ? QString() : action->toolTip() + "|" + action->statusTip();
        if (const QMenu* sub = action->menu()) {
            // The object name is that of the submenu, while caption and hint come from the action
            // that opens it. The submenu's items follow with two more blanks of indent.
            lines << indent + "> " + sub->objectName() + " / " + action->text() + " / " + hint;
            DumpMenu(*sub, indent + "  ", lines);
            continue;
        }
        // The letters keep a fixed order: MenuFlatBase, checkable and with an icon, gives "ci",
        // and an item with an icon alone gives "i".
        const QString flags = QString(action->isCheckable() ? "c" : "") + (action->icon().isNull() ? "" : "i");
        // Empty fields are joined too, so a line always has five places: MenuCloseApp, without
        // hint or icon, ends in " /  / Alt+F4 / ". The shortcut is written in Qt's portable form,
        // so the text does not depend on the language of the system.
        lines << indent
                + QStringList { action->objectName(), action->text(), hint, action->shortcut().toString(), flags }.join(
                    " / ");
    }
}

} // namespace

// The menu bar as the physician knows it: every item in its place, with its separators, hints,
// shortcuts and icons, and the object names the window's handlers find the items by.
TEST(MainMenus, BuildsTheMenuBarItemByItem)
{
    QMainWindow window;
    TMainMenus menus;
    menus.Build(&window);

    QStringList lines;
    for (const QAction* action : window.menuBar()->actions()) {
        lines << "[" + action->text() + "]";
        // The menu is dereferenced without a test, so this relies on each entry of the bar being a
        // menu and not a plain command.
        DumpMenu(*action->menu(), QString(), lines);
    }
    // The comparison is exact in order and number, so a new item needs its line at the same place
    // here. The "-" that opens "[Утилиты]" is MenuSeparatorUtils, and the second of the two in a
    // row under "[Анализ]" is MenuSeparatorPlugins.
    const QStringList expected { "[Монитор]",
        "MenuTransmitData / Инициализация монитора... / Инициализация монитора|Подготовка монитора к новому "
        "исследованию /  / i",
        "MenuReceiveData / Прием данных из монитора... / Прием данных|Прием данных исследования из монитора /  / i",
        "MenuFuncProbe / Функциональная проба... / Функциональная проба|Проведение функциональной пробы /  / i", "-",
        "MenuClearMem / Очистка памяти... /  /  / ", "MenuSetTime / Установка времени... /  /  / ", "-",
        "MenuCloseApp / Выход /  / Alt+F4 / ", "[Исследование]",
        "MenuOpenData / Открыть исследование... / Открыть|Открыть исследование из базы данных / Ctrl+O / i",
        "MenuSaveData / Сохранить исследование / Сохранить|Сохранить текущее исследование / Ctrl+S / i",
        "MenuCloseData / Закрыть исследование /  /  / ", "MenuDeleteData / Удалить исследование... /  /  / ", "-",
        "MenuSplitData / Разделить по суткам... /  /  / ", "MenuSaveSelected / Сохранить фрагмент... /  /  / ",
        "MenuOpenAllRsh / Все исследования пациента... /  /  / ", "-",
        "MenuPatientData / Данные пациента... / Данные пациента|Данные пациента и исследования / Ctrl+D / i",
        "MenuLabels / Метки пациента... / Метки пациента|Метки дневника пациента /  / i",
        "MenuPatientDiary / Дневник пациента... /  /  / ", "MenuScreening / Скрининг-диагностика... /  /  / ", "-",
        "MenuImportData / Импорт исследования... /  /  / ", "MenuExportData / Экспорт исследования... /  /  / ",
        "MenuEmailData / Отправить по E-mail... /  /  / ", "[Анализ]",
        "MenuRunAnalysis / Автоматический анализ ЭКГ... / Автоматический анализ|Автоматический анализ ЭКГ /  / i",
        "MenuEcgParam / Параметры анализа ЭКГ... / Параметры анализа|Параметры автоматического анализа ЭКГ /  / i",
        "MenuUndo / Отменить коррекцию ЭКГ / Отменить коррекцию|Отменить последнюю коррекцию ЭКГ / Ctrl+Z / i", "-",
        "MenuFlatBase / Выравнивание базовой линии / Выравнивание базовой линии|Выравнивание базовой линии ЭКГ /  / ci",
        "MenuEcg12 / Просмотр ЭКГ в 12 отведениях... / Просмотр ЭКГ в 12 отведениях|Просмотр ЭКГ в 12 отведениях и "
        "выбор отведений для дальнейшего анализа /  / i",
        "-", "> MenuAnalysisProfile / Профиль анализа / Профиль анализа|Выбор профиля автоматического анализа",
        "  -MenuSeparator35",
        "  MenuProfileSetup / Настройка профилей... / Настройка профилей|Настройка профилей автоматического анализа "
        "ЭКГ и АД /  / ",
        "MenuEpisodeSetup / Настройка эпизодов... /  /  / ", "-", "-",
        "MenuPluginsSetup / Дополнительные модули... /  /  / ", "[Отчет]",
        "MenuPreviewReport / Предварительный просмотр / Просмотр отчета|Предварительный просмотр отчета /  / i",
        "MenuPrintReport / Печать... / Печать отчета|Печать отчета / Ctrl+P / i",
        "MenuSaveReport / Сохранить как файл... /  /  / ", "MenuLoadReport / Загрузить из файла... /  /  / ", "-",
        "MenuReportCast / Структура отчета... /  /  / ", "-", "MenuSendReport / Отправить по E-mail... /  /  / ",
        "MenuSendToHIS / Передать в ГИС... /  /  / ", "MenuPrintDiary / Печать дневника пациента... /  /  / ",
        "[Утилиты]", "-", "MenuUtilsSetup / Настройка внешних утилит... /  /  / ", "[Настройка]",
        "MenuLinkSetup / Параметры обмена с монитором... /  /  / ",
        "MenuAddProfileSetup / Профили анализа ЭКГ... /  /  / ", "MenuDatabase / База данных... /  /  / ",
        "MenuAppearance / Внешний вид... /  /  / ", "MenuHIS / Параметры интеграции в ГИС... /  /  / ", "[Справка]",
        "MenuHelpContent / Руководство пользователя... /  /  / ",
        "MenuShowLegend / Легенда... / Легенда|Цветовая легенда / F1 / i", "-",
        "MenuUpdates / Проверка обновлений... /  /  / ", "MenuAboutApp / О программе... /  /  / "

    };
    EXPECT_EQ(lines, expected);
    // The setup command closes the utilities menu and the separator opens it, with nothing else
    // between them in a freshly built menu.
    EXPECT_EQ(menus.MenuUtilities->actions().last(), menus.MenuUtilsSetup);
    EXPECT_EQ(menus.MenuUtilities->actions().first(), menus.MenuSeparatorUtils);
    // The command must directly follow its separator. If the separator were not in the menu,
    // indexOf would give -1, the sum would be 0, and the first item, MenuRunAnalysis, would fail
    // the comparison.
    EXPECT_EQ(menus.MenuAnalysis->actions().at(menus.MenuAnalysis->actions().indexOf(menus.MenuSeparatorPlugins) + 1),
        menus.MenuPluginsSetup);
}
