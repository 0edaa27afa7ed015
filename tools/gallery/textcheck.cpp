#include "tools/gallery/textcheck.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPicture>
#include <QPushButton>
#include <QMetaProperty>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionHeader>
#include <QTextDocument>
#include <QToolButton>

#include "gui/paint/textrecorder.h"

namespace gallery {

const std::vector<IntendedShortForm> kIntendedShortForms = {
    { QStringLiteral("Гистограмма распределен…"), "the trends page's caption beside its histogram switch, narrow" },
    { QStringLiteral("Диапазонов гистогра…"), "the trends and HRV pages' caption beside the range count, narrow" },
    { QStringLiteral("Показать числовые значен…"), "the trends page's caption beside its values switch, narrow" },
    { QStringLiteral("Параметры гистогра…"), "the HRV page's caption over its histogram settings, narrow" },
    { QStringLiteral("…"), "the trend histogram's axis title of a kind without a histogram" },
    { QStringLiteral("База данных: …*"), "the study lists' data folder, shortened at its start to the room" },
    { QStringLiteral("[…*"), "the patient look-up's data folder, shortened at its start to the room" },
};

namespace {

constexpr QChar kEllipsis(0x2026);

bool Intended(const QString& text)
{
    return std::any_of(kIntendedShortForms.begin(), kIntendedShortForms.end(), [&](const IntendedShortForm& form) {
        const QString drawn = text.trimmed();
        return form.Text.endsWith(QLatin1Char('*')) ? drawn.startsWith(form.Text.chopped(1)) : drawn == form.Text;
    });
}

// What `widget` draws of itself, each text where it falls, read back from a recording of its
// painting: the recording keeps what the painter's clip hides, and the clip.
std::vector<gui::TextRecorder::Text> TextsDrawn(const QWidget& widget)
{
    if (widget.size().isEmpty())
        return {};
    QPicture picture;
    const_cast<QWidget&>(widget).render(&picture, QPoint(), QRegion(), QWidget::RenderFlags());
    return gui::TextRecorder::Read(picture, widget.size(), 96);
}

QStringList TextsPainted(const QWidget& widget)
{
    QStringList texts;
    for (const gui::TextRecorder::Text& text : TextsDrawn(widget))
        texts.append(text.text);
    return texts;
}

// The scroll area whose viewport `widget` is, if it is one.
const QAbstractScrollArea* ScrollingAreaOf(const QWidget& widget)
{
    const auto* area = qobject_cast<const QAbstractScrollArea*>(widget.parentWidget());
    return area != nullptr && area->viewport() == &widget ? area : nullptr;
}

// The user can scroll `area` that way: what it draws past its viewport's edge comes into view.
bool Scrolls(const QAbstractScrollArea& area, Qt::Orientation way)
{
    const QScrollBar* bar = way == Qt::Horizontal ? area.horizontalScrollBar() : area.verticalScrollBar();
    const Qt::ScrollBarPolicy policy
        = way == Qt::Horizontal ? area.horizontalScrollBarPolicy() : area.verticalScrollBarPolicy();
    return policy != Qt::ScrollBarAlwaysOff && bar->maximum() > bar->minimum();
}

// The part of `widget` that shows, in its own coordinates: its rectangle as its ancestors up to its
// window clip it. Past a scroll area's viewport the ways it scrolls are left open: what lies
// beyond the viewport that way comes into view.
QRectF VisibleArea(const QWidget& widget)
{
    constexpr double far = 1e7;
    QRectF area(-far, -far, 2 * far, 2 * far);
    bool across = false; // a scroll area on the way scrolls across
    bool down = false; // or down
    QPoint offset; // where `widget` stands in the level's coordinates
    for (const QWidget* level = &widget; level != nullptr; level = level->parentWidget()) {
        if (const QAbstractScrollArea* scrolling = ScrollingAreaOf(*level)) {
            across = across || Scrolls(*scrolling, Qt::Horizontal);
            down = down || Scrolls(*scrolling, Qt::Vertical);
        }
        QRectF clip = QRectF(level->rect()).translated(-offset);
        if (across) {
            clip.setLeft(-far);
            clip.setRight(far);
        }
        if (down) {
            clip.setTop(-far);
            clip.setBottom(far);
        }
        area &= clip;
        if (level->isWindow())
            break;
        offset += level->pos();
    }
    return area;
}

// The texts as the widget drew them: the runs of one line that the painter split (by script, by
// font) joined again, then a line drawn again in the same place under another clip taken once.
std::vector<gui::TextRecorder::Text> JoinedRuns(const std::vector<gui::TextRecorder::Text>& runs)
{
    std::vector<gui::TextRecorder::Text> joined;
    for (const gui::TextRecorder::Text& run : runs) {
        if (!joined.empty()) {
            gui::TextRecorder::Text& last = joined.back();
            if (std::abs(last.at.y() - run.at.y()) < 0.5 && std::abs(last.box.right() - run.box.left()) < 1.0) {
                last.text += run.text;
                last.box |= run.box;
                last.clip |= run.clip;
                continue;
            }
        }
        joined.push_back(run);
    }
    // A heading over joined cells, drawn whole in each cell's clip: what shows of it is what shows
    // in any. Only whole lines compare: a heading's runs fall in the same places in every cell.
    std::vector<gui::TextRecorder::Text> lines;
    for (const gui::TextRecorder::Text& line : joined) {
        const auto again = std::find_if(lines.begin(), lines.end(), [&](const gui::TextRecorder::Text& earlier) {
            return earlier.text == line.text && earlier.at == line.at && !earlier.clip.isNull() && !line.clip.isNull();
        });
        if (again != lines.end())
            again->clip |= line.clip;
        else
            lines.push_back(line);
    }
    return lines;
}

// The painter's clip of a text `widget` drew, but for the edges of a scroll area's viewport the
// way it scrolls: those edges hide only what scrolling brings into view.
QRectF ClipBeyondScrolling(const QWidget& widget, QRectF clip)
{
    const QAbstractScrollArea* area = ScrollingAreaOf(widget);
    if (area == nullptr || clip.isNull())
        return clip;
    constexpr double far = 1e7;
    const QRectF edges(widget.rect());
    if (Scrolls(*area, Qt::Horizontal)) {
        if (clip.left() <= edges.left() + 0.5)
            clip.setLeft(-far);
        if (clip.right() >= edges.right() - 0.5)
            clip.setRight(far);
    }
    if (Scrolls(*area, Qt::Vertical)) {
        if (clip.top() <= edges.top() + 0.5)
            clip.setTop(-far);
        if (clip.bottom() >= edges.bottom() - 0.5)
            clip.setBottom(far);
    }
    return clip;
}

// A line a pixel or two taller than its box loses nothing the eye reads (the font's leading); more
// cuts the letters' feet.
constexpr int kHeightSlack = 2;

QString WidgetName(const QWidget& widget)
{
    QString name = QString::fromLatin1(widget.metaObject()->className());
    if (!widget.objectName().isEmpty())
        name += QStringLiteral(" '") + widget.objectName() + QLatin1Char('\'');
    return name;
}

// The text as drawn: mnemonic marks taken out, "&&" left as one "&".
QString ShownText(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

int TextWidth(const QFontMetrics& metrics, const QString& text)
{
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

class Finder
{
public:
    std::vector<ClippedText> Found;

    void Note(const QWidget& widget, const QString& text, int needed, int room)
    {
        if (needed > room) {
            Found.push_back({ WidgetName(widget), text, needed, room, false, {} });
            m_cutting.insert(&widget);
        }
    }

    // The texts `widget` draws partly past the edge of what shows of it: past its own edge, or
    // past an ancestor's that holds it in too small a room. A text wholly out of sight is no cut
    // text (a chart draws its whole axis and lets the clip keep the part in view), nor what a
    // scroll area brings into view. A widget another check has found cutting is told once.
    void Outside(const QWidget& widget)
    {
        if (qobject_cast<const QLineEdit*>(&widget) != nullptr)
            return; // a typed text scrolls within its box
        const QRectF shown = VisibleArea(widget);
        if (shown.isEmpty())
            return;
        const QAbstractScrollArea* owner = ScrollingAreaOf(widget);
        const QWidget& told = owner != nullptr ? *owner : widget;
        if (m_cutting.count(&told) != 0)
            return;
        const QString name = WidgetName(told);
        for (const gui::TextRecorder::Text& text : JoinedRuns(TextsDrawn(widget))) {
            if (text.text.trimmed().isEmpty() || text.box.isEmpty())
                continue;
            const QRectF clip = ClipBeyondScrolling(widget, text.clip);
            const QRectF seen = text.box & (clip.isNull() ? shown : shown & clip);
            if (seen.isEmpty())
                continue;
            // A pixel of the advance (the last letter's bearing) or of the line (its leading) lost
            // shows nothing missing; more takes the feet of the letters or their descenders.
            const auto pixels = [](double length) { return static_cast<int>(std::lround(length)); };
            if (text.box.width() - seen.width() > 1.0)
                Found.push_back({ name, text.text, pixels(text.box.width()), pixels(seen.width()), false, {} });
            else if (text.box.height() - seen.height() > 1.0)
                Found.push_back({ name, text.text, pixels(text.box.height()), pixels(seen.height()), false, {} });
        }
    }

    // A text is cut as well where a control stacked above it (a later sibling) covers part of
    // it: `span` is where the text stands, in the widget's own coordinates.
    void Covered(const QWidget& widget, const QString& text, const QRect& span)
    {
        const QWidget* parent = widget.parentWidget();
        if (parent == nullptr || span.isEmpty())
            return;
        const QRect placed = span.translated(widget.pos());
        const QObjectList& siblings = parent->children();
        for (qsizetype at = siblings.indexOf(const_cast<QWidget*>(&widget)) + 1; at < siblings.size(); ++at) {
            const auto* above = qobject_cast<const QWidget*>(siblings[at]);
            if (above == nullptr || above->isWindow() || !above->isVisible() || !IsControl(*above))
                continue;
            const QRect hidden = placed.intersected(above->geometry());
            if (hidden.isEmpty())
                continue;
            // The room the text keeps: what lies left of the cover (or right of it, or none).
            const int room = hidden.left() > placed.left() ? hidden.left() - placed.left()
                : hidden.right() < placed.right()          ? placed.right() - hidden.right()
                                                           : 0;
            Found.push_back({ WidgetName(widget) + QStringLiteral(" (under ") + WidgetName(*above) + QLatin1Char(')'),
                text, span.width(), room, false, {} });
            m_cutting.insert(&widget);
            return;
        }
    }

    // The controls that paint their whole rectangle: labels, check boxes, flat buttons and sliders
    // leave what lies under them seen (their own texts are checked on their own).
    static bool IsControl(const QWidget& widget)
    {
        if (widget.autoFillBackground())
            return true;
        if (const auto* tool = qobject_cast<const QToolButton*>(&widget))
            return !tool->autoRaise();
        return qobject_cast<const QPushButton*>(&widget) != nullptr
            || qobject_cast<const QComboBox*>(&widget) != nullptr
            || qobject_cast<const QAbstractSpinBox*>(&widget) != nullptr
            || qobject_cast<const QLineEdit*>(&widget) != nullptr
            || qobject_cast<const QAbstractItemView*>(&widget) != nullptr;
    }

    // Where a text of `size` stands in `room` by its alignment.
    static QRect Span(const QRect& room, QSize size, Qt::Alignment alignment)
    {
        size = size.boundedTo(room.size());
        int left = room.left();
        if ((alignment & Qt::AlignRight) != 0)
            left = room.right() + 1 - size.width();
        else if ((alignment & Qt::AlignHCenter) != 0)
            left = room.left() + (room.width() - size.width()) / 2;
        int top = room.top();
        if ((alignment & Qt::AlignBottom) != 0)
            top = room.bottom() + 1 - size.height();
        else if ((alignment & Qt::AlignTop) == 0)
            top = room.top() + (room.height() - size.height()) / 2;
        return QRect(QPoint(left, top), size);
    }

    void Label(const QLabel& label)
    {
        if (label.text().trimmed().isEmpty() || !label.pixmap().isNull())
            return;
        const QRect room
            = label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
        if (label.wordWrap()) {
            Note(label, label.text(), label.heightForWidth(label.width()) - kHeightSlack, label.height());
            return;
        }
        int width = 0;
        int height = 0;
        if (label.textFormat() == Qt::RichText
            || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()))) {
            QTextDocument document;
            document.setDefaultFont(label.font());
            document.setDocumentMargin(0);
            document.setHtml(label.text());
            width = static_cast<int>(std::ceil(document.idealWidth()));
            height = static_cast<int>(std::ceil(document.size().height()));
        } else {
            const QString text = label.buddy() != nullptr ? ShownText(label.text()) : label.text();
            const QFontMetrics metrics = label.fontMetrics();
            width = TextWidth(metrics, text);
            height = metrics.height() * static_cast<int>(text.count(QLatin1Char('\n')) + 1);
        }
        const int indent = label.indent() > 0 ? label.indent() : 0;
        Note(label, label.text(), width + indent, room.width());
        Note(label, label.text(), height - kHeightSlack, room.height());
        Covered(label, label.text(), Span(room.adjusted(indent, 0, 0, 0), QSize(width, height), label.alignment()));
    }

    void Button(const QAbstractButton& button)
    {
        const QString text = ShownText(button.text());
        if (text.trimmed().isEmpty())
            return;
        const QFontMetrics metrics = button.fontMetrics();
        const int width = TextWidth(metrics, text);
        QStyleOptionButton option;
        option.initFrom(&button);
        option.text = button.text();
        option.icon = button.icon();
        option.iconSize = button.iconSize();
        QRect room;
        if (qobject_cast<const QCheckBox*>(&button) != nullptr)
            room = button.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, &button);
        else if (qobject_cast<const QRadioButton*>(&button) != nullptr)
            room = button.style()->subElementRect(QStyle::SE_RadioButtonContents, &option, &button);
        else if (qobject_cast<const QPushButton*>(&button) != nullptr) {
            room = button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
            if (!button.icon().isNull())
                room.setWidth(room.width() - button.iconSize().width() - 4);
        } else if (const auto* tool = qobject_cast<const QToolButton*>(&button)) {
            if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
                return;
            const int frame = button.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button);
            room = button.rect().adjusted(frame, frame, -frame, -frame);
            if (tool->popupMode() == QToolButton::MenuButtonPopup)
                room.setWidth(
                    room.width() - button.style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, &button));
            if (tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon && !tool->icon().isNull())
                room.setWidth(room.width() - tool->iconSize().width() - 4);
        } else {
            room = button.contentsRect();
        }
        Note(button, button.text(), width, room.width());
        Note(button, button.text(), metrics.height() - kHeightSlack, room.height());
        const bool leftAligned = qobject_cast<const QCheckBox*>(&button) != nullptr
            || qobject_cast<const QRadioButton*>(&button) != nullptr;
        Covered(button, button.text(),
            Span(room, QSize(width, metrics.height()), leftAligned ? Qt::AlignLeft : Qt::AlignHCenter));
    }

    void GroupBox(const QGroupBox& box)
    {
        if (box.title().isEmpty())
            return;
        // The title stands 8 px in from the frame's left end and needs as much on its right.
        Note(box, box.title(), box.fontMetrics().horizontalAdvance(ShownText(box.title())) + 16, box.width());
    }

    void Combo(const QComboBox& combo)
    {
        if (combo.isEditable() || combo.currentText().isEmpty())
            return;
        QStyleOptionComboBox option;
        option.initFrom(&combo);
        option.editable = false;
        option.currentText = combo.currentText();
        const QRect room
            = combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo);
        int width = combo.fontMetrics().horizontalAdvance(combo.currentText());
        if (!combo.itemIcon(combo.currentIndex()).isNull())
            width += combo.iconSize().width() + 4;
        Note(combo, combo.currentText(), width, room.width());
    }

    void Header(const QHeaderView& header)
    {
        const QAbstractItemModel* model = header.model();
        if (model == nullptr)
            return;
        const int margin = header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
        const QFontMetrics metrics = header.fontMetrics();
        for (int logical = 0; logical < header.count(); ++logical) {
            if (header.isSectionHidden(logical) || header.sectionSize(logical) <= 0)
                continue;
            // Only the sections in view: those scrolled away show nothing.
            const int at = header.sectionViewportPosition(logical);
            const int extent
                = header.orientation() == Qt::Horizontal ? header.viewport()->width() : header.viewport()->height();
            if (at + header.sectionSize(logical) <= 0 || at >= extent)
                continue;
            const QString text = model->headerData(logical, header.orientation(), Qt::DisplayRole).toString();
            if (text.trimmed().isEmpty())
                continue;
            const bool across = header.orientation() == Qt::Horizontal;
            const int lines = static_cast<int>(text.count(QLatin1Char('\n')) + 1);
            if (across) {
                Note(header, text, TextWidth(metrics, text) + 2 * margin, header.sectionSize(logical));
                Note(header, text, lines * metrics.height() - kHeightSlack, header.height());
            } else {
                Note(header, text, TextWidth(metrics, text) + 2 * margin, header.width());
            }
        }
    }

    void ItemView(const QAbstractItemView& view)
    {
        const QAbstractItemModel* model = view.model();
        if (model == nullptr || view.textElideMode() == Qt::ElideNone)
            return;
        const QRect shown = view.viewport()->rect();
        const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
        const QFontMetrics metrics = view.fontMetrics();
        // A view that cannot scroll a way cuts at its viewport's edge what lies beyond it: that
        // part is never seen.
        const bool fixedAcross = view.horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff;
        const bool fixedDown = view.verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff;
        // Only the rows in view, from the first one shown down.
        const QModelIndex first = view.indexAt(QPoint(1, 1));
        const int rows = model->rowCount(view.rootIndex());
        for (int row = first.isValid() ? first.row() : 0; row < rows; ++row) {
            const QRect line = view.visualRect(model->index(row, 0, view.rootIndex()));
            if (fixedDown && line.height() > 0 && line.bottom() > shown.bottom()) {
                // A row the view can never scroll into view, or only the top of.
                QString text;
                for (int column = 0; column < model->columnCount(view.rootIndex()) && text.isEmpty(); ++column)
                    text = model->index(row, column, view.rootIndex()).data(Qt::DisplayRole).toString();
                if (!text.isEmpty())
                    Note(view, text, metrics.height() - kHeightSlack, std::max(shown.bottom() - line.top() + 1, 0));
            }
            if (line.top() > shown.bottom()) {
                if (fixedDown)
                    continue;
                break;
            }
            for (int column = 0; column < model->columnCount(view.rootIndex()); ++column) {
                const QModelIndex index = model->index(row, column, view.rootIndex());
                const QRect cell = view.visualRect(index);
                if (!cell.isValid() || cell.right() < 0 || cell.left() > shown.right() || cell.width() <= 2 * margin)
                    continue;
                const QString text = index.data(Qt::DisplayRole).toString();
                if (text.isEmpty() || text.contains(QLatin1Char('\n')))
                    continue;
                int width = metrics.horizontalAdvance(text) + 2 * margin;
                if (!index.data(Qt::DecorationRole).isNull())
                    width += view.iconSize().isValid() ? view.iconSize().width() + margin : 16 + margin;
                if (index.data(Qt::CheckStateRole).isValid())
                    width += view.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &view) + margin;
                const int room = fixedAcross ? std::min(cell.right(), shown.right()) - cell.left() + 1 : cell.width();
                Note(view, text, width, room);
            }
        }
    }

    // The texts the widget draws with an ellipsis: cut short by the style or by the program.
    void Elided(const QWidget& widget)
    {
        QStringList seen;
        for (const QString& text : TextsPainted(widget)) {
            if (!text.contains(kEllipsis) || Intended(text) || seen.contains(text))
                continue;
            seen.append(text);
            ClippedText clipped { WidgetName(widget), text, 0, 0, false, {} };
            clipped.Elided = true;
            Found.push_back(clipped);
        }
    }

    // The texts the widget holds and draws as only their first letters, with no ellipsis to tell:
    // a room of one letter leaves one letter.
    void Truncated(const QWidget& widget)
    {
        const QStringList held = HeldTexts(widget);
        if (held.isEmpty())
            return;
        const std::vector<gui::TextRecorder::Text> drawn = TextsDrawn(widget);
        QString all;
        for (const gui::TextRecorder::Text& text : drawn)
            all += text.text;
        all = WithoutSpaces(all);
        for (const QString& whole : held) {
            const QString wanted = WithoutSpaces(whole);
            if (wanted.isEmpty() || all.contains(wanted))
                continue;
            for (const gui::TextRecorder::Text& text : drawn) {
                const QString part = WithoutSpaces(text.text);
                if (part.isEmpty() || part.contains(kEllipsis) || part.size() >= wanted.size()
                    || !wanted.startsWith(part))
                    continue;
                ClippedText clipped { WidgetName(widget), whole, 0, 0, false, {} };
                clipped.Elided = true;
                clipped.Shown = text.text.trimmed();
                Found.push_back(clipped);
                break;
            }
        }
    }

    static QString WithoutSpaces(QString text)
    {
        text.removeIf([](QChar c) { return c.isSpace(); });
        return text;
    }

    // The texts `widget` holds to show whole, as drawn.
    static QStringList HeldTexts(const QWidget& widget)
    {
        QStringList texts;
        if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
            if (label->textFormat() == Qt::PlainText
                || (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text())))
                texts.append(label->buddy() != nullptr ? ShownText(label->text()) : label->text());
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
            texts.append(ShownText(button->text()));
        } else if (const auto* box = qobject_cast<const QGroupBox*>(&widget)) {
            texts.append(ShownText(box->title()));
        } else if (const auto* combo = qobject_cast<const QComboBox*>(&widget)) {
            if (!combo->isEditable())
                texts.append(combo->currentText());
        } else {
            for (const char* name : { "text", "title", "Caption" }) {
                const int index = widget.metaObject()->indexOfProperty(name);
                if (index >= 0 && widget.metaObject()->property(index).userType() == QMetaType::QString)
                    texts.append(ShownText(widget.metaObject()->property(index).read(&widget).toString()));
            }
        }
        texts.removeAll(QString());
        return texts;
    }

    void WalkElided(const QWidget& widget)
    {
        if (!widget.isVisible())
            return;
        Elided(widget);
        Truncated(widget);
        for (const QObject* child : widget.children())
            if (const auto* inner = qobject_cast<const QWidget*>(child); inner != nullptr && !inner->isWindow())
                WalkElided(*inner);
    }

    void Walk(const QWidget& widget)
    {
        if (!widget.isVisible())
            return;
        if (const auto* label = qobject_cast<const QLabel*>(&widget))
            Label(*label);
        else if (const auto* button = qobject_cast<const QAbstractButton*>(&widget))
            Button(*button);
        else if (const auto* box = qobject_cast<const QGroupBox*>(&widget))
            GroupBox(*box);
        else if (const auto* combo = qobject_cast<const QComboBox*>(&widget))
            Combo(*combo);
        else if (const auto* header = qobject_cast<const QHeaderView*>(&widget))
            Header(*header);
        else if (const auto* view = qobject_cast<const QAbstractItemView*>(&widget))
            ItemView(*view);
        Outside(widget);
        for (const QObject* child : widget.children())
            if (const auto* inner = qobject_cast<const QWidget*>(child); inner != nullptr && !inner->isWindow())
                Walk(*inner);
    }

private:
    std::set<const QWidget*> m_cutting; // the widgets found cutting a text
};

} // namespace

std::vector<ClippedText> FindClippedTexts(const QWidget& root)
{
    Finder finder;
    finder.Walk(root);
    return finder.Found;
}

std::vector<ClippedText> FindElidedTexts(const QWidget& root)
{
    Finder finder;
    finder.WalkElided(root);
    return finder.Found;
}

QString DescribeClippedText(const ClippedText& clipped)
{
    if (clipped.Elided && !clipped.Shown.isEmpty())
        return QStringLiteral("%1: «%2» is drawn as «%3»")
            .arg(clipped.Widget, QString(clipped.Text).replace(QLatin1Char('\n'), QLatin1Char(' ')), clipped.Shown);
    if (clipped.Elided)
        return QStringLiteral("%1: «%2» is drawn shortened")
            .arg(clipped.Widget, QString(clipped.Text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    return QStringLiteral("%1: «%2» needs %3 px, has %4")
        .arg(clipped.Widget, QString(clipped.Text).replace(QLatin1Char('\n'), QLatin1Char(' ')))
        .arg(clipped.Needed)
        .arg(clipped.Room);
}

} // namespace gallery
