// The check for cut texts, and the recorder windows that once cut theirs, at the usual font and at
// the font of a 120 dpi screen.
#include "tools/gallery/textcheck.h"

#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "dialogs/setup/hissetupwnd.h"
#include "dialogs/setup/legendwnd.h"
#include "dialogs/studybase/databasewnd.h"
#include "dialogs/studybase/openrshwnd.h"
#include "gui/paint/drawutils.h"
#include "recorder/deviceconnector.h"
#include "recorder/dvxbinding.h"
#include "recorder/initecgwnd.h"
#include "recorder/monlinkwnd.h"
#include "recorder/oxipickerwnd.h"
#include "study/his/gdtexchange.h"
#include "study/research/research.h"
#include "support/ecgrecorderinfo.h"
#include "support/pagecontextkit.h"
#include "tools/gallery/galleryrun.h"
#include "widgets/kit/textfit.h"

namespace {

std::string Describe(const std::vector<gallery::ClippedText>& found)
{
    std::string text;
    for (const gallery::ClippedText& clipped : found)
        text += gallery::DescribeClippedText(clipped).toStdString() + "\n";
    return text;
}

// The texts found cut by their room (those found drawn shortened left out).
std::vector<QString> CutTexts(const QWidget& root)
{
    std::vector<QString> texts;
    for (const gallery::ClippedText& clipped : gallery::FindClippedTexts(root))
        if (!clipped.Elided)
            texts.push_back(clipped.Text);
    return texts;
}

std::vector<QString> ElidedTexts(const QWidget& root)
{
    std::vector<QString> texts;
    for (const gallery::ClippedText& clipped : gallery::FindElidedTexts(root))
        texts.push_back(clipped.Text);
    return texts;
}

// A panel that draws its caption as the program's owner-drawn grids do: shortened to its room.
class ShortenedCaption : public QWidget
{
public:
    explicit ShortenedCaption(QString text)
        : m_text(std::move(text))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        DrawTextInRect(painter, rect(), m_text, kAlignLeft);
    }

private:
    QString m_text;
};

TEST(TextCheck, FindsTheTextsTheirWidgetsCutAndNoOthers)
{
    QWidget form;
    form.resize(600, 400);
    const QString longText = QStringLiteral("Мониторы, подключенные через беспроводное соединение Bluetooth");
    auto place = [&](QWidget* widget, QRect rect) {
        widget->setParent(&form);
        widget->setGeometry(rect);
        return widget;
    };
    place(new QLabel(longText), QRect(0, 0, 60, 20));
    place(new QLabel(QStringLiteral("Пациент")), QRect(0, 24, 200, 20));
    place(new QLabel(QStringLiteral("Две\nстроки")), QRect(0, 48, 200, 8)); // too low for two lines
    place(new QCheckBox(QStringLiteral("Кардиостимулятор")), QRect(0, 60, 40, 20));
    place(new QCheckBox(QStringLiteral("Да")), QRect(0, 84, 200, 20));
    auto* tool = new QToolButton;
    tool->setText(QStringLiteral("Новый"));
    place(tool, QRect(0, 108, 16, 24));
    auto* hidden = new QLabel(longText);
    place(hidden, QRect(0, 140, 10, 20));
    hidden->hide();
    auto* editable = new QComboBox;
    editable->setEditable(true);
    editable->setEditText(longText); // the user's own typing
    place(editable, QRect(0, 164, 40, 22));
    auto* list = new QComboBox;
    list->addItem(QStringLiteral("Уточните тип стимуляции..."));
    place(list, QRect(0, 190, 60, 22));
    auto* grid = new QTableWidget(1, 2);
    grid->setHorizontalHeaderLabels({ QStringLiteral("№ эпизода"), QStringLiteral("Комментарий") });
    grid->setColumnWidth(0, 20);
    grid->setColumnWidth(1, 300);
    grid->setItem(0, 1, new QTableWidgetItem(QStringLiteral("Нормальный синусовый ритм")));
    place(grid, QRect(200, 0, 380, 200));
    auto* rows = new QTreeWidget;
    rows->setColumnCount(1);
    rows->setHeaderHidden(true);
    rows->addTopLevelItem(new QTreeWidgetItem({ QStringLiteral("Нормальный синусовый ритм") }));
    place(rows, QRect(200, 220, 60, 100));
    // Wide enough, but a field placed later stands over the end of its text; a label over another
    // hides nothing of it.
    place(new QLabel(QStringLiteral("Порог депрессии (мВ)")), QRect(0, 340, 200, 20));
    place(new QLineEdit(QStringLiteral("0,10")), QRect(60, 340, 60, 20));
    place(new QLabel(QStringLiteral("Порог элевации")), QRect(0, 364, 200, 20));
    place(new QLabel(QStringLiteral("(мВ)")), QRect(140, 364, 60, 20));
    form.show();
    QCoreApplication::processEvents();

    const std::vector<QString> cut = CutTexts(form);
    const std::vector<QString> expected { longText, QStringLiteral("Две\nстроки"), QStringLiteral("Кардиостимулятор"),
        QStringLiteral("Новый"), QStringLiteral("Уточните тип стимуляции..."), QStringLiteral("№ эпизода"),
        QStringLiteral("Нормальный синусовый ритм"), QStringLiteral("Порог депрессии (мВ)") };
    EXPECT_EQ(cut, expected) << Describe(gallery::FindClippedTexts(form));
}

