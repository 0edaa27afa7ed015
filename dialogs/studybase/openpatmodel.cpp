/*
 * Prepares the lists for choosing a patient and that patient's studies, and starts the program
 * again on a study. The functions keep no state: each works on the rows or paths it is given. A
 * patient is recognised by the first word of the name, and a study by its path without the ".rsh"
 * extension.
 */
#include "dialogs/studybase/openpatmodel.h"

#include <algorithm>

#include "foundation/fileutils.h"
#include "widgets/kit/russiancollator.h"
#include "core/codepage.h"
#include "core/process.h"
#include "study/research/rsheader.h"

namespace {

// "Word one" and "Word,two" both give "Word". A name without a separator is returned whole, and
// one that begins with a separator gives an empty word.
QString FirstWord(const QString& name)
{
    static const QString separators = QStringLiteral(" .,:;-");
    const auto found = std::find_if(name.begin(), name.end(), [](QChar c) { return separators.contains(c); });
    return name.left(found - name.begin());
}

} // namespace

bool SamePatient(const QString& a, const QString& b)
{
    return FirstWord(a).compare(FirstWord(b), Qt::CaseInsensitive) == 0;
}

QStringList PatientNames(const std::vector<TStudyRow>& rows, const QString& chosen)
{
    QStringList names;
    // Whole names are compared here, not first words as in SamePatient; of spellings that differ
    // only in letter case the first is kept.
    for (const TStudyRow& row : rows)
        if (!names.contains(row.Name, Qt::CaseInsensitive))
            names.append(row.Name);
    // This test does heed letter case, so the chosen name is in the list exactly as given.
    if (!chosen.isEmpty() && !names.contains(chosen))
        names.append(chosen);
    std::stable_sort(
        names.begin(), names.end(), [](const QString& a, const QString& b) { return CompareRussianText(a, b) < 0; });
    return names;
}

std::vector<TPatientStudyRow> PatientStudies(
    const std::vector<TStudyRow>& rows, const QString& patient, const std::string& currentFile, int sortOrder)
{
    std::vector<TStudyRow> chosen;
    for (const TStudyRow& row : rows)
        if (SamePatient(row.Name, patient))
            chosen.push_back(row);
    SortStudyRows(chosen, sortOrder);
    std::vector<TPatientStudyRow> listed;
    listed.reserve(chosen.size());
    for (TStudyRow& row : chosen) {
        // Worked out before the row is moved from, as the move may empty row.Path.
        const bool current = !currentFile.empty() && SameStudy(row.Path, currentFile);
        listed.push_back({ std::move(row), current });
    }
    return listed;
}

QString CurrentPatient(const std::string& currentFile)
{
    TRsHeader header;
    // The path comes without its extension. No current file or a header that fails to load gives
    // an empty name.
    if (currentFile.empty() || !header.LoadFromFile(currentFile + ".rsh"))
        return {};
    return QString::fromStdString(header.GetName());
}

std::vector<std::string> StudiesToCompare(const std::vector<const TPatientStudyRow*>& rows)
{
    std::vector<std::string> paths;
    for (const TPatientStudyRow* row : rows) {
        const std::string& path = row->Study.Path;
        // The extension is matched in any letter case and its 4 characters are cut: "a.RSH"
        // becomes "a". Other paths stay whole, and the order of the rows is kept.
        paths.push_back(core::EqualsNoCase(ExtractFileExt(path), ".rsh") ? path.substr(0, path.size() - 4) : path);
    }
    return paths;
}

bool StartProgramCopy(const std::string& program, const std::string& studyPath, int* error)
{
    // The argument list starts with the program's own path, in the place of argv[0], and the
    // study's path follows it.
    return core::StartDetached(program, { program, studyPath }, {}, error);
}
