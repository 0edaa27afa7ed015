/*
 * Builds the ECG page's three popup menus once, in the constructor, and afterwards changes only
 * the state, text, icons and shortcuts of their items. One table pairs the strip's own actions
 * with the fields of the state structure that drive them, so the constructor and ApplyEcgMenu walk
 * the same rows. The ten class images are cached, coloured ones first and grey ones after:
 * ApplyColors redraws them and sets the coloured icons, and ApplyHeaderMenu chooses between the
 * two sets. The page calls an Apply method with fresh state before each popup, because nothing
 * here works out whether a command is allowed.
 */
#include "pages/ecg/ecgmenus.h"

#include <QAction>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <QWidgetAction>

#include "foundation/colortable.h"
#include "gui/paint/colormath.h"

namespace {

const QString kRhythmHint = QStringLiteral("Ручная коррекция нарушений ритма");
const QString kQuickHint = QStringLiteral("Быстрое меню коррекции разметки ЭКГ");
// Entry i is the key shown on class item i, so the order has to stay that of the class letters N,
// V, P, A, U.
const std::array<int, 5> kClassKeys { Qt::Key_N, Qt::Key_V, Qt::Key_P, Qt::Key_A, Qt::Key_U };

// The quick menu's title: its caption centred, in the page's font made bold, in the menu-text
// colour on the menu colour.
class TQuickMenuTitleWidget : public QWidget
{
public:
    explicit TQuickMenuTitleWidget(QWidget* parent)
        : QWidget(parent)
    {
        QFont bold = font();
        bold.setBold(true);
        setFont(bold);
    }

