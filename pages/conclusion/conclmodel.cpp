/*
 * Converts the conclusion between its stored CR LF form and the editor's LF form, and derives
 * length, free room and button states from the text. Lengths are measured by converting to the
 * stored form and encoding it, so the limit applies to what is saved. TextChanged is the only path
 * here that writes into the study.
 */
#include "pages/conclusion/conclmodel.h"

#include "core/codepage.h"
#include "study/research/research.h"

std::string ConclusionToEditor(std::string_view stored)
{
    std::string editor;
    editor.reserve(stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if (stored[i] != '\r') {
            editor += stored[i];
            continue;
        }
        editor += '\n';
        // Skips the LF of a pair, so "a\r\nb\rc" becomes "a\nb\nc".
        if (i + 1 < stored.size() && stored[i + 1] == '\n')
            ++i;
    }
    return editor;
}

std::string EditorToConclusion(std::string_view editor)
{
    std::string stored;
    stored.reserve(editor.size() + editor.size() / 16);
    for (const char c : editor) {
        if (c == '\n')
            stored += '\r';
        stored += c;
    }
    return stored;
}

std::size_t ConclusionLength(std::string_view editor)
{
    return core::Utf8ToCp1251(EditorToConclusion(editor)).size();
}

std::string FitConclusion(std::string_view editor, std::size_t room)
{
    std::string stored = EditorToConclusion(editor);
    if (core::Utf8ToCp1251(stored).size() <= room)
        return std::string(editor);
    stored = core::CutToCp1251Bytes(stored, room);
    // With room 3, "ab\ncd" is cut to "ab\r". Left in place, the CR would turn into a full break
    // below and need 4 bytes.
    if (!stored.empty() && stored.back() == '\r')
        stored.pop_back(); // half a line break does not fit
    return ConclusionToEditor(stored);
}

TConclModel::TConclModel(TResearch& study)
    : m_study(study)
{
}

bool TConclModel::HasStudy() const
{
    return m_study.Loaded;
}

std::string TConclModel::EditorText() const
{
    return ConclusionToEditor(m_study.Conclusion);
}

bool TConclModel::TextChanged(std::string_view editor)
{
    // Without the Loading check, showing the study's own text would count as an edit and mark the
    // study modified.
    if (Loading || !m_study.Loaded)
        return false;
    m_study.Conclusion = EditorToConclusion(editor);
    return true;
}

int TConclModel::FreeCount(std::string_view editor)
{
    const std::size_t length = ConclusionLength(editor);
    // The comparison comes first because the unsigned subtraction would wrap for an overlong text.
    return length >= ConclusionLimit ? 0 : static_cast<int>(ConclusionLimit - length);
}

TNoteButtons TConclModel::ButtonStates(bool templateSelected, bool textEmpty, int fontSize)
{
    TNoteButtons buttons;
    buttons.Load = templateSelected;
    buttons.Delete = templateSelected;
    buttons.Save = !textEmpty;
    buttons.Less = !textEmpty && fontSize > MinFontSize;
    buttons.More = !textEmpty && fontSize < MaxFontSize;
    return buttons;
}

int TConclModel::StepFontSize(int fontSize, int step)
{
    // Only the sign of step matters: 15 goes to 16, and 16 stays there.
    if (step > 0 && fontSize < MaxFontSize)
        return fontSize + 1;
    if (step < 0 && fontSize > MinFontSize)
        return fontSize - 1;
    return fontSize;
}
