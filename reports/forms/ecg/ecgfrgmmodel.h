#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "study/reportitems/ecgitems.h"

// The fields of the ECG fragment dialog: what the caller sets before showing it and reads after
// Ok. Scales are mm/mV and tenths of mm/s.
struct TEcgFrgmSettings
{
    bool PrintMode = false; // print the fragment now (true) or add it to the report
    std::int32_t Position = 0; // the fragment's centre sample
    // 0 expanded and standard view, 1 expanded view only, 2 standard view only; -1 the mode's
    // last format of this program run (at first 0 when printing, 2 when adding).
    int Format = -1;
    bool ShowLead1 = true; // channels of the standard view (strip)
    bool ShowLead2 = true;
    bool ShowLead3 = true;
    bool ShowPacer = true;
    int DiscLead = 0; // channel of the expanded view: leads 0-2, 3 the pacemaker channel
    int StdAmplitude = 10;
    int StdSpeed = 250;
    int DiscAmplitude = 5;
    int DiscSpeed = 125;
    std::string Comment; // UTF-8
};

inline constexpr int kFrgmFormatBoth = 0;
inline constexpr int kFrgmFormatExpanded = 1;
inline constexpr int kFrgmFormatStandard = 2;

// The format each mode chose last: kept for the program run, never stored. -1: none yet.
struct TFrgmLastFormats
{
    int Print = -1;
    int Add = -1;
};
TFrgmLastFormats& ProgramLastFormats();

// The format a dialog opens with: `format` when it is one, else the mode's last, else 0 in
// print mode and 2 in add mode.
int ResolveFrgmFormat(int format, bool printMode, const TFrgmLastFormats& last);

// A scale combo: the program's list as its texts, the wanted value selected (appended in the same
// format when the list lacks it).
struct TScaleChoice
{
    std::vector<std::string> Texts;
    std::vector<int> Values; // magnitudes, one per text
    int Selected = -1;
};
TScaleChoice ScaleChoiceOf(const std::vector<int>& list, int wanted, bool amplitude);

// The rules of the fragment dialog's controls over its fields; the dialog only mirrors them.
class TEcgFrgmModel
{
public:
    // Where the mode's last format is kept: the program run's, or a test's.
    TFrgmLastFormats* LastFormats = &ProgramLastFormats();

    // The state on show: `rowsEnabled` are the channels the study has; `oneInterval` whether the
    // selection is one interval of at least one sample.
    void Show(const TEcgFrgmSettings& settings, const std::array<bool, 4>& rowsEnabled, bool oneInterval,
        const std::vector<int>& amplitudes, const std::vector<int>& speeds);

    // The channel boxes: at least one stays checked (the selected row's box comes back).
    void SetChecked(int row, bool checked);
    // The selected row, the expanded view's channel: a disabled row leaves the previous one.
    void SelectRow(int row);
    // The format list: format 0 is refused while the multipage box is on (back to the previous
    // format, or 1).
    void ChooseFormat(int format);
    // The multipage box: the comment is disabled while it is on, and format 0 gives way.
    void SetMultipage(bool on);
    void ChooseScale(bool expanded, bool amplitude, int index);
    void SetComment(const std::string& comment) { m_comment = comment; }

    // The fields from the controls; the format becomes the mode's last.
    TEcgFrgmSettings ReadControls();

    bool PrintMode() const { return m_printMode; }
    bool Checked(int row) const { return m_checked.at(static_cast<std::size_t>(row)); }
    int SelectedRow() const { return m_selected; }
    int Format() const { return m_format; }
    bool Multipage() const { return m_multipage; }
    bool MultipageEnabled() const { return m_printMode && m_oneInterval; }
    bool MultipageVisible() const { return m_printMode; }
    bool CommentEnabled() const { return !m_multipage; }
    bool ExpandedScalesEnabled() const { return m_format == kFrgmFormatBoth || m_format == kFrgmFormatExpanded; }
    bool StandardScalesEnabled() const { return m_format == kFrgmFormatBoth || m_format == kFrgmFormatStandard; }
    const std::string& Comment() const { return m_comment; }
    const TScaleChoice& Scale(bool expanded, bool amplitude) const { return m_scales[scaleIndex(expanded, amplitude)]; }

private:
    static std::size_t scaleIndex(bool expanded, bool amplitude) { return (expanded ? 0u : 2u) + (amplitude ? 0u : 1u); }
    void setFormat(int format);

    TEcgFrgmSettings m_settings;
    bool m_printMode = false;
    bool m_oneInterval = false;
    std::array<bool, 4> m_rowsEnabled { true, true, true, true };
    std::array<bool, 4> m_checked { true, true, true, true };
    int m_selected = 0;
    int m_format = 0;
    int m_previous = -1; // the format before the current one
    bool m_multipage = false;
    std::string m_comment;
    std::array<TScaleChoice, 4> m_scales; // expanded amplitude, speed; standard amplitude, speed
};

// The fragment the ECG page adds from the dialog's fields.
TEcgFragment EcgFragmentOf(const TEcgFrgmSettings& settings);

// The one-page printout's fields from the dialog: the channels for formats 0 and 2, the expanded
// view's channel for formats 0 and 1 (-1: none).
struct TFrgmPrintout
{
    std::array<bool, 4> Channels {};
    int DiscLead = -1;
};
TFrgmPrintout FrgmPrintoutOf(const TEcgFrgmSettings& settings);

// The multipage printout's fields: format 2 prints the standard strip of the checked channels at
// its scale, the others the expanded view of the dialog's channel at its scale.
struct TMultiPrintout
{
    int Amplitude = 10;
    int Speed = 250;
    std::array<bool, 4> Channels {};
    int DiscLead = -1;
};
TMultiPrintout MultiPrintoutOf(const TEcgFrgmSettings& settings);
