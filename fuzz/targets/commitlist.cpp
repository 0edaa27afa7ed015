// The list of study file changes that the opening and the saving of a study act on: whatever it
// says, only the study's own files (and their hidden staging and undo names) in its own folder are
// ever renamed or removed.
#include <filesystem>

#include "fuzz/fuzztarget.h"
#include "study/research/studyfileops.h"
#include "study/research/studynames.h"

namespace {

const std::string& studyFolder()
{
    static const std::string folder = [] {
        const std::string f = fuzz::ScratchFolder() + "/study";
        std::filesystem::create_directories(f);
        // Another study beside it, whose files the list must never reach.
        fuzz::ScratchFile("study/b.rsh", fuzz::Input());
        fuzz::ScratchFile("study/a.ecg.new", fuzz::Input());
        return f;
    }();
    return folder;
}

// Sees every change asked for and makes none, so that each input meets the same folder.
class WatchedFiles : public TStudyFileOps
{
public:
    bool Rename(const std::string& from, const std::string& to) override
    {
        check(from);
        check(to);
        return true;
    }
    bool Remove(const std::string& path) override
    {
        check(path);
        return true;
    }
    bool Link(const std::string& existing, const std::string& alias) override
    {
        check(existing);
        check(alias);
        return true;
    }
    bool WriteFile(const std::string& path, std::span<const std::uint8_t>) override
    {
        check(path);
        return true;
    }

private:
    static void check(const std::string& path)
    {
        const std::filesystem::path p(path);
        FUZZ_CHECK(p.parent_path() == std::filesystem::path(studyFolder()));
        const std::string name = p.filename().string();
        const bool own = IsStudyOwnFileName("a", name)
            || (name.size() > 1 && name[0] == '.'
                && IsStudyOwnFileName("a", name.substr(1, name.rfind('.') - 1)));
        FUZZ_CHECK(own);
    }
};

} // namespace

HOLTER_FUZZ_TARGET(commitlist)
{
    const std::string study = studyFolder() + "/a.rsh";
    fuzz::ScratchFile("study/" + std::filesystem::path(TStudyFileSet::CommitListName(study)).filename().string(), input);
    WatchedFiles files;
    RecoverStudyFiles(study, files);
}

HOLTER_FUZZ_SEEDS(commitlist)
{
    auto bytes = [](std::string_view text) { return fuzz::Bytes(text.begin(), text.end()); };
    return {
        bytes("P a.ecg\nP a.rsh\n"),
        bytes("P a.ecg\nD a.pre\nP a.rsh\n"),
        bytes("D a.ecg.flt\nP a.RSH\n"),
    };
}