// A text the program shortened itself fits the room it was shortened to, yet the reader loses its
// end all the same: a label given the short form, a grid cell narrower than its text, an
// owner-drawn caption. The short forms the program gives on purpose are not cut texts, and a text
// drawn whole is none either.
TEST(TextCheck, FindsTheTextsDrawnShortenedButNotTheIntendedShortForms)
{
    QWidget form;
    form.resize(600, 300);
    auto place = [&](QWidget* widget, QRect rect) {
        widget->setParent(&form);
        widget->setGeometry(rect);
        return widget;
    };
    auto* label = new QLabel;
    place(label, QRect(0, 0, 200, 20));
    label->setText(label->fontMetrics().elidedText(
        QStringLiteral("Наджелудочковая экстрасистолия"), Qt::ElideRight, 100));
    place(new QLabel(QStringLiteral("Диапазонов гистогра…")), QRect(0, 24, 300, 20));
    place(new QLabel(QStringLiteral("Длительность QRS")), QRect(0, 48, 300, 20));
    auto* grid = new QTableWidget(1, 1);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setWordWrap(false);
    grid->setColumnWidth(0, 60);
    grid->setItem(0, 0, new QTableWidgetItem(QStringLiteral("Эпизоды длительностью")));
    place(grid, QRect(0, 72, 200, 60));
    place(new ShortenedCaption(QStringLiteral("Все исследование")), QRect(0, 140, 50, 20));
    place(new ShortenedCaption(QStringLiteral("Ночь")), QRect(0, 164, 200, 20));
    form.show();
    QCoreApplication::processEvents();

    const std::vector<QString> elided = ElidedTexts(form);
    ASSERT_EQ(elided.size(), 3u) << Describe(gallery::FindElidedTexts(form));
    EXPECT_TRUE(elided[0].startsWith(QStringLiteral("Наджел"))) << elided[0].toStdString();
    EXPECT_TRUE(elided[1].startsWith(QStringLiteral("Эпиз"))) << elided[1].toStdString();
    EXPECT_TRUE(elided[2].startsWith(QStringLiteral("Все"))) << elided[2].toStdString();
    for (const QString& text : elided)
        EXPECT_TRUE(text.endsWith(QChar(0x2026))) << text.toStdString();
    EXPECT_EQ(CutTexts(form), std::vector<QString> { QStringLiteral("Эпизоды длительностью") });
}

// A panel that draws a caption with its baseline at `baseline`, as an owner-drawn table draws a
// row.
class CaptionAt : public QWidget
{
public:
    CaptionAt(QString text, int baseline)
        : m_text(std::move(text))
        , m_baseline(baseline)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawText(4, m_baseline, m_text);
    }

private:
    QString m_text;
    int m_baseline;
};

