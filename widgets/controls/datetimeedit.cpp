/*
 * Keeps a TDateTime beside the QDateTimeEdit that shows it, since the field cannot carry
 * everything the value holds. m_value is the kept value and m_shown the field's content when the
 * two last agreed; GetTime compares the field with m_shown to tell which one counts. Setters store
 * a value and call showValue, with m_setting silencing userChanged meanwhile. Edits come back
 * through userChanged, typed text through UserInput, and applyStyle rebuilds format, range and
 * popup.
 */
#include "widgets/controls/datetimeedit.h"

#include <algorithm>
#include <cmath>

#include <QCalendarWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

#include "widgets/controls/fontdefence.h"
#include "core/format.h"
#include "widgets/controls/changevalue.h"

namespace {

// The earliest date this toolkit's date-time field can show.
const QDate kFirstDate(100, 1, 1);
const QDate kLastDate(9999, 12, 31);

// out is written only once the value decodes and its date lies within the field's limits, so a
// caller can preset a fallback, as applyStyle does. UTC has no daylight-saving gaps in which a
// local time would not exist.
bool toQDateTime(TDateTime value, QDateTime& out)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    if (!core::DecodeDateTime(value, year, month, day, hour, minute, second, msec))
        return false;
    const QDate date(year, month, day);
    if (date < kFirstDate || date > kLastDate)
        return false;
    out = QDateTime(date, QTime(hour, minute, second, msec), Qt::UTC);
    return out.isValid();
}

bool fromQDateTime(const QDateTime& shown, TDateTime& out)
{
    const QDate d = shown.date();
    const QTime t = shown.time();
    return core::TryEncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec(), out);
}

// The time of day of a value (0 <= result < 1), as the calendar arithmetic splits it.
TDateTime timeOfDay(TDateTime value)
{
    int hour = 0, minute = 0, second = 0, msec = 0;
    core::DecodeTime(value, hour, minute, second, msec);
    return core::EncodeTime(hour, minute, second, msec);
}

TDateTime datePart(TDateTime value)
{
    int year = 0, month = 0, day = 0;
    if (!core::DecodeDate(value, year, month, day))
        return 0;
    return core::EncodeDate(year, month, day);
}

QString quoted(const QString& literal)
{
    QString out = literal;
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

} // namespace

TDateTimeEdit::TDateTimeEdit(QWidget* parent)
    : QDateTimeEdit(parent)
{
    InstallComponentFontSubstitutes();
    setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    setTimeSpec(Qt::UTC);
    setDateTimeRange(
        QDateTime(kFirstDate, QTime(0, 0), Qt::UTC), QDateTime(kLastDate, QTime(23, 59, 59, 999), Qt::UTC));
    connect(this, &QDateTimeEdit::dateTimeChanged, this, &TDateTimeEdit::userChanged);
    // showValue has to run before applyStyle: applyStyle first absorbs the field, and with m_shown
    // not yet set it would take the field's initial date for an edit and lose the current time.
    m_value = core::Now();
    showValue();
    applyStyle();
    AdjustHeight();
    resize(186, m_height);
}

// A limit of 0 means none. Infinite and NaN values are turned away before decoding.
bool TDateTimeEdit::inRange(TDateTime value) const
{
    QDateTime shown;
    if (!std::isfinite(value) || !toQDateTime(value, shown))
        return false;
    if (m_minDate != 0 && value < m_minDate)
        return false;
    if (m_maxDate != 0 && value > m_maxDate)
        return false;
    return true;
}

TDateTime TDateTimeEdit::GetTime() const
{
    const QDateTime shown = dateTime();
    TDateTime value = 0;
    // An unchanged field returns m_value itself, which may be finer than the milliseconds the
    // field holds; so does a field whose content cannot be converted.
    if (shown == m_shown || !fromQDateTime(shown, value))
        return m_value;
    return value;
}

void TDateTimeEdit::absorbUntracked()
{
    m_value = GetTime();
    m_shown = dateTime();
}

bool TDateTimeEdit::SetTime(TDateTime value)
{
    // 0 counts as no value: the call succeeds but the kept value stays.
    if (value == 0) {
        update();
        return true;
    }
    if (!inRange(value))
        return false;
    m_value = value;
    showValue();
    return true;
}

TDateTime TDateTimeEdit::GetDate() const
{
    return datePart(GetTime());
}

bool TDateTimeEdit::SetDate(TDateTime date)
{
    // The time of day comes from the kept value: with 3 March 14:25 kept, setting 9 March 08:00
    // gives 9 March 14:25.
    absorbUntracked();
    const TDateTime value = core::ComposeDateTime(datePart(date), timeOfDay(m_value));
    if (!inRange(value))
        return false;
    m_value = value;
    showValue();
    return true;
}

