#pragma once

#include <cstdint>
#include <string>

#include "outside/packora/packora.h"

class IProgress;
class ProgramLauncher;
class TReport;
class TResearch;

// Handing the open study's files, or its report as a PDF file, to the desktop's mail client
// (SendMailWithFiles: xdg-email opens its compose window with no recipient and no body). The
// files to attach are written into `folder`, a fresh folder of the letter's own: xdg-email returns
// once it has handed the letter over, not when it is sent, so the caller keeps that folder until
// the program ends. A failure of the mail client is ignored. Qt-free; user-interface thread.

// The study's files (every file of the study's name with an extension of StudyFileExtensions),
// packed by `createZip` (the zip library's entry; null without the library) into "<the study
// file's name>.zip" in `folder`, with `compression` 0..9 and the packing's progress on `progress`
// (may be null; closed afterwards when up). A cancelled packing leaves no archive and sends
// nothing; a failed one, or no library, sends the files one by one. The subject is "Файлы
// исследования: " and `displayName`. True when the mail client was asked.
bool SendStudyByMail(const TResearch& study, const std::string& displayName, const std::string& folder,
    TCreateZip createZip, std::uint32_t compression, IProgress* progress, ProgramLauncher& launcher);

// The report exported as "<displayName>.pdf" in `folder` ("/" in the name taken as "_") and sent
// under the subject "Отчет по исследованию: " and `displayName`; nothing is sent when the export
// fails (it has shown its own message). True when the mail client was asked.
bool SendReportByMail(
    TReport& report, const std::string& displayName, const std::string& folder, ProgramLauncher& launcher);
