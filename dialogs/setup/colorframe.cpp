/*
 * Lets the user recolour the entries of a colour table on a working copy. A swatch click and the
 * colour dialog both end in takeColor, which changes the selected entry in Model and refreshes the
 * list and the sample; the default button resets the whole copy. The list lines hold only an entry
 * number and a caption, and their colours are read from Model while painting. Init has to run
 * before the list shows anything, and the program's table changes only in Apply.
 */
#include "dialogs/setup/colorframe.h"

#include <QColorDialog>
#include <QFrame>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "dialogs/common/listlinepainter.h"
#include "widgets/controls/bevelbox.h"
#include "foundation/appsettings.h"
#include "foundation/settings.h"
#include "gui/paint/colormath.h"

namespace {

// A step of 20 with boxes of 18 leaves 2 pixels between neighbours, and five steps make up
// kSideWidth.
constexpr int kSwatchStep = 20;
constexpr int kSwatchBox = 18;
constexpr int kSwatchSize = 14;
constexpr int kSideWidth = 100; // the swatches' four rows of five
constexpr int kLineHeight = 16;

} // namespace

// A 14 x 14 swatch in its borderless 18 x 18 box; a click picks its colour.
class TColorFrame::TSwatch : public QWidget
{
public:
    TSwatch(TColorFrame& frame, int index, QWidget* parent)
        : QWidget(parent)
        , m_frame(frame)
        , m_index(index)
    {
        setCursor(Qt::PointingHandCursor);
        setFixedSize(kSwatchBox, kSwatchBox);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // (18 - 14) / 2 = 2 pixels of margin on each side. The margin belongs to the widget, so a
        // click on it counts too.
        const int inset = (kSwatchBox - kSwatchSize) / 2;
        // The colour is asked for at each painting, so the desktop swatch follows a changed
        // palette.
        painter.fillRect(QRect(inset, inset, kSwatchSize, kSwatchSize), ToQColor(m_frame.SwatchColor(m_index)));
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Qt sends the release to the widget that was pressed, even when the pointer has left it.
        // The rect test lets the user drag off the swatch to call the click off.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_frame.PaintBoxClick(m_index);
    }

private:
    TColorFrame& m_frame;
    int m_index;
};