// A text drawn half below its widget's bottom edge is cut, and so is one drawn past its right
// edge, and one its widget draws inside itself where the widget stands half below its parent's
// edge; the same texts inside, or in a scroll area that brings them into view, are whole.
TEST(TextCheck, FindsATextDrawnPartlyOutsideWhatShowsOfItsWidget)
{
    QWidget form;
    form.resize(400, 300);
    const int line = form.fontMetrics().height();
    const int ascent = form.fontMetrics().ascent();
    auto place = [&](QWidget* widget, QWidget* parent, QRect rect) {
        widget->setParent(parent);
        widget->setGeometry(rect);
        return widget;
    };
    place(new CaptionAt(QStringLiteral("Минимальный RR"), line / 2 + ascent), &form, QRect(0, 0, 200, line));
    place(new CaptionAt(QStringLiteral("Максимальный RR"), ascent), &form, QRect(0, 2 * line, 200, line));
    QWidget* pane = place(new QWidget, &form, QRect(0, 4 * line, 200, line));
    place(new CaptionAt(QStringLiteral("Средний RR"), ascent), pane, QRect(0, line / 2, 200, line));
    place(new CaptionAt(QStringLiteral("Продолжительность"), ascent), &form, QRect(0, 6 * line, 40, line));
    auto* scroll = new QScrollArea;
    place(scroll, &form, QRect(220, 0, 160, 2 * line + 2 * scroll->frameWidth()));
    auto* content = new CaptionAt(QStringLiteral("Станд отклонение"), 3 * line / 2 + ascent);
    content->resize(140, 4 * line);
    scroll->setWidget(content);
    form.show();
    QCoreApplication::processEvents();

    EXPECT_EQ(CutTexts(form),
        (std::vector<QString> {
            QStringLiteral("Минимальный RR"), QStringLiteral("Средний RR"), QStringLiteral("Продолжительность") }))
        << Describe(gallery::FindClippedTexts(form));
}

// A panel that draws a caption with its baseline at `baseline` under a clip `clip`, as a cell
// painter clips its text to its cell.
class ClippedCaption : public QWidget
{
public:
    ClippedCaption(QString text, int baseline, QRect clip)
        : m_text(std::move(text))
        , m_baseline(baseline)
        , m_clip(clip)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setClipRect(m_clip);
        painter.drawText(4, m_baseline, m_text);
    }

private:
    QString m_text;
    int m_baseline;
    QRect m_clip;
};

// A heading over two joined cells, drawn whole in each cell's clip, as a table paints a grouped
// title: each copy shows only its cell's part, together the whole.
class HeadingOverTwoCells : public QWidget
{
public:
    explicit HeadingOverTwoCells(QString text)
        : m_text(std::move(text))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const int half = width() / 2;
        for (const QRect& cell : { QRect(0, 0, half, height()), QRect(half, 0, width() - half, height()) }) {
            painter.setClipRect(cell);
            painter.drawText(rect(), Qt::AlignCenter, m_text);
        }
    }

private:
    QString m_text;
};

// The painter's own clip cuts a text inside its widget: two pixels of its descenders, or of its
// last letter, are cut; a pixel is not, nor a heading drawn in parts under its cells' clips. A
// combo box as wide as its text needs shows it whole.
TEST(TextCheck, FindsATextCutByThePaintersClip)
{
    QWidget form;
    form.resize(400, 300);
    const QFontMetrics metrics = form.fontMetrics();
    const int line = metrics.height();
    const int ascent = metrics.ascent();
    const int wide = metrics.horizontalAdvance(QStringLiteral("Средний RR"));
    auto place = [&](QWidget* widget, int top) {
        widget->setParent(&form);
        widget->setGeometry(0, top, 200, 2 * line);
    };
    place(new ClippedCaption(QStringLiteral("Минимальный RR"), ascent, QRect(0, 0, 200, line - 2)), 0);
    place(new ClippedCaption(QStringLiteral("Средний RR"), ascent, QRect(0, 0, 4 + wide - 2, line)), 2 * line);
    place(new ClippedCaption(QStringLiteral("Максимальный RR"), ascent, QRect(0, 0, 200, line - 1)), 4 * line);
    place(new HeadingOverTwoCells(QStringLiteral("Интервал RR, мс")), 8 * line);
    auto* combo = new QComboBox(&form);
    combo->addItem(QStringLiteral("Уточните тип отведений..."));
    combo->move(0, 6 * line);
    combo->resize(ComboWidthForText(combo, combo->itemText(0)), combo->sizeHint().height());
    form.show();
    QCoreApplication::processEvents();

    EXPECT_EQ(CutTexts(form),
        (std::vector<QString> { QStringLiteral("Минимальный RR"), QStringLiteral("Средний RR") }))
        << Describe(gallery::FindClippedTexts(form));
}

