#include "reports/report.h"

#include <QApplication>
#include <QMessageBox>
#include <QPrinter>

#include "dialogs/messagewnd.h"
#include "foundation/appsettings.h"
#include "foundation/fileutils.h"
#include "foundation/progress.h"
#include "foundation/sysutils.h"
#include "platform/core/codepage.h"
#include "platform/gui/report/preparedreport.h"
#include "platform/gui/report/printerseam.h"
#include "reports/mainreport.h"
#include "reports/previewwnd.h"
#include "study/patient/patient.h"
#include "study/reportitems/reportitems.h"
#include "study/research/research.h"

namespace {

enum class Added
{
    BySwitch, // the page switch alone
    EcgStudy, // the switch and an ECG study
    WithItems, // the switch and a list that holds items
};

struct Row
{
    const char* title;
    bool TReportOptions::*page;
    Added added;
    // The row's list of the study's report items (rows that keep none: null).
    bool (*hasItems)(const TReportItems&);
};

template <class List> bool any(const List& list)
{
    return !list.Items().empty();
}

const Row Rows[TReport::FormCount] = {
    { "Основные результаты исследования", &TReportOptions::MainRepPage, Added::BySwitch, nullptr },
    { "Таблица нарушений ритма", &TReportOptions::VioTablePage, Added::EcgStudy, nullptr },
    { "Тренды ЧСС и нарушений ритма", &TReportOptions::VioTrendPage, Added::EcgStudy, nullptr },
    { "Эпизоды нарушений ритма", &TReportOptions::EpisodesPage, Added::EcgStudy, nullptr },
    { "Выбранные фрагменты ЭКГ", &TReportOptions::EcgSamplePage, Added::WithItems,
        [](const TReportItems& r) { return any(r.Ecg); } },
    { "Статистика базового ритма", &TReportOptions::BaseStatPage, Added::EcgStudy, nullptr },
    { "Характеристики вариабельности ритма", &TReportOptions::VrsLegacyPage, Added::EcgStudy, nullptr },
    { "Сводная таблица ВКРМ и СВВР", &TReportOptions::VrsVkrPage, Added::EcgStudy, nullptr },
    { "Выбранные участки ритмограммы", &TReportOptions::RhythmSitePage, Added::WithItems,
        [](const TReportItems& r) { return any(r.Rhythm); } },
    { "Примеры распределения интервалов RR", &TReportOptions::VrsScatterPage, Added::WithItems,
        [](const TReportItems& r) { return any(r.VrsRRs); } },
    { "Спектральный анализ коротких участков", &TReportOptions::VrsSpectrPage, Added::WithItems,
        [](const TReportItems& r) { return any(r.Spectr); } },
    { "Тренды динамики сегмента ST", &TReportOptions::StTrendPage, Added::EcgStudy, nullptr },
    { "Таблица эпизодов значимой динамики сегмента ST", &TReportOptions::StTablePage, Added::EcgStudy, nullptr },
    { "Примеры динамики формы QRS-T", &TReportOptions::StSamplePage, Added::WithItems,
        [](const TReportItems& r) { return any(r.Quant); } },
    { "Корреляция параметров динамики сегмента ST", &TReportOptions::StRegressPage, Added::WithItems,
        [](const TReportItems& r) { return any(r.StCorr); } },
    { "Тренды характеристик интервалов QT", &TReportOptions::QtTrendPage, Added::EcgStudy, nullptr },
    { "Таблица эпизодов значимой динамики QT", &TReportOptions::QtTablePage, Added::EcgStudy, nullptr },
    { "Примеры интервалов QT", &TReportOptions::QtSamplePage, Added::WithItems,
        [](const TReportItems& r) { return any(r.QtQuant); } },
    { "Корреляция характеристик интервалов QT", &TReportOptions::QtRegressPage, Added::WithItems,
        [](const TReportItems& r) { return any(r.QtCorr); } },
    { "Сравнительный анализ трендов", &TReportOptions::SummaryPage, Added::BySwitch, nullptr },
};

// Until a form's own class exists its row prints one page headed by its page title.
class TStandInReport : public TRootReport
{
public:
    TStandInReport(const TReportEnvironment& environment, int row)
        : TRootReport(environment)
        , m_row(row)
    {
        gui::ReportBand& band = AddBand(gui::BandKind::Detail, QStringLiteral("TitleBand"));
        band.Height = 100;
        auto& title = band.Add<gui::ReportLabel>();
        title.Text = ReportPageTitle(row);
        title.Font.Bold = true;
        title.Font.Points = 14;
        title.Alignment = Qt::AlignHCenter;
        title.AlignToBand = true;
        title.Top = 30;
    }

