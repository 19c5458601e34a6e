/*
 * Turns the current certificate row into a report ready to print. A load runs LoadTemplate,
 * SetSpace, SetData, SetCertForPrint(Copy), SetStoredFontSizes and Prepare in that order, and the
 * whole sequence is repeated when any step throws. Each of the twelve fields has a font size that
 * is read from the row, fixed by the operator's choice, or fitted by shrinking from 10 to 6. The
 * fields' choices are kept in m_choice and the stored sizes in m_storedSizes. SaveFontSizes writes
 * the sizes back to the row. PrintReport checks those sizes and the page geometry again before a
 * PrintSink sends the pages to a printer or a PDF file.
 */
#include "CertificateReport.h"
#include "StrictDecimal.h"

#include "AtomicFileDevice.h"
#include "AtomicFileWriter.h"
#include "CommonTessal.h"
#include "DataTessal.h"
#include "PrintDestination.h"
#include "Prompter.h"
#include "ggFiles.h"
#include "uDlgNetExit.h"

#include <QFileInfo>
#include <QLocale>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace {

// Pairs a memo's name with the object number that its expression passes to GetTextOfObj.
struct FieldMemo {
    const char *memo;
    int textObject; // the object number whose text the memo shows
};

// The memos of each field (index 1..12) and the object numbers of their texts.
const QList<FieldMemo> &FieldMemos(int field)
{
    // Indexed directly by field number, so entry 0 is empty and callers must pass 0 to 12. Fields
    // 11 and 12 have three memos each. The first memo of each list stands for the field when its
    // size is saved or checked.
    static const QList<FieldMemo> table[CertFields::Count + 1] = {
        {},
        {{"dMemo1", 1}},
        {{"dMemo2", 2}},
        {{"dMemo3", 3}},
        {{"dMemo4", 4}},
        {{"dMemo5", 13}},
        {{"dMemo6", 7}},
        {{"gMemo1", 21}},
        {{"gMemo2", 22}},
        {{"gMemo3", 23}},
        {{"gMemo4", 24}},
        {{"dMemo12", 5}, {"dMemo13", 9}, {"dMemo14", 6}},
        {{"dMemo9", 8}, {"dMemo7", 10}, {"dMemo10", 12}},
    };
    return table[field];
}

// For example, Expression(13) gives "[GetTextOfObj(13);]". The memo holds this text in place of
// plain text, and fitField swaps it out only while it measures.
QString Expression(int textObject)
{
    return QStringLiteral("[GetTextOfObj(%1);]").arg(textObject);
}

QString Name(const char *name)
{
    return QString::fromLatin1(name);
}

// Numbers in the diagnostic records, as short as they can be written.
QString Number(double value)
{
    // For example, 7.5 is written as "7.5" and 10 as "10".
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

void Diagnostic(const QString &text)
{
    WriteEventLog(EventType::Success, EventCategory::Diagnostics, EventId::Diagnostic, {text});
}

// The lowest page height (report pixels) at which the certificate fits with
// the top offset.
double PageHeightBound(int topOffset)
{
    // Each millimetre of top offset lowers the bound by 4 pixels. For example, offset 5 gives 1085
    // - 20 - 10 = 1055, and offset -20 gives 1085 + 80 - 10 = 1155.
    return 1085 - 4 * topOffset - 10;
}

int OptionInteger(TDM &dm, const QString &name)
{
    // The option is trimmed and parsed strictly. Anything the parser rejects, or any value outside
    // the int range, becomes 0, so a bad option acts as no offset.
    const auto value = ParseStrictDecimal(dm.ReadOption(CommonUser, name).trimmed().toUtf8());
    return value && *value >= INT32_MIN && *value <= INT32_MAX ? int(*value) : 0;
}

} // namespace

bool CertFields::IsGoodsField(int field)
{
    // Fields 7 to 10 are gMemo1 to gMemo4. SetData and the automatic fitting both leave them
    // alone.
    return field >= 7 && field <= 10;
}

QString FieldSizeMemo(int field)
{
    // Only the first memo is named: for field 11 that is dMemo12, and for field 12 dMemo9.
    return Name(FieldMemos(field).first().memo);
}