// A list that cannot scroll cuts what lies beyond its viewport, though its cells are wide and tall
// enough: a column pushed under the edge by a scroll bar, a row below the bottom. The same list
// that scrolls there cuts nothing.
TEST(TextCheck, FindsWhatAListThatCannotScrollHidesBeyondItsEdge)
{
    for (const bool scrolls : { false, true }) {
        QTableWidget list(4, 2);
        list.horizontalHeader()->hide();
        list.verticalHeader()->hide();
        list.verticalHeader()->setDefaultSectionSize(16);
        list.setShowGrid(false);
        const Qt::ScrollBarPolicy policy = scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
        list.setHorizontalScrollBarPolicy(policy);
        list.setVerticalScrollBarPolicy(policy);
        const QString time = QStringLiteral("09:37:38");
        const QString kind = QStringLiteral("Значительная депрессия");
        for (int row = 0; row < 4; ++row) {
            list.setItem(row, 0, new QTableWidgetItem(time));
            list.setItem(row, 1, new QTableWidgetItem(row == 0 ? kind : QStringLiteral("—")));
        }
        list.setColumnWidth(0, CellWidthNeeded(&list, time));
        list.setColumnWidth(1, CellWidthNeeded(&list, kind) + 4);
        // Six pixels short of the columns' width, and room for two and a half rows.
        list.resize(2 * list.frameWidth() + list.columnWidth(0) + list.columnWidth(1) - 6, 2 * list.frameWidth() + 40);
        list.show();
        QCoreApplication::processEvents();
        const std::vector<QString> cut = CutTexts(list);
        if (scrolls) {
            EXPECT_EQ(Describe(gallery::FindClippedTexts(list)), "");
        } else {
            // The kind at the right edge, the third row half shown, the fourth not at all.
            EXPECT_EQ(cut, (std::vector<QString> { kind, time, time })) << Describe(gallery::FindClippedTexts(list));
        }
    }
}

