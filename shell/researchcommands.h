/*
 * Adapts one study object to the interface the main window calls. It holds a reference and no
 * other state, so the study must outlive it.
 */
#pragma once

#include "shell/studycommands.h"

class TResearch;

// The main window's view of the program's one study object.
class TResearchCommands final : public IStudyCommands
{
public:
    explicit TResearchCommands(TResearch& study) : m_study(study) {}

    bool IsLoaded() const override;
    TTimeBase TimeBase() const override;
    std::string Caption() const override;
    std::string FileName() const override;
    bool DefaultFileExists() const override;
    std::string DefaultFileName() const override;
    bool HasUndoEdits() const override;
    std::vector<TSelectedInterval> Selection() const override;
    TStudyFacts Facts() const override;
    bool StPending() const override;
    bool QtPending() const override;
    int Save() override;
    void Clear() override;
    int SaveCopy(const std::string& path) override;

private:
    // Bound once in the constructor and never reseated, so another study object needs another
    // adapter.
    TResearch& m_study;
};
