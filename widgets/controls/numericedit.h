#pragma once

#include <QLineEdit>

#include "widgets/controls/numericeditmodel.h"
#include "widgets/controls/valuecontrol.h"

class UpDownButtons;

// The field for one number: a single-line edit with a small arrow pair inside its right edge.
// It accepts only the characters of a number, keeps the number within optional bounds, steps it
// by a fixed increment with the arrows or the Up and Down keys, shows it with a fixed number of
// decimals (decimal comma), and can show an empty field in place of its default value.
//
// The number is held only as the text, so the value always equals what the text reads back as.
// Rules: NumericEditModel. Every setter re-shows the value, so after any property change the text
// is normalised to the bounds and the precision.
//
// Announcements are Qt signals of this object, so a QSignalBlocker silences them:
// OnChange after a change of the text that reads as a number within the bounds (typed or set;
// never while the edit is read-only), OnEnter and OnExit after the field took or lost the focus
// (OnExit after the text was normalised).
class TNumericEdit : public QLineEdit, public NumericValueControl
{
    Q_OBJECT
    Q_PROPERTY(double Value READ GetValue WRITE SetValue)
    Q_PROPERTY(double MinValue READ MinValue WRITE SetMinValue)
    Q_PROPERTY(double MaxValue READ MaxValue WRITE SetMaxValue)
    Q_PROPERTY(double DefaultValue READ DefaultValue WRITE SetDefaultValue)
    Q_PROPERTY(double Increment READ Increment WRITE SetIncrement)
    Q_PROPERTY(int Precision READ Precision WRITE SetPrecision)
    Q_PROPERTY(bool ShowZero READ ShowZero WRITE SetShowZero)
    Q_PROPERTY(bool DirectInput READ DirectInput WRITE SetDirectInput)
    Q_PROPERTY(bool AutoSelect READ AutoSelect WRITE SetAutoSelect)

public:
    static constexpr int kUpDownWidth = 17;

    explicit TNumericEdit(QWidget* parent = nullptr);

    // The text as a number; DefaultValue when it is not one (empty, a lone "-", letters).
    double GetValue() const;
    // Shows CheckValue(x) with Precision decimals; empty instead when the field is not focused,
    // ShowZero is off and the value is DefaultValue.
    void SetValue(double x) override;
    double CheckValue(double x) const { return m_model.CheckValue(x); }

    double MinValue() const { return m_model.MinValue; }
    double MaxValue() const { return m_model.MaxValue; }
    double DefaultValue() const { return m_model.DefaultValue; }
    double Increment() const { return m_model.Increment; }
    int Precision() const { return m_model.Precision; }
    bool ShowZero() const { return m_model.ShowZero; }
    bool DirectInput() const { return m_model.DirectInput; }
    bool AutoSelect() const { return m_autoSelect; }

    // Each of these ignores a non-finite number. A changed bound re-shows the value held in the
    // new bounds.
    void SetMinValue(double x);
    void SetMaxValue(double x);
    // Held in the bounds first; a changed default re-shows the value.
    void SetDefaultValue(double x);
    void SetIncrement(double x);
    // Held in 0..18; a change re-shows the value.
    void SetPrecision(int n);
    void SetShowZero(bool on);
    void SetDirectInput(bool on);
    void SetAutoSelect(bool on) { m_autoSelect = on; }

    // One arrow step (+1 up, -1 down); refused when it would leave the bounds or the edit is
    // read-only; otherwise the edit is marked modified.
    void Step(int direction);

    const NumericEditModel& Model() const { return m_model; }
    UpDownButtons* Arrows() const { return m_arrows; }

signals:
    void OnChange();
    void OnEnter();
    void OnExit();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void textWasChanged();
    void arrowsClicked();
    void reshow();

    NumericEditModel m_model;
    UpDownButtons* m_arrows = nullptr;
    bool m_autoSelect = true;
};