BlankOffsets ReadBlankOffsets(TDM &dm)
{
    return {OptionInteger(dm, QStringLiteral("udLeft")), OptionInteger(dm, QStringLiteral("udTop"))};
}

namespace {
QString PrinterOf(const ReportPrintSettings &settings)
{
    // An empty name in the settings falls back to the system's default printer, which can itself
    // be empty.
    return settings.printerName.isEmpty() ? QPrinterInfo::defaultPrinterName() : settings.printerName;
}
} // namespace

void PrinterSink::checkReady(const ReportPrintSettings &settings)
{
    // A PDF file needs no printer, so the checks below apply only to printer jobs.
    if (!settings.outputFileName.isEmpty())
        return; // a file needs no printer
    const QString name = PrinterOf(settings);
    // PrinterUnavailable rather than a plain AppError, so that the print page stops retrying at
    // once.
    if (name.isEmpty())
        throw PrinterUnavailable(QStringLiteral("Принтер не установлен"));
    if (QPrinterInfo::printerInfo(name).isNull())
        throw PrinterUnavailable(QStringLiteral("Принтер %1 недоступен").arg(name));
}

// Checks readiness again even when the caller already did. For a file, leftovers in the target
// folder are swept first. The PDF is exported into an AtomicFileDevice, and commit is reached only
// after exportPdf returns. Any failure during export or printing becomes PrintJobInterrupted, so
// the job is not repeated.
void PrinterSink::send(const Report &report, const ReportPrintSettings &settings)
{
    checkReady(settings);
    if (!settings.outputFileName.isEmpty()) {
        try {
            // What killed jobs left in the folder goes with the next job into it.
            RemoveStaleTemporaries(QFileInfo(settings.outputFileName).absolutePath(), TemporarySweep::ChosenFolder,
                                   PdfFileSuffix);
            AtomicFileDevice file(settings.outputFileName);
            report.exportPdf(file, settings.outputFileName, settings.copies);
            file.commit();
        } catch (const std::exception &e) {
            throw PrintJobInterrupted(ExceptionText(e));
        }
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    const QString name = PrinterOf(settings);
    printer.setPrinterName(name);
    // An invalid printer raises a plain AppError because no page has gone out yet, which leaves
    // the failure open to a retry.
    if (!printer.isValid())
        throw AppError(QStringLiteral("Принтер %1 недоступен").arg(name));
    try {
        report.printTo(printer, settings.copies);
    } catch (const std::exception &e) {
        throw PrintJobInterrupted(ExceptionText(e));
    }
}

// The three data sources wrap the head, goods and search datasets and are registered with the
// report by name. Every choice starts as AutoSize, including the unused slot 0.
CertificateReport::CertificateReport(TDM &dm, const QString &dataDir)
    : m_dm(dm), m_dataDir(dataDir), m_headSource(dm.ASQM), m_goodsSource(dm.ASQD),
      m_searchSource(dm.cdsSearchOptions)
{
    RegisterReportFunctions(m_report, m_dm, m_report);
    m_report.setDataSource(ReportSourceName::Head, &m_headSource);
    m_report.setDataSource(ReportSourceName::Goods, &m_goodsSource);
    m_report.setDataSource(ReportSourceName::SearchOptions, &m_searchSource);
    m_choice.fill(CertFields::AutoSize);
}

CertificateReport::~CertificateReport() = default;

// The check rejects any name that is not exactly two Latin letters, such as "rus" or "../". For
// example, "en" gives dataDir/h_en.fr3, joined through SafeJoinPath.
QString CertificateReport::TemplatePath(const QString &dataDir, const QString &language)
{
    static const QRegularExpression twoLetters(QStringLiteral("^[A-Za-z]{2}$"));
    if (!twoLetters.match(language).hasMatch())
        throw AppError(QStringLiteral("Недопустимый язык сертификата: \"%1\"").arg(language));
    return SafeJoinPath(dataDir, QStringLiteral("h_") + language + QStringLiteral(".fr3"));
}

// Every step that names a memo goes through here. A template that lacks the memo therefore fails
// the step with an AppError, and loadWithRetries treats that like any other failed attempt.
ReportObject &CertificateReport::object(const QString &name)
{
    ReportObject *found = m_report.findObject(name);
    if (!found)
        throw AppError(QStringLiteral("В шаблоне нет объекта %1").arg(name));
    return *found;
}

double CertificateReport::heightPx(const QString &name)
{
    return MmToReportPixels(object(name).heightMm);
}

void CertificateReport::LoadTemplate()
{
    // The template's language comes from the Language field of the head row.
    const QString language = m_dm.ASQM.fieldByName(QStringLiteral("Language")).asString();
    m_report.loadFromFile(TemplatePath(m_dataDir, language));
}

// Any failure here, including the page-height check, is logged under its own text. It is then
// replaced by a single "engine" AppError, so the caller never sees the first message.
void CertificateReport::SetSpace()
{
    try {
        const BlankOffsets offsets = ReadBlankOffsets(m_dm);
        // The template's own margins plus the offsets: loading or shifting again never adds up.
        m_report.setMarginOffsets(offsets.left, offsets.top);
        const double pageHeight = m_report.printableHeightMm();
        // A page shorter than the bound means the certificate, shifted by the top offset, would
        // not fit.
        if (MmToReportPixels(pageHeight) < PageHeightBound(offsets.top))
            throw AppError(QStringLiteral("frxReport.Engine.PageHeight вышел за ожидаемые пределы"));
        PlaceFooterUnderGoods(pageHeight);
    } catch (const std::exception &e) {
        LogException("FormView.TfView.aSetSpaceExecute", e);
        throw AppError(QStringLiteral("не работает frxReport.Engine"));
    }
}

void CertificateReport::PlaceFooterUnderGoods(double pageHeightMm)
{
    ReportBand *footer = m_report.findBand(QStringLiteral("PageFooter1"));
    if (!footer)
        throw AppError(QStringLiteral("В шаблоне нет объекта PageFooter1"));
    // For example, a 280 mm page with obj_5 at 100 mm and obj_7 at 120 mm gives a 60 mm footer.
    // PrintReport later measures what is left and insists that it is at most 10 pixels.
    footer->heightMm = pageHeightMm - object(QStringLiteral("obj_5")).heightMm - object(QStringLiteral("obj_7")).heightMm;
}

void CertificateReport::SetData()
{
    DataSet &m = m_dm.ASQM;
    // Without a current row, every memo keeps the text it had in the template.
    if (!m.isActive() || m.isEmpty())
        return;
    // dMemo0 gets the padded certificate number. The non-goods fields get expressions, and the
    // goods memos are left as they are.
    object(QStringLiteral("dMemo0")).text = PaddedCertNo(m.fieldByName(QStringLiteral("CertNo")).asInteger());
    for (int field = 1; field <= CertFields::Count; ++field) {
        if (CertFields::IsGoodsField(field))
            continue;
        for (const FieldMemo &memo : FieldMemos(field))
            object(Name(memo.memo)).text = Expression(memo.textObject);
    }
    const QString referenceNo = m.fieldByName(QStringLiteral("ReferenceNo")).asString();
    object(QStringLiteral("dMemo8")).text = referenceNo;
    object(QStringLiteral("dMemo11")).text = referenceNo;
}

// Copy shows the form objects and the data memos. Original hides the form but keeps the data.
// NumberImprint hides both, apart from the memos listed below. Each numbered loop stops at its
// first missing number, up to 100.
void CertificateReport::SetCertForPrint(CertPrintMode mode)
{
    const bool copy = mode == CertPrintMode::Copy;
    const bool data = mode != CertPrintMode::NumberImprint;
    for (int i = 1; i <= 100; ++i) {
        ReportObject *form = m_report.findObject(QStringLiteral("obj_%1").arg(i));
        if (!form)
            break;
        form->visible = copy;
    }
    object(QStringLiteral("dMemo0")).visible = copy;
    for (int i = 1; i <= 100; ++i) {
        ReportObject *memo = m_report.findObject(QStringLiteral("dMemo%1").arg(i));
        if (!memo)
            break;
        memo->visible = data;
    }
    if (ReportBand *header = m_report.findBand(QStringLiteral("PageHeader1")))
        for (ReportObject &o : header->objects)
            o.visible = true;
    object(QStringLiteral("pMemo1")).visible = data;
    // These memos come after the dMemo loop so that they override it in NumberImprint mode, where
    // the loop hid them.
    for (const char *always : {"dMemo8", "dMemo11", "dMemo12", "dMemo14", "dMemo13"})
        object(Name(always)).visible = true;
    for (const char *goods : {"gMemo1", "gMemo2", "gMemo3", "gMemo4"})
        object(Name(goods)).visible = data;
}

bool CertificateReport::isProject()
{
    DataSet &m = m_dm.ASQM;
    // Status 6 marks a project. Without a current row, the certificate is never a project.
    return m.isActive() && !m.isEmpty() && m.fieldByName(QStringLiteral("status")).asInteger() == 6;
}

bool CertificateReport::AutoFontSizeOn()
{
    // An absent or empty option also counts as on. Only the exact text "False" turns it off.
    return m_dm.ReadOption(App().CurrentUserName, QStringLiteral("AutoFontSize")) != QLatin1String("False");
}

void CertificateReport::SetAutoFontSizeOn(bool on)
{
    m_dm.SaveOption(App().CurrentUserName, QStringLiteral("AutoFontSize"),
                    on ? QStringLiteral("True") : QStringLiteral("False"));
}

void CertificateReport::setFieldSize(int field, int size)
{
    for (const FieldMemo &memo : FieldMemos(field))
        object(Name(memo.memo)).font.sizePt = size;
}

int CertificateReport::fieldSize(int field)
{
    // std::lround rounds halves away from zero, so a fitted 7.5 is read as 8.
    return int(std::lround(object(FieldSizeMemo(field)).font.sizePt));
}

void CertificateReport::SetStoredFontSizes(bool noAutomatic)
{
    // The automatic branch returns without clearing m_storedSizes, so whatever a previous call
    // left there stays.
    if (!noAutomatic && isProject() && AutoFontSizeOn()) {
        SetAutoFontSizes();
        return;
    }
    m_storedSizes.Clear();
    DataSet &m = m_dm.ASQM;
    for (int field = 1; field <= CertFields::Count; ++field) {
        int size = 0;
        if (m.isActive() && !m.isEmpty()) {
            // Only whole stored values from 1 to 10 are accepted. For example, "8" gives 8, while
            // "", "12" or "x" fall back to 10.
            const auto stored = ParseStrictDecimal(m.fieldByName(QStringLiteral("fSize%1").arg(field)).asString().toUtf8());
            if (stored && *stored >= 1 && *stored <= 10)
                size = int(*stored);
        }
        if (size == 0)
            size = 10;
        m_storedSizes.Add(size);
        setFieldSize(field, size);
        // A stored size below 6 is still applied, but the field's choice becomes AutoSize. For
        // example, a stored 4 gives size 4 and the choice AutoSize.
        m_choice[field] = size >= CertFields::MinFitSize ? size : CertFields::AutoSize;
    }
    Diagnostic(QStringLiteral("установили_2 dMemo7.Font.Size=") + Number(object(QStringLiteral("dMemo7")).font.sizePt));
}

void CertificateReport::SetAutoFontSizes()
{
    // Goods fields are skipped here, and UpdateFont would also ignore AutoSize for them.
    for (int field = 1; field <= CertFields::Count; ++field)
        if (!CertFields::IsGoodsField(field))
            UpdateFont(field, CertFields::AutoSize);
}

void CertificateReport::setFontObject(ReportObject &memo, int choice)
{
    // A fixed choice is applied as it is. AutoSize fits only memos whose name starts with 'd'; any
    // other memo keeps its size.
    if (choice != CertFields::AutoSize) {
        memo.font.sizePt = choice;
        return;
    }
    if (!memo.name.startsWith(QLatin1Char('d')))
        return;
    int size = CertFields::MaxFitSize;
    // Steps down from 10 until the text fits. If nothing fits, the memo ends at 6.
    while (size > CertFields::MinFitSize && !m_report.fitsAtSize(memo, size))
        --size;
    memo.font.sizePt = size;
}

// The memo shows its plain text while its size is chosen, so that the
// height can be measured, and gets its expression back however that ends.
void CertificateReport::fitField(const QString &memoName, int textObject, int choice)
{
    ReportObject &memo = object(memoName);
    // The expression is kept so it can be restored on both the normal and the failing path.
    const QString kept = memo.text;
    memo.text = TReportFunctions(m_dm).GetTextOfObj(textObject);
    try {
        setFontObject(memo, choice);
    } catch (...) {
        memo.text = kept;
        throw;
    }
    memo.text = kept;
}

void CertificateReport::UpdateFont(int field, int choice)
{
    // Field numbers outside 1 to 12 are ignored. AutoSize for a goods field is ignored too, and
    // that choice is not recorded.
    if (field < 1 || field > CertFields::Count)
        return;
    if (CertFields::IsGoodsField(field) && choice == CertFields::AutoSize)
        return;
    // The choice is recorded before fitting, so it stays even if fitting throws.
    m_choice[field] = choice;
    double smallest = CertFields::MaxFitSize;
    // For a fixed choice, smallest simply equals that choice.
    for (const FieldMemo &memo : FieldMemos(field)) {
        fitField(Name(memo.memo), memo.textObject, choice);
        smallest = std::min(smallest, object(Name(memo.memo)).font.sizePt);
    }
    // For example, if the memos of field 11 would fit at 9, 7 and 10, all three get 7.
    if (FieldMemos(field).size() > 1) {
        // The memos of box 11 (and of box 12) share one size: the smallest each would take.
        for (const FieldMemo &memo : FieldMemos(field))
            object(Name(memo.memo)).font.sizePt = smallest;
    }
    if (field == 12)
        Diagnostic(QStringLiteral("установили_1 dMemo7.Font.Size=") + Number(smallest));
}

CertificateReport::SaveResult CertificateReport::SaveFontSizes()
{
    // Whoever last wrote NetGuid holds the database. If that is another instance, StopFlag is set
    // and nothing is written.
    const QUuid holder(m_dm.ReadOption(CommonUser, QStringLiteral("NetGuid")).trimmed());
    if (holder != InstanceGuid()) {
        Prompts().inform(QStringLiteral("Другой экземпляр программы захватил базу данных. Сохранение невозможно."),
                         App().MessageTitle, Prompt::Warning);
        App().StopFlag = true;
        return SaveResult::InterlockLost;
    }
    if (!isProject())
        return SaveResult::NotProject;
    QList<int> sizes;
    for (int field = 1; field <= CertFields::Count; ++field) {
        // Every field's first memo must exist, so a failure here comes before any SQL is run.
        if (!m_report.findObject(FieldSizeMemo(field)))
            return SaveResult::Failed;
        // These are the sizes the memos have now, so fitted sizes are saved rounded.
        sizes << fieldSize(field);
    }
    const qint64 id = m_dm.ASQM.fieldByName(QStringLiteral("id")).asInteger();
    QStringList assignments;
    for (int field = 1; field <= CertFields::Count; ++field)
        assignments << QStringLiteral("fSize%1 = :fSize%1").arg(field);
    // Builds "update mcod set fSize1 = :fSize1, ..., fSize12 = :fSize12 where id = :id" with all
    // twelve fields bound as parameters.
    const QString sql = QStringLiteral("update mcod set ") + assignments.join(QStringLiteral(", "))
                        + QStringLiteral(" where id = :id");
    SqlQuery &query = m_dm.ALQueryWork;
    try {
        SqliteTransaction transaction(m_dm.ASQLite3DBd);
        query.close();
        query.setSql(sql);
        for (int field = 1; field <= CertFields::Count; ++field)
            query.paramByName(QStringLiteral("fSize%1").arg(field)).setInteger(sizes.at(field - 1));
        query.paramByName(QStringLiteral("id")).setInteger(id);
        query.execSql();
        transaction.commit();
        query.close();
    } catch (const std::exception &e) {
        query.close();
        // The log line carries the SQL text so the failing statement can be seen.
        LogFunctionFailure(QByteArrayLiteral("FormView.TfView.aSaveFontExecute: ") + sql.toUtf8(), ExceptionText(e));
        return SaveResult::Failed;
    }
    // Reopens the head dataset on the same row and the goods dataset for the same id, so both show
    // what was saved.
    m_dm.ASQM.close();
    m_dm.ASQM.open();
    m_dm.ASQM.locate(QStringLiteral("id"), QVariant(id));
    m_dm.ASQD.close();
    m_dm.ASQD.paramByName(QStringLiteral("id")).setInteger(id);
    m_dm.ASQD.open();
    return SaveResult::Saved;
}

void CertificateReport::loadWithRetries(bool forPrint, const QByteArray &location)
{
    QString lastError;
    // At least one attempt is made even if loadAttempts is 0 or less. A negative pause counts as
    // none, and pauses come only between attempts. The defaults give six attempts with five pauses
    // of 600 ms.
    const int attempts = std::max(1, loadAttempts);
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        try {
            LoadTemplate();
            SetSpace();
            SetData();
            SetCertForPrint(CertPrintMode::Copy);
            // A print load passes true, so printing always uses the stored sizes and never fits
            // them.
            SetStoredFontSizes(forPrint);
            Prepare();
            return;
        } catch (const std::exception &e) {
            lastError = ExceptionText(e);
            if (attempt < attempts)
                QThread::msleep(ulong(std::max(0, loadRetryPauseMs)));
        }
    }
    // Only the last attempt's error text is logged.
    LogException(location, QByteArrayLiteral("iErrorEngine ") + lastError.toUtf8());
    throw AppError(QStringLiteral("не можем сместить объекты"));
}