TColorFrame::TColorFrame(QWidget* parent)
    : QWidget(parent)
    , PickColor([this](const QColor& initial) -> std::optional<QColor> {
        // QColorDialog returns an invalid colour when the user cancels; it becomes an empty
        // optional, which ButtomCustomClick takes as no change.
        const QColor chosen = QColorDialog::getColor(initial, this);
        return chosen.isValid() ? std::optional<QColor>(chosen) : std::nullopt;
    })
{
    setObjectName(QStringLiteral("ColorFrame"));
    BevelBox = new TBevelBox(QStringLiteral("Цветовая схема"), this);
    ListBox = new QListWidget(BevelBox);
    // Each line: its name after a framed square of the entry's colour.
    ListBox->setItemDelegate(new TListLinePainter(
        [this](QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) {
            const bool selected = (option.state & QStyle::State_Selected) != 0;
            const QPalette& palette = option.palette;
            painter.fillRect(option.rect, palette.color(selected ? QPalette::Highlight : QPalette::Base));
            // The entry number comes from the item, not from its row, because the two part after
            // row 46: row 47 is entry 65.
            const int entry = index.data(Qt::UserRole).toInt();
            DrawColorListLine(painter, option.rect,
                entry <= TColorTable::kCount - 1 ? std::optional(ToQColor(Model.Working.Color(entry))) : std::nullopt,
                index.data().toString(), palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        },
        kLineHeight, ListBox));
    ListBox->setUniformItemSizes(true);
    connect(ListBox, &QListWidget::currentRowChanged, this, [this] { ListBoxClick(); });
    ShapeSample = new QFrame(BevelBox);
    ShapeSample->setFrameStyle(QFrame::Box | QFrame::Plain);
    ShapeSample->setAutoFillBackground(true);
    // Each swatch keeps its index, by which it asks the frame for its colour and reports its
    // click.
    for (int swatch = 0; swatch < TColorSchemeModel::kSwatchCount; ++swatch)
        PaintColor[swatch] = new TSwatch(*this, swatch, BevelBox);
    ButtomCustom = new QPushButton(QStringLiteral("Другой..."), BevelBox);
    ButtonDefault = new QPushButton(QStringLiteral("По умолчанию"), BevelBox);
    connect(ButtomCustom, &QPushButton::clicked, this, [this] { ButtomCustomClick(); });
    connect(ButtonDefault, &QPushButton::clicked, this, [this] { ButtonDefaultClick(); });
    resize(359, 182);
}

void TColorFrame::resizeEvent(QResizeEvent*)
{
    // The box covers the whole frame and is the parent of the other controls, so their places
    // below are counted from its corner.
    BevelBox->setGeometry(rect());
    const int top = BevelBox->FrameTop() + 12;
    // At the initial width of 359 the right column starts at 359 - 10 - 100 = 249, and the list,
    // from 10 and 229 wide, ends 10 pixels before it.
    const int side = width() - 10 - kSideWidth;
    ListBox->setGeometry(10, top, side - 20, height() - top - 10);
    ShapeSample->setGeometry(side, top, kSideWidth, 20);
    // Five swatches to a row: swatch 7 is in column 2 of row 1, at side + 39 and top + 46.
    for (int swatch = 0; swatch < TColorSchemeModel::kSwatchCount; ++swatch)
        PaintColor[swatch]->move(side + (swatch % 5) * kSwatchStep - 1, top + 26 + (swatch / 5) * kSwatchStep);
    // Counted from the bottom: two buttons of 23, 4 between them and a margin of 10. At height 182
    // they start at 122 and 149.
    const int buttons = height() - 10 - 2 * 23 - 4;
    ButtomCustom->setGeometry(side, buttons, kSideWidth, 23);
    ButtonDefault->setGeometry(side, buttons + 27, kSideWidth, 23);
}

void TColorFrame::Init(const TColorTable& current)
{
    // Emptied first, so a repeated Init does not double the lines.
    ListBox->clear();
    for (const int entry : TColorSchemeModel::ListedEntries()) {
        auto* item = new QListWidgetItem(QString::fromUtf8(
            TColorTable::Caption(entry).data(), static_cast<qsizetype>(TColorTable::Caption(entry).size())));
        item->setData(Qt::UserRole, entry);
        ListBox->addItem(item);
    }
    // Has to come before the selection, as selecting a line shows its colour from the working
    // copy.
    Model.Init(current);
    ListBox->setCurrentRow(0);
    // Called directly so that the sample is right whether or not setCurrentRow reported a change.
    ListBoxClick();
}

bool TColorFrame::Apply(TColorTable& current, TAppSettings& settings, TSettingsStore& store) const
{
    return Model.Apply(current, settings, store);
}

// Works on the program's own table, settings and store, for callers that do not pass theirs.
bool TColorFrame::Apply() const
{
    return Apply(ColorTable(), AppSettings(), ProcessSettingsStore());
}

int TColorFrame::SelectedEntry() const
{
    const QListWidgetItem* item = ListBox->currentItem();
    return item != nullptr ? item->data(Qt::UserRole).toInt() : -1;
}

TColor TColorFrame::SwatchColor(int swatch) const
{
    // Tested before the table is read, so the 0x000000 kept there for this swatch is not shown. An
    // index out of range gives 0, black.
    if (swatch == TColorSchemeModel::kDesktopSwatch)
        return FromQColor(palette().color(QPalette::Window));
    return swatch >= 0 && swatch < TColorSchemeModel::kSwatchCount ? TColorSchemeModel::Swatches[swatch] : 0;
}

// Needs a selected line; both callers check for one. The colour goes into the sample's palette,
// where ButtomCustomClick later reads it as the starting colour.
void TColorFrame::showSample()
{
    QPalette palette = ShapeSample->palette();
    palette.setColor(QPalette::Window, ToQColor(Model.Working.Color(SelectedEntry())));
    ShapeSample->setPalette(palette);
}

void TColorFrame::ListBoxClick()
{
    if (SelectedEntry() >= 0)
        showSample();
}

void TColorFrame::takeColor(TColor color)
{
    if (SelectedEntry() < 0)
        return;
    Model.SetColor(SelectedEntry(), color);
    // The items themselves have not changed, so Qt would not repaint the list without this call.
    ListBox->viewport()->update();
    showSample();
}

void TColorFrame::PaintBoxClick(int swatch)
{
    takeColor(SwatchColor(swatch));
}

void TColorFrame::ButtomCustomClick()
{
    // Calling an empty std::function would throw, so without a picker the button does nothing.
    if (!PickColor)
        return;
    if (const std::optional<QColor> chosen = PickColor(ShapeSample->palette().color(QPalette::Window)))
        takeColor(FromQColor(*chosen));
}

void TColorFrame::ButtonDefaultClick()
{
    // Resets the entries that the list does not offer as well, not just the selected one. Nothing
    // is stored until Apply.
    Model.SetDefaults();
    ListBox->viewport()->update();
    ListBoxClick();
}