// A table with joined cells clips its painting to its viewport: a row half under the bottom edge
// of a table that scrolls down to it is no cut text.
TEST(TextCheck, LeavesTheRowHalfUnderTheEdgeOfATableThatScrollsThere)
{
    QTableWidget table(6, 2);
    table.horizontalHeader()->hide();
    table.verticalHeader()->hide();
    table.verticalHeader()->setDefaultSectionSize(16);
    table.setItem(0, 0, new QTableWidgetItem(QStringLiteral("Интервалы QT")));
    table.setSpan(0, 0, 1, 2);
    for (int row = 1; row < 6; ++row) {
        table.setItem(row, 0, new QTableWidgetItem(QStringLiteral("Интервал JT")));
        table.setItem(row, 1, new QTableWidgetItem(QStringLiteral("288 мс")));
    }
    table.setColumnWidth(0, 120);
    table.setColumnWidth(1, 80);
    // Room for two and a half rows beside the scroll bar.
    table.resize(2 * table.frameWidth() + 240, 2 * table.frameWidth() + 40);
    table.show();
    QCoreApplication::processEvents();
    ASSERT_GT(table.verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(Describe(gallery::FindClippedTexts(table)), "");
}

// A recorder online from the start with a pacemaker detector and extra channels, so that every
// control of the initialise window has its texts.
class OnlineRecorder : public IDvx
{
public:
    bool DvxDeviceOnline() override { return true; }
    int DvxLastError() override { return 0; }
    void DvxDeviceInfo(TdvxDeviceInfo* info) override { *info = m_device; }
    int DvxGetPower() override { return 312; }

private:
    TdvxDeviceInfo m_device = testsupport::EcgRecorderInfo(21);
};

// The font of the application scaled as a screen of `dpi` scales it, for the lifetime of the
// object; windows made meanwhile take it.
class ScreenFont
{
public:
    explicit ScreenFont(int dpi)
        : m_saved(QApplication::font())
    {
        QFont font = m_saved;
        font.setPointSizeF(m_saved.pointSizeF() * dpi / 96.0);
        QApplication::setFont(font);
    }
    ~ScreenFont() { QApplication::setFont(m_saved); }

private:
    QFont m_saved;
};

class RecorderWindowTexts : public ::testing::TestWithParam<int>
{
protected:
    void TearDown() override { FinishDeviceConnectors(); }

    testsupport::PageContextKit kit;
    TResearch study;
};

TEST_P(RecorderWindowTexts, ShowEveryTextWhole)
{
    const ScreenFont font(GetParam());
    kit.Settings.FastBtInquiry = false;

    IDvx absent;
    {
        TInitEcgWnd searching(kit.Context(study), absent);
        searching.show();
        searching.TimerDeviceTimer();
        QCoreApplication::processEvents();
        EXPECT_EQ(Describe(gallery::FindClippedTexts(searching)), "") << "searching";
    }
    FinishDeviceConnectors(); // the search ends before the library it asks does
    OnlineRecorder recorder;
    {
        TInitEcgWnd wnd(kit.Context(study), recorder);
        wnd.show();
        wnd.TimerDeviceTimer();
        ASSERT_TRUE(wnd.DeviceRead);
        wnd.CheckPace->click(); // the pacing list asks for the type
        QCoreApplication::processEvents();
        EXPECT_EQ(Describe(gallery::FindClippedTexts(wnd)), "") << "read";
    }
    FinishDeviceConnectors();
    {
        TMonLinkWnd wnd(kit.Context(study), absent);
        wnd.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(Describe(gallery::FindClippedTexts(wnd)), "");
    }
    {
        TOxiPickerWnd wnd(kit.Settings);
        wnd.AddSegment(SYSTEMTIME { 2025, 3, 2, 4, 9, 12, 0, 0 }, 22 * 3600, true);
        wnd.AddSegment(SYSTEMTIME { 2025, 3, 3, 5, 7, 40, 0, 0 }, 2 * 3600, false);
        wnd.SetStudyPeriod(SYSTEMTIME { 2025, 3, 2, 4, 9, 10, 0, 0 }, 24 * 3600);
        wnd.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(Describe(gallery::FindClippedTexts(wnd)), "");
    }
}

// The settings windows whose sentences once ran past their labels: the study base's age field
// stands inside its sentence, the hospital set-up's note spans its box; and the legend, whose
// headings once rose a pixel out of their lines.
TEST(SettingsWindowTexts, ShowEveryTextWhole)
{
    testsupport::PageContextKit kit;
    {
        TDatabaseWnd wnd(kit.Settings, kit.Store);
        wnd.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(Describe(gallery::FindClippedTexts(wnd)), "");
    }
    {
        TGdtSettings gdt;
        THISSetupWnd wnd(gdt, kit.Settings, kit.Store);
        wnd.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(Describe(gallery::FindClippedTexts(wnd)), "");
    }
    {
        // The legend's heading lines, the first one at its list's top edge, short and full.
        TLegendWnd wnd(kit.Settings, kit.Colors, kit.Store);
        wnd.StudyHasEcg = true;
        wnd.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(Describe(gallery::FindClippedTexts(wnd)), "");
        wnd.ButtonView->click();
        QCoreApplication::processEvents();
        EXPECT_EQ(Describe(gallery::FindClippedTexts(wnd)), "");
    }
}

// A table made narrow for its header texts widens those columns, and again once it takes a
// larger font (as a page's grid does when its page is placed in the window); wide columns stay.
TEST(FitColumnsToHeaderTexts, WidensTheColumnsTheirTitlesNeedAtEachFont)
{
    QTableWidget table(2, 3);
    table.setHorizontalHeaderLabels(
        { QStringLiteral("Продолжительность"), QStringLiteral("№"), QStringLiteral("Включить в отчет") });
    table.resize(600, 120);
    for (int column = 0; column < 3; ++column)
        table.setColumnWidth(column, 40);
    table.setColumnWidth(1, 90);
    FitColumnsToHeaderTexts(&table);
    table.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(Describe(gallery::FindClippedTexts(table)), "");
    EXPECT_EQ(table.columnWidth(1), 90);

    QFont larger = table.font();
    larger.setPointSizeF(larger.pointSizeF() * 1.5);
    table.setFont(larger);
    QCoreApplication::processEvents();
    EXPECT_EQ(Describe(gallery::FindClippedTexts(table)), "");
}

INSTANTIATE_TEST_SUITE_P(AtScreenDpi, RecorderWindowTexts, ::testing::Values(96, 120));

} // namespace

namespace {

// A label that draws its text into the part of its room beside its icon, shortened to that part as
// the program's owner-drawn captions are: a part one letter wide leaves the first letter alone,
// with no ellipsis after it.
class CaptionBesideIcon : public QLabel
{
public:
    CaptionBesideIcon(const QString& text, int textRoom)
        : QLabel(text)
        , m_room(textRoom)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(0, 0, 16, height(), Qt::darkGreen);
        DrawTextInRect(painter, QRect(20, 0, m_room, height()), text(), kAlignLeft);
    }

private:
    int m_room;
};

} // namespace