void CertificateReport::LoadForPreview()
{
    loadWithRetries(false, "FormView.TfView.aFormShowExecute");
}

void CertificateReport::LoadForPrint()
{
    loadWithRetries(true, "TfView.aPrintShowExecute");
}

void CertificateReport::PrintReport(CertPrintMode mode, const QString &jobName, int copies,
                                    const ReportPrintSettings &destination, PrintSink &sink)
{
    // The offsets are read again here, so a change made on the print page counts for this job.
    const BlankOffsets offsets = ReadBlankOffsets(m_dm);
    SetCertForPrint(mode);
    m_report.setJobName(jobName);
    // The sizes are compared only when all twelve were stored. A mismatch throws before Prepare,
    // and no page is sent.
    if (m_storedSizes.Count() == CertFields::Count) {
        for (int field = 1; field <= CertFields::Count; ++field)
            if (fieldSize(field) != m_storedSizes.Items(field - 1))
                throw AppError(QStringLiteral("пропал размер шрифта (PrintReport)"));
    }
    Prepare();
    const double h7 = heightPx(QStringLiteral("obj_7"));
    const double h5 = heightPx(QStringLiteral("obj_5"));
    ReportBand *footer = m_report.findBand(QStringLiteral("PageFooter1"));
    if (!footer)
        throw AppError(QStringLiteral("В шаблоне нет объекта PageFooter1"));
    const double footerHeight = MmToReportPixels(footer->heightMm);
    Diagnostic(QStringLiteral("TfView.PrintReport:h7  ") + Number(h7));
    Diagnostic(QStringLiteral("TfView.PrintReport:h5  ") + Number(h5));
    Diagnostic(QStringLiteral("TfView.PrintReport:PageFooter1.Height  ") + Number(footerHeight));
    const double pageHeight = MmToReportPixels(m_report.printableHeightMm());
    if (pageHeight < PageHeightBound(offsets.top))
        throw AppError(QStringLiteral("что-то плохо построилось на печати"));
    // The gap left under the footer. For example, a 1100-pixel page with h5 400, h7 500 and a
    // 195-pixel footer gives e = 5, which passes.
    const double e = pageHeight - h5 - h7 - footerHeight;
    Diagnostic(QStringLiteral("TfView.PrintReport:e1-e2  ") + Number(e) + QLatin1Char('-') + Number(4 * offsets.top));
    if (e > 10)
        throw AppError(QStringLiteral("подвал не ушёл вверх"));
    // Every check above raises a plain AppError before the sink is called, so the print page may
    // retry such a failure.
    ReportPrintSettings settings = destination;
    settings.copies = std::max(1, copies);
    settings.jobName = jobName;
    sink.send(m_report, settings);
}