    void SetCaption(const QString& caption)
    {
        m_caption = caption;
        // A plain QWidget has no size hint of its own, so the minimum size is what reserves room
        // for the caption in the menu. The additions leave 12 pixels at each side and 3 above and
        // below the centred text.
        setMinimumWidth(fontMetrics().horizontalAdvance(caption) + 24);
        setMinimumHeight(fontMetrics().height() + 6);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The title item is disabled but keeps the menu's own colours.
        painter.fillRect(rect(), palette().color(QPalette::Active, QPalette::Window));
        painter.setPen(palette().color(QPalette::Active, QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignCenter, m_caption);
    }

private:
    QString m_caption;
};

QIcon iconOf(const QImage& image)
{
    return QIcon(QPixmap::fromImage(image));
}

// The strip's own commands in menu order, each with its state; an empty row stands for a
// separator.
struct TStripCommand
{
    // Pointers to members rather than to objects let one static table serve any TEcgMenus and any
    // TEcgMenuState. An empty row leaves Member null, and both loops test that before they touch
    // the other fields.
    QAction* TEcgMenus::*Member = nullptr;
    TMenuItemState TEcgMenuState::*State = nullptr;
    const char* Name = nullptr;
    const char* Caption = nullptr;
    const char* Hint = nullptr;
};
// The order of the rows is the order in the menu. A new command needs its action in TEcgMenus, its
// state in TEcgMenuState and one row here; creation and state updates then follow by themselves.
// Name becomes the object name and Hint the status tip.
const TStripCommand kStripCommands[] = {
    { &TEcgMenus::EcgMenuStartSel, &TEcgMenuState::StartSel, "EcgMenuStartSel", "Начать выделение",
        "Начать выделение участка ЭКГ" },
    { &TEcgMenus::EcgMenuEndSel, &TEcgMenuState::EndSel, "EcgMenuEndSel", "Завершить выделение",
        "Завершить выделение участка ЭКГ" },
    { &TEcgMenus::EcgMenuSelComp, &TEcgMenuState::SelComp, "EcgMenuSelComp", "Выделить комплекс",
        "Выделить одиночный комплекс QRS под указателем мыши" },
    { &TEcgMenus::EcgMenuClearSel, &TEcgMenuState::ClearSel, "EcgMenuClearSel", "Снять выделение", "Снять выделение" },
    { &TEcgMenus::EcgMenuCompareSel, &TEcgMenuState::CompareSel, "EcgMenuCompareSel", "Сравнить выделение...",
        "Сравнить выделенный участок ЭКГ с другими фрагментами исследования" },
    {},
    { &TEcgMenus::EcgMenuSimsView, &TEcgMenuState::SimsView, "EcgMenuSimsView", "Найти все похожие...",
        "Найти все комплексы QRS или фрагменты ЭКГ, похожие на указанный комплекс или фрагмент" },
    { &TEcgMenus::EcgMenuFindComp, &TEcgMenuState::FindComp, "EcgMenuFindComp", "Найти в «Комплексах»",
        "Найти указанный комплекс QRS в окне просмотра и классификации комплексов" },
    { &TEcgMenus::EcgMenuNewCluster, &TEcgMenuState::NewCluster, "EcgMenuNewCluster", "Создать кластер по образцу...",
        "Создать новый кластер, используя указанный комплекс QRS как образец" },
    { &TEcgMenus::EcgMenuEtalon, &TEcgMenuState::Etalon, "EcgMenuEtalon", "Назначить как эталон",
        "Назначить квант с указанным комплексом QRS как эталонный для анализа ишемии" },
    {},
    { &TEcgMenus::EcgMenuPrintFrgm, &TEcgMenuState::PrintFrgm, "EcgMenuPrintFrgm", "Печать фрагмента...",
        "Печать текущего фрагмента ЭКГ" },
    { &TEcgMenus::EcgMenuAddRep, &TEcgMenuState::AddRep, "EcgMenuAddRep", "Добавить в отчет...",
        "Добавить текущий фрагмент ЭКГ в отчет" },
    {},
    { &TEcgMenus::EcgMenuPhoto, &TEcgMenuState::Photo, "EcgMenuPhoto", "Сделать снимок...",
        "Создать снимок текущего фрагмента ЭКГ в виде файла в формате BMP или JPG" },
};

} // namespace

// Index 0-4 gives the coloured image and 5-9 the grey one of the same class: index 7 is grey and
// takes letter 7 % 5 = 2, which is P. An index outside 0-9 returns the fully transparent image,
// before any colour is looked up.
QImage EcgClassImage(int index, const TColorTable& colors)
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (index < 0 || index >= 10)
        return image;
    const bool grey = index >= 5;
    const char letter = kEcgClassLetters[static_cast<std::size_t>(index % 5)];
    const QColor fill = grey ? QColor(212, 212, 212) : ToQColor(colors.ClassColor(letter));
    const QColor edge = grey ? QColor(160, 160, 160) : fill.darker(170);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(edge);
    painter.setBrush(fill);
    // The half-pixel corners centre the one-pixel edge on whole pixels: it runs from 1.5 to 14.5
    // and so covers pixels 1 to 14, leaving one transparent pixel on every side of the 16.
    painter.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
    QFont font = painter.font();
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    // The letter in black or white, whichever stands out on the fill.
    painter.setPen(grey ? QColor(128, 128, 128) : (fill.lightness() > 140 ? Qt::black : Qt::white));
    painter.drawText(QRect(1, 1, 14, 14), Qt::AlignCenter, QString(QChar(letter)));
    return image;
}