void TDateTimeEdit::SetFormat(const QString& format)
{
    if (ChangeValue(m_format, format))
        applyStyle();
}

void TDateTimeEdit::SetKind(TDateTimeKind kind)
{
    if (ChangeValue(m_kind, kind))
        applyStyle();
}

void TDateTimeEdit::SetDateFormat(TDTDateFormat format)
{
    if (ChangeValue(m_dateFormat, format))
        applyStyle();
}

void TDateTimeEdit::SetDateMode(TDTDateMode mode)
{
    if (ChangeValue(m_dateMode, mode))
        applyStyle();
}

void TDateTimeEdit::SetMinDate(TDateTime value)
{
    // A minimum above the maximum is ignored, so the two limits never cross.
    if (!std::isfinite(value) || (value != 0 && m_maxDate != 0 && value > m_maxDate))
        return;
    // Pending edits are absorbed before the bound moves, since the field may then clamp its own
    // content and the edit would be lost.
    absorbUntracked();
    m_minDate = value;
    QDateTime bound;
    setMinimumDateTime(value != 0 && toQDateTime(value, bound) ? bound : QDateTime(kFirstDate, QTime(0, 0), Qt::UTC));
    if (m_minDate != 0 && m_value < m_minDate)
        m_value = m_minDate;
    showValue();
}

void TDateTimeEdit::SetMaxDate(TDateTime value)
{
    if (!std::isfinite(value) || (value != 0 && m_minDate != 0 && value < m_minDate))
        return;
    absorbUntracked();
    m_maxDate = value;
    QDateTime bound;
    setMaximumDateTime(
        value != 0 && toQDateTime(value, bound) ? bound : QDateTime(kLastDate, QTime(23, 59, 59, 999), Qt::UTC));
    // The kept value is lowered here as well, because the field clamps only what it shows.
    if (m_maxDate != 0 && m_value > m_maxDate)
        m_value = m_maxDate;
    showValue();
}

QString TDateTimeEdit::EffectiveFormat() const
{
    if (!m_format.isEmpty())
        return m_format;
    if (m_kind == dtkTime)
        return QStringLiteral("HH:mm:ss");
    return m_dateFormat == dfLong ? QStringLiteral("d MMMM yyyy 'г.'") : QStringLiteral("dd.MM.yyyy");
}

// Walks the format in runs of equal characters and rewrites each run: dddddd becomes dddd, yyy
// becomes yyyy, hhh becomes hh, tt becomes AP.
QString TDateTimeEdit::PickerFormatToQt(const QString& format)
{
    QString out;
    const int n = static_cast<int>(format.size());
    for (int i = 0; i < n;) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            // A quoted literal, '' inside it standing for one quote: the same in both notations.
            int j = i + 1;
            QString literal;
            while (j < n) {
                if (format.at(j) == QLatin1Char('\'')) {
                    if (j + 1 < n && format.at(j + 1) == QLatin1Char('\'')) {
                        literal += QLatin1Char('\'');
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                literal += format.at(j++);
            }
            // Quoting the literal again restores its doubled quotes; an empty literal adds
            // nothing, and one without a closing quote runs to the end of the format.
            if (!literal.isEmpty())
                out += quoted(literal);
            i = j;
            continue;
        }
        int run = 1;
        while (i + run < n && format.at(i + run) == c)
            ++run;
        const char letter = c.toLatin1();
        switch (letter) {
        case 'd':
        case 'M':
            out += QString(std::min(run, 4), c);
            break;
        case 'y':
            out += run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
            break;
        case 'h':
        case 'H':
        case 'm':
        case 's':
            out += QString(std::min(run, 2), c);
            break;
        case 't':
            out += QStringLiteral("AP");
            break;
        case 'g':
            break; // era: not shown
        default:
            // Other letters are quoted so that Qt does not read them as its own codes, such as z
            // for milliseconds. Characters outside Latin-1 give 0 in toLatin1 and land here too,
            // so a bare Cyrillic letter stays text.
            if (c.isLetter())
                out += quoted(QString(run, c));
            else
                out += QString(run, c);
            break;
        }
        i += run;
    }
    return out;
}

