/*
 * Keeps the state behind the ECG fragment dialog and turns its fields into a stored fragment or a
 * printout's settings. Show loads the fields, the setters apply the rules between controls, and
 * ReadControls returns the fields with the user's choices. Show has to come first, since the scale
 * lists are empty until then. The last format of each mode lives in one program-wide object that
 * models share unless LastFormats is pointed elsewhere. The functions at the end work on the
 * returned settings alone.
 */
#include "reports/forms/ecg/ecgfrgmmodel.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/scaletexts.h"

TFrgmLastFormats& ProgramLastFormats()
{
    // Created on the first call, so it is ready even for a model built during static
    // initialization.
    static TFrgmLastFormats formats;
    return formats;
}

int ResolveFrgmFormat(int format, bool printMode, const TFrgmLastFormats& last)
{
    if (format >= kFrgmFormatBoth && format <= kFrgmFormatStandard)
        return format;
    // Any format outside 0 to 2 lands here, -1 included. In add mode with last.Add at 1 the result
    // is 1; with last.Add still -1 it is 2.
    const int remembered = printMode ? last.Print : last.Add;
    if (remembered >= kFrgmFormatBoth && remembered <= kFrgmFormatStandard)
        return remembered;
    return printMode ? kFrgmFormatBoth : kFrgmFormatStandard;
}

TScaleChoice ScaleChoiceOf(const std::vector<int>& list, int wanted, bool amplitude)
{
    TScaleChoice choice;
    for (const int entry : list) {
        // The text is made from the entry with its sign, while the value keeps the magnitude,
        // which is what `wanted` is compared with.
        choice.Texts.push_back(ScaleValueText(entry, amplitude));
        choice.Values.push_back(std::abs(entry));
    }
    const auto at = std::find(choice.Values.begin(), choice.Values.end(), wanted);
    if (at != choice.Values.end()) {
        choice.Selected = static_cast<int>(at - choice.Values.begin());
        return choice;
    }
    // For the list 5, 10, 20 a wanted 10 selects index 1; a wanted 15 is appended and selected at
    // index 3. The two vectors must grow together, as one index serves both.
    choice.Texts.push_back(ScaleValueText(wanted, amplitude));
    choice.Values.push_back(std::abs(wanted));
    choice.Selected = static_cast<int>(choice.Values.size()) - 1;
    return choice;
}

void TEcgFrgmModel::Show(const TEcgFrgmSettings& settings, const std::array<bool, 4>& rowsEnabled, bool oneInterval,
    const std::vector<int>& amplitudes, const std::vector<int>& speeds)
{
    m_settings = settings;
    m_printMode = settings.PrintMode;
    m_oneInterval = oneInterval;
    m_rowsEnabled = rowsEnabled;
    m_checked = { settings.ShowLead1, settings.ShowLead2, settings.ShowLead3, settings.ShowPacer };
    // The selected row is used as an index into the channel arrays, so a stored channel outside 0
    // to 3 is brought to the nearest end.
    m_selected = std::clamp(settings.DiscLead, 0, 3);
    m_multipage = false;
    m_comment = settings.Comment;
    m_scales[scaleIndex(true, true)] = ScaleChoiceOf(amplitudes, settings.DiscAmplitude, true);
    m_scales[scaleIndex(true, false)] = ScaleChoiceOf(speeds, settings.DiscSpeed, false);
    m_scales[scaleIndex(false, true)] = ScaleChoiceOf(amplitudes, settings.StdAmplitude, true);
    m_scales[scaleIndex(false, false)] = ScaleChoiceOf(speeds, settings.StdSpeed, false);
    m_previous = -1;
    // Assigned directly, because setFormat would record the format of the earlier showing as the
    // previous one.
    m_format = ResolveFrgmFormat(settings.Format, m_printMode, *LastFormats);
}

void TEcgFrgmModel::SetChecked(int row, bool checked)
{
    if (row < 0 || row > 3)
        return;
    m_checked[static_cast<std::size_t>(row)] = checked;
    // When the last box is cleared, the selected row's box comes on, which need not be the one
    // just cleared: with only row 0 checked and row 2 selected, clearing row 0 leaves row 2
    // checked.
    if (std::none_of(m_checked.begin(), m_checked.end(), [](bool c) { return c; }))
        m_checked[static_cast<std::size_t>(m_selected)] = true;
}

void TEcgFrgmModel::SelectRow(int row)
{
    if (row < 0 || row > 3 || !m_rowsEnabled[static_cast<std::size_t>(row)])
        return;
    m_selected = row;
}

void TEcgFrgmModel::setFormat(int format)
{
    // Choosing the current format again must not touch m_previous, or it would equal the current
    // format and the way back would be lost.
    if (format == m_format)
        return;
    m_previous = m_format;
    m_format = format;
}

