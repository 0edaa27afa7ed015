#pragma once

// The comparison window the ECG page opens over its selection (shown modally and freed by
// Execute).
class ICompareWindow
{
public:
    virtual ~ICompareWindow() = default;
    virtual void Execute() = 0;
};
