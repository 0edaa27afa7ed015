#include "study/import/importroutes.h"

#include "study/research/research.h"
#include "study/research/studynames.h"

void TImportRoutes::Set(TForeignFormat format, TImportRoute route)
{
    m_routes.at(static_cast<std::size_t>(format)) = std::move(route);
}

void TImportRoutes::Set(TForeignFormat format, TPlainImport import)
{
    Set(format, [import](TResearch& study, const std::string& fileName, std::int32_t progressCode, std::string_view) {
        import(study, fileName, progressCode);
    });
}

void TImportRoutes::SetMessage(TForeignFormat format, TImportMessage message)
{
    m_messages.at(static_cast<std::size_t>(format)) = std::move(message);
}

std::string TImportRoutes::Message(TForeignFormat format, std::int32_t status, const std::string& fileName) const
{
    const TImportMessage& message = m_messages.at(static_cast<std::size_t>(format));
    return message ? message(status, fileName) : std::string();
}

bool TImportRoutes::Has(TForeignFormat format) const
{
    return static_cast<bool>(m_routes.at(static_cast<std::size_t>(format)));
}

void TImportRoutes::Run(TForeignFormat format, TResearch& study, const std::string& fileName, std::int32_t progressCode,
    std::string_view extension) const
{
    const TImportRoute& route = m_routes.at(static_cast<std::size_t>(format));
    if (!route) {
        study.LastError = StudyErrorFormat;
        return;
    }
    route(study, fileName, progressCode, extension);
}