void TEcgFrgmModel::ChooseFormat(int format)
{
    if (format < kFrgmFormatBoth || format > kFrgmFormatStandard)
        return;
    if (format == kFrgmFormatBoth && m_multipage) {
        // The list goes back; a previous format 0 (or none) gives the expanded view alone.
        const int back = m_previous > kFrgmFormatBoth ? m_previous : kFrgmFormatExpanded;
        // Format 0 is still current here only when SetMultipage calls. After 2 then 0, turning
        // multipage on returns to 2; a dialog opened at 0 goes to 1. When the user picks 0 with
        // multipage already on, the format simply stays.
        if (m_format == kFrgmFormatBoth)
            setFormat(back);
        return;
    }
    setFormat(format);
}

void TEcgFrgmModel::SetMultipage(bool on)
{
    if (on && !MultipageEnabled())
        return;
    // The flag is set before ChooseFormat is called, since that refuses format 0 only while the
    // flag is on. Turning multipage off does not bring format 0 back.
    m_multipage = on;
    if (on && m_format == kFrgmFormatBoth)
        ChooseFormat(kFrgmFormatBoth);
}

void TEcgFrgmModel::ChooseScale(bool expanded, bool amplitude, int index)
{
    TScaleChoice& choice = m_scales[scaleIndex(expanded, amplitude)];
    if (index >= 0 && index < static_cast<int>(choice.Values.size()))
        choice.Selected = index;
}

TEcgFrgmSettings TEcgFrgmModel::ReadControls()
{
    // Starting from the settings given to Show carries through the fields that have no control
    // here, such as Position.
    TEcgFrgmSettings s = m_settings;
    // Reading also stores the format as this mode's last, so a later Show with format -1 opens
    // with it.
    s.Format = m_format;
    (m_printMode ? LastFormats->Print : LastFormats->Add) = m_format;
    s.ShowLead1 = m_checked[0];
    s.ShowLead2 = m_checked[1];
    s.ShowLead3 = m_checked[2];
    s.ShowPacer = m_checked[3];
    s.DiscLead = m_selected;
    // A scale with nothing selected keeps the value from the settings.
    auto value = [this](bool expanded, bool amplitude, int fallback) {
        const TScaleChoice& c = Scale(expanded, amplitude);
        return c.Selected >= 0 ? c.Values[static_cast<std::size_t>(c.Selected)] : fallback;
    };
    s.StdAmplitude = value(false, true, s.StdAmplitude);
    s.StdSpeed = value(false, false, s.StdSpeed);
    s.DiscAmplitude = value(true, true, s.DiscAmplitude);
    s.DiscSpeed = value(true, false, s.DiscSpeed);
    s.Comment = m_comment;
    return s;
}

TEcgFragment EcgFragmentOf(const TEcgFrgmSettings& s)
{
    auto halves = [](int low, int high) {
        // Masking both halves stops a negative or oversized value from spilling into the other:
        // low 10 and high 5 pack to 5 * 65536 + 10 = 327690.
        return static_cast<std::int32_t>((static_cast<std::uint32_t>(high & 0xFFFF) << 16) | (low & 0xFFFF));
    };
    TEcgFragment f;
    f.Position = s.Position;
    f.Amplitudes = halves(s.StdAmplitude, s.DiscAmplitude);
    f.Speeds = halves(s.StdSpeed, s.DiscSpeed);
    f.Format = s.Format;
    // Lead 1 with channels 0 and 2 shown gives 1 + 65536 + 262144 = 327681, the layout
    // FragmentDiscLead and FragmentChannel read back.
    std::uint32_t flags = static_cast<std::uint32_t>(s.DiscLead) & 0xFFFF;
    const bool channels[] = { s.ShowLead1, s.ShowLead2, s.ShowLead3, s.ShowPacer };
    for (std::uint32_t k = 0; k < 4; ++k)
        if (channels[k])
            flags |= 1u << (16 + k);
    f.Flags = static_cast<std::int32_t>(flags);
    f.Note = s.Comment;
    return f;
}

TFrgmPrintout FrgmPrintoutOf(const TEcgFrgmSettings& s)
{
    TFrgmPrintout p;
    // For the expanded view alone the channels stay all false, whatever boxes are checked.
    if (s.Format != kFrgmFormatExpanded)
        p.Channels = { s.ShowLead1, s.ShowLead2, s.ShowLead3, s.ShowPacer };
    p.DiscLead = s.Format == kFrgmFormatStandard ? -1 : s.DiscLead;
    return p;
}

TMultiPrintout MultiPrintoutOf(const TEcgFrgmSettings& s)
{
    TMultiPrintout p;
    // Just one view is printed, so format 0 takes the branch of the expanded view and leaves the
    // channels false.
    if (s.Format == kFrgmFormatStandard) {
        p.Amplitude = s.StdAmplitude;
        p.Speed = s.StdSpeed;
        p.Channels = { s.ShowLead1, s.ShowLead2, s.ShowLead3, s.ShowPacer };
        p.DiscLead = -1;
    } else {
        p.Amplitude = s.DiscAmplitude;
        p.Speed = s.DiscSpeed;
        p.DiscLead = s.DiscLead;
    }
    return p;
}
