// The list of study file changes that the opening and the saving of a study act on: whatever it
// says, only the study's own files (its base name byte for byte, one of the study's extensions,
// and their hidden staging and undo names) in its own folder are ever renamed or removed, never
// a file that another study, whose name differs only in letter case or encoding, reads as its
// own. The same list is tried on a study with a Latin name and on one with a Cyrillic name.
#include <filesystem>

#include "core/codepage.h"
#include "foundation/fileutils.h"
#include "fuzz/fuzztarget.h"
#include "study/research/studyfileops.h"
#include "study/research/studynames.h"

namespace {

const std::string kCyrillic = "Петров";

const std::string& studyFolder()
{
    static const std::string folder = [] {
        const std::string f = fuzz::ScratchSubfolder("study");
        // Other studies beside them, whose files the list must never reach: one of another name,
        // one whose name differs only in letter case (it has no ".reo" and reads "a.reo"), and
        // one in the CP1251 form of the Cyrillic name.
        for (const std::string& name : { std::string("b.rsh"), std::string("A.rsh"), std::string("A.ecg"),
                 std::string("a.reo"), core::Utf8ToCp1251(kCyrillic) + ".rsh", core::Utf8ToCp1251(kCyrillic) + ".ecg",
                 core::ToUpperUtf8(kCyrillic) + ".ecg" })
            fuzz::ScratchFile("study/" + name, fuzz::Input());
        fuzz::ScratchFile("study/a.ecg.new", fuzz::Input());
        return f;
    }();
    return folder;
}

// Sees every change asked for and makes none, so that each input meets the same folder.
class WatchedFiles : public TStudyFileOps
{
public:
    explicit WatchedFiles(std::string stem)
        : m_stem(std::move(stem))
    {
    }

    TFileResult Rename(const std::string& from, const std::string& to) override
    {
        check(from);
        check(to);
        return {};
    }
    TFileResult Remove(const std::string& path) override
    {
        check(path);
        return {};
    }
    TFileResult Link(const std::string& existing, const std::string& alias) override
    {
        check(existing);
        check(alias);
        return {};
    }
    TFileResult WriteFile(const std::string& path, std::span<const std::uint8_t>) override
    {
        check(path);
        return {};
    }

private:
    void check(const std::string& path) const
    {
        const std::filesystem::path p(path);
        FUZZ_CHECK(p.parent_path() == std::filesystem::path(studyFolder()));
        std::string name = p.filename().string();
        if (name.size() > 1 && name[0] == '.') {
            // A hidden staging or undo name stands for the file it is made for.
            name = name.substr(1, name.rfind('.') - 1);
        } else {
            FUZZ_CHECK(!ClaimedByAnotherStudy(path));
        }
        FUZZ_CHECK(IsStudyOwnFileName(m_stem, name) && IsStudyFileExtension(ExtractFileExt(name)));
    }

    std::string m_stem;
};

} // namespace

HOLTER_FUZZ_TARGET(commitlist)
{
    for (const std::string& stem : { std::string("a"), kCyrillic }) {
        const std::string study = studyFolder() + "/" + stem + ".rsh";
        fuzz::ScratchFile(
            "study/" + std::filesystem::path(TStudyFileSet::CommitListName(study)).filename().string(), input);
        WatchedFiles files(stem);
        RecoverStudyFiles(study, files);
    }
}

HOLTER_FUZZ_SEEDS(commitlist)
{
    auto bytes = [](std::string_view text) { return fuzz::Bytes(text.begin(), text.end()); };
    return {
        bytes("P a.ecg\nP a.rsh\n"),
        bytes("P a.ecg\nD a.pre\nP a.rsh\n"),
        bytes("D a.ecg.flt\nP a.RSH\n"),
        bytes("P Петров.ecg\nD Петров.oxi\nP Петров.rsh\n"),
    };
}
