#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class TResearch;

// The rules of the conclusion page that do not depend on its widgets. The conclusion of a study
// (TResearch::Conclusion) keeps CR LF as its line break, as every text the page inserts is built;
// the page's editor works with plain LF, so the text is converted at the editor's border. Its
// length is what the study file stores: CP1251 bytes of the CR LF text, a line break counting 2,
// at most ConclusionLimit.

inline constexpr std::size_t ConclusionLimit = 65535;

// CR LF and lone CR become LF.
std::string ConclusionToEditor(std::string_view stored);
// LF becomes CR LF.
std::string EditorToConclusion(std::string_view editor);
// The stored length of an editor text.
std::size_t ConclusionLength(std::string_view editor);
// The longest start of an editor text whose stored length is at most `room`.
std::string FitConclusion(std::string_view editor, std::size_t room);

// The enabled state of the page's buttons.
struct TNoteButtons
{
    bool Load = false;
    bool Delete = false;
    bool Save = false;
    bool Less = false;
    bool More = false;
};

class TConclModel
{
public:
    static constexpr int MinFontSize = 7;
    static constexpr int MaxFontSize = 16;

    explicit TConclModel(TResearch& study);

    // The study's conclusion as the editor shows it.
    std::string EditorText() const;
    // The editor's text changed: it is stored into the study when a study is loaded and the page
    // is not loading the editor itself. True when the study was changed (the page then reports the
    // study as modified).
    bool TextChanged(std::string_view editor);
    // While set, TextChanged stores nothing: the page is putting the study's own text in.
    bool Loading = false;

    // ConclusionLimit less the stored length, never below 0.
    static int FreeCount(std::string_view editor);
    // Load and Delete with a template selected; Save with a text; Less and More with a text and
    // room to go down or up.
    static TNoteButtons ButtonStates(bool templateSelected, bool textEmpty, int fontSize);
    // One step of the font buttons within MinFontSize..MaxFontSize.
    static int StepFontSize(int fontSize, int step);

    bool HasStudy() const;

private:
    TResearch& m_study;
};
