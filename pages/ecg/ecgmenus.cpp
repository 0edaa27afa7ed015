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

} // namespace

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
    for (int item = 0; item < 5; ++item) {
        const QString letter { QChar(kEcgClassLetters[static_cast<std::size_t>(item)]) };
        EcgMenuInsItems[static_cast<std::size_t>(item)]
            = addItem(insert, nullptr, EcgClassCaption(item), EcgMenuIns->statusTip());
        EcgMenuInsItems[static_cast<std::size_t>(item)]->setObjectName(QStringLiteral("EcgMenuIns") + letter);
        EcgMenuTypeItems[static_cast<std::size_t>(item)]
            = addItem(type, nullptr, EcgClassCaption(item), EcgMenuType->statusTip());
        EcgMenuTypeItems[static_cast<std::size_t>(item)]->setObjectName(QStringLiteral("EcgMenuType") + letter);
    }
    EcgMenuDel = addItem(EcgMenu, "EcgMenuDel", QStringLiteral("Удалить комплекс"),
        QStringLiteral("Удалить комплекс QRS или выделенные комплексы QRS"));
    EcgMenu->addSeparator();
    auto* violate = new QMenu(QStringLiteral("Нарушение"), EcgMenu);
    EcgMenuViolate = EcgMenu->addMenu(violate);
    EcgMenuViolate->setObjectName(QStringLiteral("EcgMenuViolate"));
    for (int item = 0; item < kRhythmItemCount; ++item) {
        const auto which = static_cast<TRhythmItem>(item);
        if (which == TRhythmItem::DelVio)
            violate->addSeparator();
        QAction* action = addItem(violate, RhythmItemName(which), RhythmItemCaption(which), kRhythmHint);
        action->setCheckable(which != TRhythmItem::DelVio && which != TRhythmItem::Artefact);
        EcgMenuRhythm[static_cast<std::size_t>(item)] = action;
    }
    EcgMenu->addSeparator();
    EcgMenuStartSel = addItem(
        EcgMenu, "EcgMenuStartSel", QStringLiteral("Начать выделение"), QStringLiteral("Начать выделение участка ЭКГ"));
    EcgMenuEndSel = addItem(EcgMenu, "EcgMenuEndSel", QStringLiteral("Завершить выделение"),
        QStringLiteral("Завершить выделение участка ЭКГ"));
    EcgMenuSelComp = addItem(EcgMenu, "EcgMenuSelComp", QStringLiteral("Выделить комплекс"),
        QStringLiteral("Выделить одиночный комплекс QRS под указателем мыши"));
    EcgMenuSelComp->setCheckable(true);
    EcgMenuClearSel
        = addItem(EcgMenu, "EcgMenuClearSel", QStringLiteral("Снять выделение"), QStringLiteral("Снять выделение"));
    EcgMenuCompareSel = addItem(EcgMenu, "EcgMenuCompareSel", QStringLiteral("Сравнить выделение..."),
        QStringLiteral("Сравнить выделенный участок ЭКГ с другими фрагментами исследования"));
    EcgMenu->addSeparator();
    EcgMenuSimsView = addItem(EcgMenu, "EcgMenuSimsView", QStringLiteral("Найти все похожие..."),
        QStringLiteral("Найти все комплексы QRS или фрагменты ЭКГ, похожие на указанный комплекс или фрагмент"));
    EcgMenuFindComp = addItem(EcgMenu, "EcgMenuFindComp", QStringLiteral("Найти в «Комплексах»"),
        QStringLiteral("Найти указанный комплекс QRS в окне просмотра и классификации комплексов"));
    EcgMenuNewCluster = addItem(EcgMenu, "EcgMenuNewCluster", QStringLiteral("Создать кластер по образцу..."),
        QStringLiteral("Создать новый кластер, используя указанный комплекс QRS как образец"));
    EcgMenuEtalon = addItem(EcgMenu, "EcgMenuEtalon", QStringLiteral("Назначить как эталон"),
        QStringLiteral("Назначить квант с указанным комплексом QRS как эталонный для анализа ишемии"));
    EcgMenu->addSeparator();
    EcgMenuPrintFrgm = addItem(EcgMenu, "EcgMenuPrintFrgm", QStringLiteral("Печать фрагмента..."),
        QStringLiteral("Печать текущего фрагмента ЭКГ"));
    EcgMenuAddRep = addItem(EcgMenu, "EcgMenuAddRep", QStringLiteral("Добавить в отчет..."),
        QStringLiteral("Добавить текущий фрагмент ЭКГ в отчет"));
    EcgMenu->addSeparator();
    EcgMenuPhoto = addItem(EcgMenu, "EcgMenuPhoto", QStringLiteral("Сделать снимок..."),
        QStringLiteral("Создать снимок текущего фрагмента ЭКГ в виде файла в формате BMP или JPG"));

    HeaderMenu = new QMenu(owner);
    HeaderMenu->setObjectName(QStringLiteral("HeaderMenu"));
    for (int item = 0; item < 5; ++item) {
        HeaderMenuItems[static_cast<std::size_t>(item)]
            = addItem(HeaderMenu, nullptr, EcgClassCaption(item), QStringLiteral("Изменить тип комплекса QRS"));
        HeaderMenuItems[static_cast<std::size_t>(item)]->setObjectName(
            QStringLiteral("HeaderMenu") + QChar(kEcgClassLetters[static_cast<std::size_t>(item)]));
    }
    HeaderMenu->addSeparator();
    HeaderMenuDel = addItem(
        HeaderMenu, "HeaderMenuDel", QStringLiteral("Удалить комплекс"), QStringLiteral("Удалить комплекс QRS"));

    QuickMenu = new QMenu(owner);
    QuickMenu->setObjectName(QStringLiteral("QuickMenu"));
    QuickMenuTitle = new QWidgetAction(QuickMenu);
    QuickMenuTitle->setObjectName(QStringLiteral("QuickMenuTitle"));
    auto* title = new TQuickMenuTitleWidget(QuickMenu);
    QFont bold = owner->font();
    bold.setBold(true);
    title->setFont(bold);
    QuickMenuTitle->setDefaultWidget(title);
    QuickMenuTitle->setEnabled(false);
    QuickMenuTitle->setStatusTip(kQuickHint);
    QuickMenu->addAction(QuickMenuTitle);
    QuickMenu->addSeparator();
    for (int item = 0; item < 5; ++item) {
        QuickMenuItems[static_cast<std::size_t>(item)] = addItem(QuickMenu, nullptr, EcgClassCaption(item), kQuickHint);
        QuickMenuItems[static_cast<std::size_t>(item)]->setObjectName(
            QStringLiteral("QuickMenu") + QChar(kEcgClassLetters[static_cast<std::size_t>(item)]));
    }
    QuickMenu->addSeparator();
    QuickMenuDel = addItem(QuickMenu, "QuickMenuDel", QStringLiteral("Удалить комплекс"), kQuickHint);
    ApplyColors(colors);
}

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
    for (std::size_t item = 0; item < 5; ++item)
        EcgMenuTypeItems[item]->setVisible(state.TypeVisible[item]);
    apply(EcgMenuDel, state.Del);
    apply(EcgMenuViolate, state.Violate);
    for (std::size_t item = 0; item < EcgMenuRhythm.size(); ++item)
        apply(EcgMenuRhythm[item], state.Rhythm[item]);
    apply(EcgMenuStartSel, state.StartSel);
    apply(EcgMenuEndSel, state.EndSel);
    apply(EcgMenuSelComp, state.SelComp);
    apply(EcgMenuClearSel, state.ClearSel);
    apply(EcgMenuCompareSel, state.CompareSel);
    apply(EcgMenuSimsView, state.SimsView);
    apply(EcgMenuFindComp, state.FindComp);
    apply(EcgMenuNewCluster, state.NewCluster);
    apply(EcgMenuEtalon, state.Etalon);
    apply(EcgMenuPrintFrgm, state.PrintFrgm);
    apply(EcgMenuAddRep, state.AddRep);
    apply(EcgMenuPhoto, state.Photo);
}

void TEcgMenus::ApplyHeaderMenu(const THeaderMenuState& state)
{
    for (std::size_t item = 0; item < 5; ++item) {
        QAction* action = HeaderMenuItems[item];
        action->setVisible(state.Visible[item]);
        action->setEnabled(state.ClassEnabled);
        action->setIcon(iconOf(m_images[state.ClassEnabled ? item : item + 5]));
    }
    HeaderMenuDel->setEnabled(state.DelEnabled);
}

void TEcgMenus::ApplyQuickMenu(const TQuickMenuState& state)
{
    QuickTag = state.Tag;
    static_cast<TQuickMenuTitleWidget*>(QuickMenuTitle->defaultWidget())->SetCaption(state.Title);
    for (std::size_t item = 0; item < 5; ++item)
        QuickMenuItems[item]->setVisible(state.Visible[item]);
    QuickMenuDel->setVisible(state.DelVisible);
    if (!state.DelCaption.isEmpty())
        QuickMenuDel->setText(state.DelCaption);
}