    bool HasItems() const override
    {
        const TResearch* study = Environment().Study;
        return Rows[m_row].hasItems != nullptr && study != nullptr && Rows[m_row].hasItems(*study->Report);
    }

private:
    int m_row;
};

void restoreCursor()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
        while (QApplication::overrideCursor() != nullptr)
            QApplication::restoreOverrideCursor();
}

} // namespace

QString ReportPageTitle(int index)
{
    return QString::fromUtf8(Rows[index].title);
}

QString ReportErrorText(int code, bool printing, bool printersInstalled)
{
    switch (code) {
    case 1:
        return QStringLiteral("В отчете нет ни одного раздела. Уточните структуру отчета");
    case 2:
        return QStringLiteral("Ошибка создания файла с отчетом");
    case 3:
        return QStringLiteral("Ошибка запуска Microsoft Word");
    default:
        return printing && !printersInstalled
            ? QStringLiteral("Нет установленных принтеров. Формирование отчета невозможно")
            : QStringLiteral("Ошибка формирования отчета");
    }
}

bool CheckReportPrinter(const gui::PrinterSeam& printers, const TReportMessages& messages)
{
    if (printers.InstalledPrinters().isEmpty())
        return true;
    const std::optional<gui::PrinterInfo> current = printers.CurrentPrinter();
    if (current && current->CanOpen)
        return true;
    if (messages.Fatal)
        messages.Fatal(QStringLiteral("Ошибка инициализации ядра генератора отчетов. В системе в качестве\n"
                                      "текущего установлен некорректный или недоступный принтер.\n"
                                      "Проверьте настройку принтеров. Работа приложения будет завершена"),
            QStringLiteral("Ошибка запуска комплекса"));
    // The program cannot run its reports: a failure, not a normal end.
    if (messages.Exit)
        messages.Exit(1);
    return false;
}

namespace {

// One preparation of the composite at `dpi`: the page counter starts again, every form runs.
void preparePass(gui::CompositeReport& composite, TReportRunState& run, double dpi, bool counting)
{
    run.CountingPass = counting;
    run.ExportPass = false;
    run.CurrentPage = 0;
    run.PreparedCount = 0;
    run.Resolution = dpi;
    composite.Prepare(dpi);
}

} // namespace

bool PrintComposite(gui::CompositeReport& composite, TReportEnvironment& environment, gui::PrinterSeam& printers,
    const TReportMessages& messages, const QString& jobTitle, QWidget* parent)
{
    TReportRunState& run = *environment.Run;
    auto error = [&](int code) {
        ShowReportMessage(messages, ReportErrorText(code, true, !printers.InstalledPrinters().isEmpty()));
    };
    if (printers.InstalledPrinters().isEmpty()) {
        error(0);
        return false;
    }
    IProgress* progress = environment.Progress;
    if (progress != nullptr) {
        progress->Open("Формирование отчета", 1, 3);
        progress->BeginStep("Формирование отчета", 100, 1);
    }
    preparePass(composite, run, gui::PassResolution(printers), true);
    if (progress != nullptr)
        progress->Finish();
    if (run.Cancelled)
        return false;
    if (composite.Forms().empty()) {
        error(1);
        return false;
    }
    run.TotalPages = run.CurrentPage;
    QPrinter printer(QPrinter::HighResolution);
    composite.JobTitle = jobTitle;
    if (!composite.SetupPrinter(printers, printer, parent))
        return false;
    const double dpi = printer.resolution();
    if (dpi != run.Resolution) {
        // Another printer was chosen: its pages are counted at its own resolution.
        preparePass(composite, run, dpi, true);
        run.TotalPages = run.CurrentPage;
    }
    preparePass(composite, run, dpi, false);
    const bool printed = composite.PrintPages(printer);
    restoreCursor();
    if (!printed)
        error(0);
    return printed;
}

TReport::TReport(TReportEnvironment environment, gui::PrinterSeam& printers, TReportMessages messages)
    : m_environment(std::move(environment))
    , m_printers(printers)
    , m_messages(std::move(messages))
{
    m_environment.Printers = &m_printers;
    CheckReportPrinter(m_printers, m_messages);
    CreateReports();
    Composite.AddReports = [this](gui::CompositeReport& composite) { AddReports(composite); };
    Composite.Paper = QPageSize(QPageSize::A4);
}

TReport::~TReport()
{
    // Only this process's private temporary folder is searched.
    const std::string folder = GetTempFolder();
    if (folder.empty())
        return;
    DeleteFilesByMask(folder + "QRP*.tmp", "");
    DeleteFilesByMask(folder + "REP*.rtf", "");
}