// A text cut to its first letters carries no ellipsis to tell it: what is drawn, set against the
// text the widget holds, tells it. A text drawn whole, over one line or wrapped over two, is no cut.
TEST(TextCheck, FindsATextCutToItsFirstLetter)
{
    QWidget form;
    form.resize(400, 200);
    auto place = [&](QWidget* widget, QRect rect) {
        widget->setParent(&form);
        widget->setGeometry(rect);
        return widget;
    };
    place(new CaptionBesideIcon(QStringLiteral("Нарушения ритма"), 9), QRect(0, 0, 300, 20));
    place(new CaptionBesideIcon(QStringLiteral("Тренды"), 200), QRect(0, 24, 300, 20));
    auto* wrapped = new QLabel(QStringLiteral("Суточное мониторирование ЭКГ по Холтеру"));
    wrapped->setWordWrap(true);
    place(wrapped, QRect(0, 48, 150, 60));
    form.show();
    QCoreApplication::processEvents();

    const std::vector<gallery::ClippedText> found = gallery::FindElidedTexts(form);
    ASSERT_EQ(found.size(), 1u) << Describe(found);
    EXPECT_EQ(found[0].Text, QStringLiteral("Нарушения ритма"));
    EXPECT_EQ(found[0].Shown, QStringLiteral("Н"));
    EXPECT_NE(Describe(found).find("«Нарушения ритма» is drawn as «Н»"), std::string::npos) << Describe(found);
}

// The study list shortens its data folder's path at its start to the room, on purpose: from a
// folder however long, the check gives the verdict it gives from a short one.
TEST(TextCheck, AStudyListOverALongDataFolderCutsNothing)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    testsupport::PageContextKit kit;
    for (const QString& folder : { QStringLiteral("/d/"),
             QStringLiteral("/очень-длинное-имя-папки-с-исследованиями-пациентов/отделение-функциональной-"
                            "диагностики/суточное-мониторирование/архив-за-много-лет/") }) {
        kit.Settings.DataPath = (base.path() + folder).toStdString();
        ASSERT_TRUE(QDir().mkpath(base.path() + folder));
        TOpenRshWnd wnd(kit.Settings, kit.Store);
        wnd.show();
        gallery::Settle(nullptr);
        EXPECT_EQ(Describe(gallery::FindClippedTexts(wnd)) + Describe(gallery::FindElidedTexts(wnd)), "")
            << folder.toStdString();
    }
    // The data folder's caption itself cut is still a cut.
    QWidget form;
    auto* label = new QLabel(QStringLiteral("База да…"), &form);
    label->setGeometry(0, 0, 200, 20);
    form.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(ElidedTexts(form), std::vector<QString> { QStringLiteral("База да…") });
}

// A window is judged once it has settled by what it waits on: a layout that a one-shot timer of the
// window completes later than a fixed wait would have been over. And it is judged once: a text cut
// in the state it settled in is cut, whatever a later state of the window shows.
TEST(TextCheck, AWindowIsJudgedOnceWhenItHasSettled)
{
    const QString text = QStringLiteral("Средняя частота сердечных сокращений");
    QWidget late;
    late.resize(400, 60);
    auto* laid = new QLabel(text, &late);
    laid->setGeometry(0, 0, 40, 20);
    auto* layout = new QTimer(&late);
    layout->setSingleShot(true);
    QObject::connect(layout, &QTimer::timeout, laid, [laid] { laid->resize(380, 20); });
    late.show();
    layout->start(400);
    gallery::Settle(nullptr);
    EXPECT_FALSE(layout->isActive());
    EXPECT_TRUE(gallery::TextFaults(late).empty()) << gallery::TextFaults(late).front().toStdString();

    QWidget flickering;
    flickering.resize(400, 60);
    auto* cut = new QLabel(text, &flickering);
    cut->setGeometry(0, 0, 40, 20);
    QTimer toggle; // a state the user sees for a while, then another
    toggle.setInterval(1000);
    QObject::connect(&toggle, &QTimer::timeout, cut, [cut] { cut->resize(cut->width() == 40 ? 380 : 40, 20); });
    flickering.show();
    toggle.start();
    gallery::Settle(nullptr);
    const std::vector<QString> faults = gallery::TextFaults(flickering);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_TRUE(faults[0].contains(text)) << faults[0].toStdString();
}