TEcgMenus::TEcgMenus(QWidget* owner, const TColorTable& colors)
    : QObject(owner)
{
    // The three menus are children of the owner and the submenus are children of EcgMenu, so Qt
    // deletes them with their parents and no destructor is needed here.
    EcgMenu = new QMenu(owner);
    EcgMenu->setObjectName(QStringLiteral("EcgMenu"));
    auto* insert = new QMenu(QStringLiteral("Вставить комплекс"), EcgMenu);
    EcgMenuIns = EcgMenu->addMenu(insert);
    EcgMenuIns->setObjectName(QStringLiteral("EcgMenuIns"));
    EcgMenuIns->setStatusTip(QStringLiteral("Вставить комплекс QRS в неразмеченной позиции"));
    auto* type = new QMenu(QStringLiteral("Тип комплекса"), EcgMenu);
    EcgMenuType = EcgMenu->addMenu(type);
    EcgMenuType->setObjectName(QStringLiteral("EcgMenuType"));
    EcgMenuType->setStatusTip(QStringLiteral("Изменить тип комплекса QRS или выделенных комплексов QRS"));
    // The items of the five classes in a menu, each named with its letter after the menu.
    const auto classItems
        = [this](QMenu* menu, std::array<QAction*, 5>& items, const QString& name, const QString& hint) {
              for (std::size_t item = 0; item < items.size(); ++item) {
                  // The null name makes addItem skip the object name, which is composed on the
                  // next line: "EcgMenuIns" with the first letter gives "EcgMenuInsN".
                  items[item] = addItem(menu, nullptr, EcgClassCaption(static_cast<int>(item)), hint);
                  items[item]->setObjectName(name + QChar(kEcgClassLetters[item]));
              }
          };
    classItems(insert, EcgMenuInsItems, QStringLiteral("EcgMenuIns"), EcgMenuIns->statusTip());
    classItems(type, EcgMenuTypeItems, QStringLiteral("EcgMenuType"), EcgMenuType->statusTip());
    EcgMenuDel = addItem(EcgMenu, "EcgMenuDel", QStringLiteral("Удалить комплекс"),
        QStringLiteral("Удалить комплекс QRS или выделенные комплексы QRS"));
    EcgMenu->addSeparator();
    auto* violate = new QMenu(QStringLiteral("Нарушение"), EcgMenu);
    EcgMenuViolate = EcgMenu->addMenu(violate);
    EcgMenuViolate->setObjectName(QStringLiteral("EcgMenuViolate"));
    for (int item = 0; item < kRhythmItemCount; ++item) {
        const auto which = static_cast<TRhythmItem>(item);
        // A separator sets the deleting item apart from the rhythm items before it.
        if (which == TRhythmItem::DelVio)
            violate->addSeparator();
        QAction* action = addItem(violate, RhythmItemName(which), RhythmItemCaption(which), kRhythmHint);
        // DelVio and Artefact act as plain commands; the other rhythm items can carry a check
        // mark, which apply sets from the state's Checked.
        action->setCheckable(which != TRhythmItem::DelVio && which != TRhythmItem::Artefact);
        EcgMenuRhythm[static_cast<std::size_t>(item)] = action;
    }
    EcgMenu->addSeparator();
    for (const TStripCommand& item : kStripCommands) {
        if (item.Member == nullptr)
            EcgMenu->addSeparator();
        else
            this->*item.Member
                = addItem(EcgMenu, item.Name, QString::fromUtf8(item.Caption), QString::fromUtf8(item.Hint));
    }
    // This has to follow the loop that creates the action. Without it apply would ignore the
    // Checked value of this item, since it passes that on to checkable actions alone.
    EcgMenuSelComp->setCheckable(true);

    HeaderMenu = new QMenu(owner);
    HeaderMenu->setObjectName(QStringLiteral("HeaderMenu"));
    classItems(HeaderMenu, HeaderMenuItems, QStringLiteral("HeaderMenu"), QStringLiteral("Изменить тип комплекса QRS"));
    HeaderMenu->addSeparator();
    HeaderMenuDel = addItem(
        HeaderMenu, "HeaderMenuDel", QStringLiteral("Удалить комплекс"), QStringLiteral("Удалить комплекс QRS"));

    QuickMenu = new QMenu(owner);
    QuickMenu->setObjectName(QStringLiteral("QuickMenu"));
    QuickMenuTitle = new QWidgetAction(QuickMenu);
    QuickMenuTitle->setObjectName(QStringLiteral("QuickMenuTitle"));
    auto* title = new TQuickMenuTitleWidget(QuickMenu);
    // The title takes the page's font here, which may differ from the font it was given as a child
    // of the menu.
    QFont bold = owner->font();
    bold.setBold(true);
    title->setFont(bold);
    QuickMenuTitle->setDefaultWidget(title);
    // Disabled, so that the title cannot be picked like a command.
    QuickMenuTitle->setEnabled(false);
    QuickMenuTitle->setStatusTip(kQuickHint);
    QuickMenu->addAction(QuickMenuTitle);
    QuickMenu->addSeparator();
    classItems(QuickMenu, QuickMenuItems, QStringLiteral("QuickMenu"), kQuickHint);
    QuickMenu->addSeparator();
    QuickMenuDel = addItem(QuickMenu, "QuickMenuDel", QStringLiteral("Удалить комплекс"), kQuickHint);
    // Comes last because it sets icons on the class items of all the menus, which must exist by
    // now.
    ApplyColors(colors);
}

// Appends an action to the menu and returns it; the menu owns it. A null name leaves the object
// name for the caller to set.
QAction* TEcgMenus::addItem(QMenu* menu, const char* name, const QString& caption, const QString& hint)
{
    QAction* action = menu->addAction(caption);
    if (name != nullptr)
        action->setObjectName(QString::fromLatin1(name));
    action->setStatusTip(hint);
    // The keys reach the page as the main window's key events; a shortcut here is only shown.
    action->setShortcutContext(Qt::WidgetShortcut);
    return action;
}

