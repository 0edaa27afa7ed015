#pragma once

#include <functional>

#include <QDateTimeEdit>

#include "widgets/controls/valuecontrol.h"
#include "core/datetime.h"

// The field for a date, a time or both, with a free display format. It keeps the whole
// date-time value whatever the format shows: a time field with the format "dd.MM.yyyy HH:mm:ss"
// shows and returns the date too. Month and day names are the program's Russian ones, whatever
// the process locale; the value is a plain calendar moment (no time zone, no daylight-saving
// shifts).
//
// Announcements are Qt signals of this object (so a QSignalBlocker silences them), and only for
// the user's actions: OnChange when the user changed the value, OnDropDown and OnCloseUp when the
// calendar opened or closed. Values set by code announce nothing.
class TDateTimeEdit : public QDateTimeEdit, public DateTimeValueControl
{
    Q_OBJECT

public:
    enum TDateTimeKind
    {
        dtkDate,
        dtkTime
    };
    enum TDTDateFormat
    {
        dfShort,
        dfLong
    };
    enum TDTDateMode
    {
        dmComboBox,
        dmUpDown
    };
    enum TDTCalAlignment
    {
        dtaLeft,
        dtaRight
    };

    // OnUserInput(sender, typed text, date-time, allow change): converts a typed text (only
    // with ParseInput on).
    using UserInputHandler
        = std::function<void(TDateTimeEdit& sender, const QString& text, TDateTime& value, bool& allowChange)>;

    explicit TDateTimeEdit(QWidget* parent = nullptr);

    // The whole date-time (days since 1899-12-30, the fraction the time of day). A change made
    // behind the field's back (the toolkit's own setters, or a step while its signals were
    // blocked) is taken as it is shown.
    TDateTime GetTime() const;
    // Value 0 only repaints. Any other value becomes the whole date-time, unless it does not
    // decode or lies outside [MinDate, MaxDate] (when those are set): then the field keeps its
    // value and answers false.
    bool SetTime(TDateTime value);
    // The date part, keeping the time of day.
    TDateTime GetDate() const;
    bool SetDate(TDateTime date);

    // Display format in the classic picker letters (d dd ddd dddd M MM MMM MMMM y yy yyyy
    // h hh (12-hour) H HH m mm s ss t tt, 'literal'); empty: the standard format of Kind and
    // DateFormat.
    QString Format() const { return m_format; }
    void SetFormat(const QString& format);

    TDateTimeKind Kind() const { return m_kind; }
    void SetKind(TDateTimeKind kind);
    TDTDateFormat DateFormat() const { return m_dateFormat; }
    void SetDateFormat(TDTDateFormat format);
    TDTDateMode DateMode() const { return m_dateMode; }
    void SetDateMode(TDTDateMode mode);
    // Stored only: the calendar pop-up of this toolkit is placed by the toolkit.
    TDTCalAlignment CalAlignment() const { return m_calAlignment; }
    void SetCalAlignment(TDTCalAlignment alignment) { m_calAlignment = alignment; }
    bool ParseInput() const { return m_parseInput; }
    void SetParseInput(bool on) { m_parseInput = on; }

    // Bounds of the value; 0 means none.
    TDateTime MinDate() const { return m_minDate; }
    TDateTime MaxDate() const { return m_maxDate; }
    void SetMinDate(TDateTime value);
    void SetMaxDate(TDateTime value);

    // The height for the font: the font's height + 8 border heights, held within the widget's
    // minimum and maximum height when those are set.
    int AdjustHeight();

    // The drop-down calendar (null while DateMode is up-down or Kind is time).
    QWidget* GetCalendarHandle() const;

    // The user typed a text (ParseInput on, on Return): converted in the regional format and
    // offered to OnUserInput, which may change the value or refuse it. A text that does not
    // convert is refused (the field keeps its value) unless OnUserInput accepts a value for it.
    void UserInput(const QString& text);

    UserInputHandler OnUserInput;

    // DateTimeValueControl
    QString DisplayText() const override { return text(); }
    TDateTime CurrentDateTime() const override { return GetTime(); }

    // The format in this toolkit's letters for a format in the classic picker letters.
    static QString PickerFormatToQt(const QString& format);
    // The format shown: Format, or the standard one of Kind and DateFormat.
    QString EffectiveFormat() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void OnChange();
    void OnDropDown();
    void OnCloseUp();

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void userChanged(const QDateTime& shown);
    void applyStyle();
    void showValue();
    bool inRange(TDateTime value) const;
    void absorbUntracked();

    TDateTime m_value = 0;
    QDateTime m_shown; // what the toolkit showed for m_value
    QString m_format;
    TDateTimeKind m_kind = dtkDate;
    TDTDateFormat m_dateFormat = dfShort;
    TDTDateMode m_dateMode = dmComboBox;
    TDTCalAlignment m_calAlignment = dtaLeft;
    bool m_parseInput = false;
    TDateTime m_minDate = 0;
    TDateTime m_maxDate = 0;
    bool m_droppedDown = false;
    bool m_setting = false; // a value set by code is being shown
    QObject* m_watchedPopup = nullptr;
    int m_height = 0;
};
