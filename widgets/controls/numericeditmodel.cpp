/*
 * Turns text into a number and back under the field's bounds, precision and default. It holds no
 * text or focus state; callers pass these in, and a failed reading falls back to DefaultValue.
 */
#include "widgets/controls/numericeditmodel.h"

#include <cmath>

#include "core/format.h"

double NumericEditModel::CheckValue(double x) const
{
    if (!HasBounds())
        return x;
    if (x < MinValue)
        return MinValue;
    if (x > MaxValue)
        return MaxValue;
    // NaN fails both comparisons and comes out unchanged; Format catches it.
    return x;
}

bool NumericEditModel::TryParse(const QString& text, double& out)
{
    // A point is refused before conversion, so "1.5" is not a number here.
    if (text.contains(QLatin1Char('.')))
        return false;
    double value = 0;
    if (!core::TryStrToFloat(text.toStdString(), value) || !std::isfinite(value))
        return false;
    // Written only on success; StepText relies on its own value surviving a failed parse.
    out = value;
    return true;
}

double NumericEditModel::ValueOf(const QString& text) const
{
    double value = 0;
    return TryParse(text, value) ? value : DefaultValue;
}

QString NumericEditModel::Format(double x) const
{
    double shown = CheckValue(x);
    if (!std::isfinite(shown))
        shown = CheckValue(DefaultValue);
    return QString::fromStdString(core::Format("%1.*f", Precision, shown));
}

QString NumericEditModel::TextFor(double x, bool focused) const
{
    const QString text = Format(x);
    // The rounded text is compared, not x: with default 0 and two decimals, 0,001 becomes 0,00 and
    // shows empty.
    if (!focused && !ShowZero && ValueOf(text) == DefaultValue)
        return QString();
    return text;
}

bool NumericEditModel::IsValidText(const QString& text) const
{
    double value = 0;
    if (!TryParse(text, value))
        return false;
    return !HasBounds() || (value >= MinValue && value <= MaxValue);
}

std::optional<QString> NumericEditModel::StepText(const QString& text, int direction, bool readOnly, bool focused) const
{
    // Empty text steps from the default: default 0 and increment 1 give 1.
    double value = ValueOf(text);
    if (direction > 0)
        value += Increment;
    else if (direction < 0)
        value -= Increment;
    if (readOnly || !std::isfinite(value))
        return std::nullopt;
    if (HasBounds()) {
        // Compare what the field would show: 0,2 + 0,1 is 0,30000000000000004 in binary, and a
        // step onto the bound must not be refused for that.
        double shown = value;
        TryParse(QString::fromStdString(core::Format("%1.*f", Precision, value)), shown);
        if (shown < MinValue || shown > MaxValue)
            return std::nullopt;
    }
    return TextFor(value, focused);
}

bool NumericEditModel::AcceptsChar(QChar c) const
{
    if (!DirectInput)
        return false;
    // The position of a minus is not checked here; whether the whole text is a number is left to
    // TryParse.
    if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('\b') || c == QLatin1Char('\r')
        || c == QLatin1Char('-'))
        return true;
    return c == QLatin1Char(core::kDecimalSeparator) && Precision > 0;
}

QString NumericEditModel::TextOnExit(const QString& text) const
{
    // A number beyond the bounds is pulled in by Format: 15 with bounds 0 to 10 leaves the field
    // as 10.
    const double value = ValueOf(text);
    if (value == DefaultValue && !ShowZero)
        return QString();
    return Format(value);
}