// Redraws all ten images but puts only the coloured five on the items. A header item that was
// showing its grey image turns coloured here until ApplyHeaderMenu chooses again at the next
// popup.
void TEcgMenus::ApplyColors(const TColorTable& colors)
{
    for (int index = 0; index < 10; ++index)
        m_images[static_cast<std::size_t>(index)] = EcgClassImage(index, colors);
    for (std::size_t item = 0; item < 5; ++item) {
        const QIcon icon = iconOf(m_images[item]);
        EcgMenuInsItems[item]->setIcon(icon);
        EcgMenuTypeItems[item]->setIcon(icon);
        HeaderMenuItems[item]->setIcon(icon);
        QuickMenuItems[item]->setIcon(icon);
    }
}

// The insert items get no key, since the same letter already stands for changing the type.
// Switching off assigns an empty sequence, which removes the shown shortcut.
void TEcgMenus::SetHotKeys(bool on)
{
    for (std::size_t item = 0; item < 5; ++item) {
        const QKeySequence key = on ? QKeySequence(kClassKeys[item]) : QKeySequence();
        EcgMenuTypeItems[item]->setShortcut(key);
        HeaderMenuItems[item]->setShortcut(key);
        QuickMenuItems[item]->setShortcut(key);
    }
    const QKeySequence del = on ? QKeySequence(Qt::Key_Delete) : QKeySequence();
    for (QAction* action : { EcgMenuDel, HeaderMenuDel, QuickMenuDel })
        action->setShortcut(del);
}

namespace {

// Checked counts only for checkable actions. An empty caption keeps the present text, so a caption
// set once stays until a later state brings another.
void apply(QAction* action, const TMenuItemState& state)
{
    action->setEnabled(state.Enabled);
    action->setVisible(state.Visible);
    if (action->isCheckable())
        action->setChecked(state.Checked);
    if (!state.Caption.isEmpty())
        action->setText(state.Caption);
}

} // namespace

void TEcgMenus::ApplyEcgMenu(const TEcgMenuState& state)
{
    apply(EcgMenuIns, state.Ins);
    apply(EcgMenuType, state.Type);
    // Only visibility is set per class; whether the types can be used at all is decided by the
    // submenu's own entry above. The insert items have no state of their own either.
    for (std::size_t item = 0; item < 5; ++item)
        EcgMenuTypeItems[item]->setVisible(state.TypeVisible[item]);
    apply(EcgMenuDel, state.Del);
    apply(EcgMenuViolate, state.Violate);
    // The actions were stored by TRhythmItem value, so state.Rhythm has to be filled in that same
    // order.
    for (std::size_t item = 0; item < EcgMenuRhythm.size(); ++item)
        apply(EcgMenuRhythm[item], state.Rhythm[item]);
    for (const TStripCommand& item : kStripCommands)
        if (item.Member != nullptr)
            apply(this->*item.Member, state.*item.State);
}

void TEcgMenus::ApplyHeaderMenu(const THeaderMenuState& state)
{
    for (std::size_t item = 0; item < 5; ++item) {
        QAction* action = HeaderMenuItems[item];
        action->setVisible(state.Visible[item]);
        action->setEnabled(state.ClassEnabled);
        // The grey image of a class lies five places after its coloured one: for V, item 1, the
        // disabled header shows image 6.
        action->setIcon(iconOf(m_images[state.ClassEnabled ? item : item + 5]));
    }
    HeaderMenuDel->setEnabled(state.DelEnabled);
}

// The tag is kept so that whoever handles a triggered item can still tell what the menu was opened
// for. Items are only shown or hidden here, never disabled.
void TEcgMenus::ApplyQuickMenu(const TQuickMenuState& state)
{
    QuickTag = state.Tag;
    // The cast holds because the constructor made this widget the action's default widget;
    // replacing it with another type would break this line.
    static_cast<TQuickMenuTitleWidget*>(QuickMenuTitle->defaultWidget())->SetCaption(state.Title);
    for (std::size_t item = 0; item < 5; ++item)
        QuickMenuItems[item]->setVisible(state.Visible[item]);
    QuickMenuDel->setVisible(state.DelVisible);
    if (!state.DelCaption.isEmpty())
        QuickMenuDel->setText(state.DelCaption);
}
