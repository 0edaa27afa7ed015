#pragma once

#include <optional>

#include <QChar>
#include <QString>

// The rules of the numeric edit, free of any widget. The number lives only as the edit's text;
// every operation here takes that text and answers a text or a decision.
//
// Texts use the program's regional format: the decimal comma, no grouping. Only "," is a
// decimal separator: a text with "." does not read as a number.
class NumericEditModel
{
public:
    double MinValue = 0; // lower bound
    double MaxValue = 0; // upper bound; MinValue == MaxValue means no bounds at all
    double DefaultValue = 0; // what an empty or unreadable text stands for
    double Increment = 1.0; // one arrow step
    int Precision = 0; // digits after the comma, 0..18
    bool ShowZero = true; // false: an unfocused field holding DefaultValue shows an empty text
    bool DirectInput = true; // false: nothing can be typed or deleted, only stepped

    static constexpr int kMaxPrecision = 18;

    bool HasBounds() const { return MinValue != MaxValue; }

    // x when there are no bounds, else x held in [MinValue, MaxValue].
    double CheckValue(double x) const;

    // A number in the regional format (blanks around it allowed); false for an empty text, a
    // lone sign, letters, a ".", infinities and values beyond double.
    static bool TryParse(const QString& text, double& out);

    // The text as a number, DefaultValue when it is not one.
    double ValueOf(const QString& text) const;

    // CheckValue(x) with Precision decimals ("%1.*f", rounded, decimal comma). A non-finite x
    // shows DefaultValue, the only number such a request can stand for.
    QString Format(double x) const;

    // The text that shows x: Format(x), or empty when the field is not focused, ShowZero is off
    // and that text reads as DefaultValue.
    QString TextFor(double x, bool focused) const;

    // A text whose change may be announced: it reads as a number within the bounds (both ends
    // included) or there are no bounds.
    bool IsValidText(const QString& text) const;

    // One arrow step from the text (direction +1 up, -1 down). Empty when the step is refused:
    // read-only, or bounds apply and the value it would show lies outside them (a step is
    // refused, never clamped to the bound).
    std::optional<QString> StepText(const QString& text, int direction, bool readOnly, bool focused) const;

    // Whether a typed character may enter the text.
    bool AcceptsChar(QChar c) const;

    // The text on leaving the field: empty for DefaultValue when ShowZero is off, otherwise the
    // value held in the bounds and shown with Precision decimals.
    QString TextOnExit(const QString& text) const;
};
