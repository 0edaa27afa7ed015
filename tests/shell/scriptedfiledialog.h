#pragma once

#include <string>
#include <vector>

#include <QString>

#include "widgets/kit/filedialogs.h"

// A file dialog that records each request in `requests` and answers `chosen` as it stands at the
// call (empty: cancelled), under the first filter.
inline FileDialogShow ScriptedFileDialog(std::vector<FileDialogRequest>& requests, const std::string& chosen)
{
    return [&requests, &chosen](QWidget*, const FileDialogRequest& request) {
        requests.push_back(request);
        FileDialogAnswer answer;
        answer.Accepted = !chosen.empty();
        answer.FileName = QString::fromStdString(chosen);
        answer.FilterIndex = 1;
        return answer;
    };
}
