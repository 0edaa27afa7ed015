#pragma once

// A study for the EMIAS export tests, built in code: no signal file, the kind, start, beats,
// events, episodes and measurements that a test lays out.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include "core/bytes.h"
#include "core/datetime.h"
#include "core/tempfolder.h"
#include "emias/jsoncreator.h"
#include "foundation/appsettings.h"
#include "foundation/profile.h"
#include "study/hrv/vrslibrary.h"
#include "study/research/research.h"
#include "support/studyfilekit.h"

namespace emiastest {

inline const TDateTime kStart = core::EncodeDateTime(2024, 3, 5, 9, 0, 0, 0);

class EmiasStudy
{
public:
    explicit EmiasStudy(std::uint32_t kind)
    {
        InitBuiltInProfile(Defaults);
        Study = std::make_unique<TResearch>(Defaults, Settings, nullptr);
        Study->Kind = kind;
        Study->SetStartTime(kStart);
        Study->SleepStart = kStart;
        Study->SleepEnd = kStart;
    }

    TRecognize& Results() { return *Study->Results; }

    // A silent signal of that many seconds (a sparse file) mapped as the study's, so that its
    // time base has samples; one lead of 10 bits unless told otherwise.
    void MapSilentSignal(std::int64_t seconds, std::int32_t leads = 1, std::int32_t adcBits = 10)
    {
        m_folder = std::make_unique<core::TempFolder>(core::DefaultTempBase());
        const std::string path = m_folder->Path() + "/silent.raw";
        std::ofstream(path, std::ios::binary).close();
        std::filesystem::resize_file(path, static_cast<std::uintmax_t>(seconds * 250 * 2 * leads));
        ASSERT_TRUE(Study->Signal->OpenRaw(path, leads, false, 0, adcBits));
        Study->SetStartTime(Study->StartTime);
    }

    // A beat at the sample; its RR is the distance from the beat before (0 for the first).
    void AddBeat(std::int32_t position, char cls = 'N')
    {
        TComplexList& beats = Results().Complexes;
        auto beat = std::make_unique<TComplex>();
        beat->Position = position;
        beat->Class = cls;
        beat->QrsOnset = -10;
        beat->QrsEnd = 12;
        beat->Rr = static_cast<std::int16_t>(
            beats.Count() == 0 ? 0 : std::min(position - beats[beats.Count() - 1]->Position, 32767));
        beats.Append(std::move(beat));
    }

    // Oscillometric measurements, each the given minutes after the start day began.
    void AddMeasurements(std::initializer_list<std::int32_t> minutes)
    {
        const std::vector<std::uint8_t> bp = testsupport::OscillometricBpSection(kStart, minutes);
        core::ByteReader in(bp);
        ASSERT_TRUE(Study->Pressure->ReadSection(in));
    }

private:
    std::unique_ptr<core::TempFolder> m_folder; // outlives the study that maps its file

public:
    TDefaults Defaults;
    TAppSettings Settings;
    std::unique_ptr<TResearch> Study;
};

// The export context of the study with its own profile.
class EmiasCreator : public TJsonCreator
{
public:
    explicit EmiasCreator(EmiasStudy& study)
        : TJsonCreator(*study.Study)
    {
        Defaults = &study.Defaults;
        Settings = &study.Settings;
        VrsLibrary = &LinkedVrsLibrary();
    }
    // The same with the variation library the tables are computed by.
    EmiasCreator(EmiasStudy& study, IVrsLibrary& vrs)
        : EmiasCreator(study)
    {
        VrsLibrary = &vrs;
    }
};

// Parses a document that must be well-formed JSON.
inline QJsonDocument ParseDocument(const std::string& text)
{
    QJsonParseError error {};
    QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << " at " << error.offset
                                                     << " in " << text;
    return document;
}

} // namespace emiastest
