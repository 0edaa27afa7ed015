#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/studycommands.h"

// A study as the main window sees it, with every fact settable and every operation recorded.
class FakeStudy final : public IStudyCommands
{
public:
    bool loaded = false;
    TTimeBase timeBase;
    std::string caption = "Иванов И. И.";
    std::string fileName;
    bool defaultFileExists = false;
    std::string defaultFileName; // empty: no data folder to save into
    bool undoEdits = false;
    std::vector<TSelectedInterval> selection;
    TStudyFacts facts;
    bool stPending = false;
    bool qtPending = false;
    int saveResult = 0;
    int saves = 0;
    int clears = 0;
    std::vector<std::string> copies;
    std::function<int(const std::string&)> onCopy;
    std::function<void()> onSave; // runs inside Save, as the events a save pumps would

    // An ECG study of `samples` samples starting at 12.12.2026 10:00.
    void LoadEcg(int32_t samples)
    {
        loaded = true;
        timeBase = {};
        timeBase.Kind = 0x0001;
        timeBase.SampleCount = samples;
        timeBase.Start = 46368.0 + 10.0 / 24.0;
    }

    bool IsLoaded() const override { return loaded; }
    TTimeBase TimeBase() const override { return loaded ? timeBase : TTimeBase {}; }
    std::string Caption() const override { return caption; }
    std::string FileName() const override { return fileName; }
    bool DefaultFileExists() const override { return defaultFileExists; }
    std::string DefaultFileName() const override { return defaultFileName; }
    bool HasUndoEdits() const override { return undoEdits; }
    std::vector<TSelectedInterval> Selection() const override { return selection; }
    TStudyFacts Facts() const override { return facts; }
    bool StPending() const override { return stPending; }
    bool QtPending() const override { return qtPending; }
    int Save() override
    {
        ++saves;
        if (onSave)
            onSave();
        if (saveResult == 0) {
            stPending = qtPending = false;
            if (fileName.empty())
                fileName = defaultFileName.empty() ? "/data/study.rsh" : defaultFileName;
        }
        return saveResult;
    }
    void Clear() override
    {
        ++clears;
        loaded = false;
        undoEdits = false;
    }
    int SaveCopy(const std::string& path) override
    {
        copies.push_back(path);
        return onCopy ? onCopy(path) : 0;
    }
};