void TDateTimeEdit::applyStyle()
{
    // Must come first: a new display format or range can change the field's date while m_setting
    // hides that from userChanged.
    absorbUntracked();
    m_setting = true;
    setDisplayFormat(PickerFormatToQt(EffectiveFormat()));
    // A format without date sections pins the toolkit's date range; the value keeps its date.
    QDateTime low(kFirstDate, QTime(0, 0), Qt::UTC);
    QDateTime high(kLastDate, QTime(23, 59, 59, 999), Qt::UTC);
    if (m_minDate != 0)
        toQDateTime(m_minDate, low);
    if (m_maxDate != 0)
        toQDateTime(m_maxDate, high);
    setDateTimeRange(low, high);
    setCalendarPopup(m_dateMode == dmComboBox && m_kind == dtkDate);
    m_setting = false;
    if (calendarPopup()) {
        QWidget* popup = calendarWidget()->window();
        // The popup window is remembered so that the filter is not installed again on each style
        // change.
        if (popup != m_watchedPopup) {
            popup->installEventFilter(this);
            m_watchedPopup = popup;
        }
    }
    showValue();
}

void TDateTimeEdit::showValue()
{
    QDateTime shown;
    if (!toQDateTime(m_value, shown))
        return;
    m_setting = true;
    setDateTime(shown);
    m_setting = false;
    // Read back rather than copied from shown, because the field may have clamped it; GetTime
    // would otherwise see an edit that nobody made.
    m_shown = dateTime();
}

void TDateTimeEdit::userChanged(const QDateTime& shown)
{
    if (m_setting)
        return;
    TDateTime value = 0;
    if (!fromQDateTime(shown, value))
        return;
    // With the calendar open the field's value is taken whole. A time field takes a value in range
    // other than 0. A date field takes only the date: 3 March 14:25 kept and 4 March shown gives 4
    // March 14:25. A value out of range leaves m_value as it was.
    if (m_droppedDown) {
        if (inRange(value))
            m_value = value;
    } else if (m_kind == dtkTime) {
        if (value != 0 && inRange(value))
            m_value = value;
    } else {
        const TDateTime composed = core::ComposeDateTime(datePart(value), timeOfDay(m_value));
        if (inRange(composed))
            m_value = composed;
    }
    // The field shows the value kept (a date field drops a changed time of day).
    TDateTime kept = 0;
    if (!fromQDateTime(dateTime(), kept) || kept != m_value)
        showValue();
    m_shown = dateTime();
    emit OnChange();
}

void TDateTimeEdit::UserInput(const QString& text)
{
    absorbUntracked();
    TDateTime value = m_value;
    const bool converted = core::TryStrToDateTime(text.trimmed().toStdString(), value);
    // Without a handler only converted text is accepted. With one, allow starts as true even for
    // text that did not convert, leaving the verdict to the handler; the range and the 0 test
    // still apply afterwards.
    bool allow = converted;
    if (OnUserInput) {
        allow = true;
        OnUserInput(*this, text, value, allow);
    }
    if (allow && inRange(value) && value != 0) {
        m_value = value;
        showValue();
        emit OnChange();
        return;
    }
    showValue();
}

int TDateTimeEdit::AdjustHeight()
{
    constexpr int kBorderHeight = 1;
    // A 15-pixel font gives 23. The minimum is applied last and so wins over the maximum.
    int h = QFontMetrics(font()).height() + 8 * kBorderHeight;
    if (maximumHeight() < QWIDGETSIZE_MAX)
        h = std::min(h, maximumHeight());
    if (minimumHeight() > 0)
        h = std::max(h, minimumHeight());
    // sizeHint and minimumSizeHint return m_height, so it is stored before updateGeometry makes a
    // layout ask for them.
    m_height = h;
    updateGeometry();
    resize(width(), h);
    return h;
}

QWidget* TDateTimeEdit::GetCalendarHandle() const
{
    return calendarPopup() ? calendarWidget() : nullptr;
}

QSize TDateTimeEdit::sizeHint() const
{
    return QSize(186, m_height);
}

QSize TDateTimeEdit::minimumSizeHint() const
{
    return QSize(QDateTimeEdit::minimumSizeHint().width(), m_height);
}

void TDateTimeEdit::changeEvent(QEvent* event)
{
    QDateTimeEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        AdjustHeight();
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        update();
}

void TDateTimeEdit::keyPressEvent(QKeyEvent* event)
{
    // The text is read before the base class handles the key, which may rewrite it.
    if (m_parseInput && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter))
        UserInput(lineEdit()->text());
    QDateTimeEdit::keyPressEvent(event);
}

bool TDateTimeEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedPopup) {
        // The flag pairs the signals: a second Show without a Hide in between is not announced
        // again. While it is set, userChanged takes the field's value whole.
        if (event->type() == QEvent::Show && !m_droppedDown) {
            m_droppedDown = true;
            emit OnDropDown();
        } else if (event->type() == QEvent::Hide && m_droppedDown) {
            m_droppedDown = false;
            emit OnCloseUp();
        }
    }
    return QDateTimeEdit::eventFilter(watched, event);
}