void TReport::CreateReports()
{
    auto main = std::make_unique<TMainReport>(m_environment);
    m_mainReport = main.get();
    m_forms[0] = std::move(main);
    for (int i = 1; i < FormCount; ++i)
        m_forms[static_cast<std::size_t>(i)] = std::make_unique<TStandInReport>(m_environment, i);
}

void TReport::SetForm(int index, std::unique_ptr<TRootReport> form)
{
    m_forms.at(static_cast<std::size_t>(index)) = std::move(form);
}

bool TReport::Offers(bool TReportOptions::*page) const
{
    for (int i = 0; i < FormCount; ++i)
        if (Rows[i].page == page)
            return dynamic_cast<const TStandInReport*>(m_forms[static_cast<std::size_t>(i)].get()) == nullptr;
    return true;
}

void TReport::AddReports(gui::CompositeReport& composite)
{
    const TReportOptions& options = *m_environment.Options;
    const TResearch* study = m_environment.Study;
    const bool ecg = study != nullptr && (study->Kind & ~StudyKindBp & StudyKindEcg) != 0;
    // Read at every composition: the preference may change while the forms live.
    if (m_mainReport != nullptr && m_forms[0].get() == m_mainReport)
        m_mainReport->DisableFirstPageInReport = AppSettings().DisableFirstPageInReport;
    int added = 0;
    for (int i = 0; i < FormCount; ++i) {
        const Row& row = Rows[i];
        if (!(options.*row.page) || !Offers(row.page))
            continue;
        TRootReport& form = *m_forms[static_cast<std::size_t>(i)];
        if ((row.added == Added::EcgStudy && !ecg) || (row.added == Added::WithItems && !form.HasItems()))
            continue;
        composite.Add(form);
        ++added;
    }
    m_environment.Run->Cancelled = false;
    m_environment.Run->FormCount = added;
}

bool TReport::Print(QWidget* parent)
{
    QString title;
    if (m_environment.Study != nullptr)
        title = QString::fromStdString(m_environment.Study->Patient->GetShortName());
    return PrintComposite(Composite, m_environment, m_printers, m_messages, title, parent);
}

void TReport::ShowReportError(int code, bool printing) const
{
    ShowReportMessage(m_messages, ReportErrorText(code, printing, !m_printers.InstalledPrinters().isEmpty()));
}

void ShowReportMessage(const TReportMessages& messages, const QString& text)
{
    restoreCursor();
    if (messages.Error)
        messages.Error(text);
}

void TReport::Preview(QWidget* owner)
{
    try {
        TPreviewContext context = PreviewContext;
        context.DicomConverter = DicomConverter;
        TPreviewWnd window(m_environment, m_printers, m_messages, owner, context);
        window.CastButton->setEnabled(true);
        window.ShowReportStructure = ShowReportStructure;
        window.Report = &Composite;
        window.ShowModal();
    } catch (const std::exception&) {
        ShowReportError(0);
    }
}

bool TReport::OpenReportFile(const std::string& fileName, QWidget* owner)
{
    if (core::ToLowerUtf8(ExtractFileExt(fileName)) == ".prp")
        return PreviewReportFile(fileName, owner);
    ProgramLauncher& launcher = PreviewContext.Launcher != nullptr ? *PreviewContext.Launcher : SystemProgramLauncher();
    if (OpenWithDefaultApplication(fileName, launcher))
        return true;
    ShowReportMessage(m_messages, QStringLiteral("Просмотр отчета в выбранном формате невозможен"));
    return false;
}

bool TReport::PreviewReportFile(const std::string& fileName, QWidget* owner)
{
    const QString name = QString::fromStdString(ExtractFileName(fileName));
    gui::PageStore pages;
    if (!gui::ReadPreparedReport(fileName, pages)) {
        ShowReportMessage(m_messages, QStringLiteral("Ошибка загрузки файла отчета ") + name);
        return false;
    }
    TPreviewWnd window(m_environment, m_printers, m_messages, owner, PreviewContext);
    window.CastButton->setEnabled(false);
    window.SetLoadedPages(std::move(pages));
    window.setWindowTitle(name);
    window.NoProgress = true;
    window.ShowModal();
    return true;
}

void TReport::ClearItems()
{
    for (auto& form : m_forms)
        form->ClearItems();
}

// The program's boxes: the framework's error box and the system's for a fatal start.
TReportMessages ProgramReportMessages()
{
    TReportMessages m;
    m.Error = [](const QString& text) { ShowMessageWnd(text, QStringLiteral("Ошибка"), 1); };
    m.Fatal = [](const QString& text, const QString& caption) { QMessageBox::critical(nullptr, caption, text); };
    m.Exit = [](int code) { std::exit(code); };
    return m;
}
