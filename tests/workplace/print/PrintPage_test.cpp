// The print page: its rules, the mode buttons, the copies and offset edits,
// and sending jobs to a printer that fails on request.
#include "PrintFixture.h"

#include "AtomicFileWriter.h"
#include "FileDialogs.h"
#include "FormView.h"
#include "ModalDriver.h"
#include "Print.h"
#include "PrintPageRules.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// Checks the print page's pure text rules (copies, offsets, journal event and job name), then
// drives a TfPrint page through PrintFixture. The page's sink is a PdfPrintSink whose failures and
// interruption each test sets, and the page's view is created on first request. A print test
// follows a fixed order: FormShow resets the mode buttons, a mode click picks copy, original or
// imprint, and bPrintClick sends the job. It then checks sink calls and jobs, journal records,
// prompter boxes and the help label. The print-to-file tests swap in the real printer route,
// answer the printer dialog, and script each file dialog, while ViewPage checks the TfView preview
// on its own.
TEST(PrintPageRules, CopiesText)
{
    // Copies are clamped to 1..99: empty, zero, negative or non-numeric text shows 1, and anything
    // over 99 shows 99, so "100" and "12345" both give "99".
    const struct {
        const char *typed, *shown;
    } table[] = {{"", "1"}, {"0", "1"}, {"00", "1"}, {"-3", "1"}, {"x", "1"}, {"1", "1"},
                 {"7", "7"}, {"99", "99"}, {"100", "99"}, {"12345", "99"}};
    for (const auto &row : table) {
        EXPECT_EQ(NormalizeCopiesText(QString::fromLatin1(row.typed)), QString::fromLatin1(row.shown)) << row.typed;
        // CopiesFromText is held to the integer of the shown text, so the number used for a job
        // always agrees with what the edit displays.
        EXPECT_EQ(CopiesFromText(QString::fromLatin1(row.typed)), QString::fromLatin1(row.shown).toInt()) << row.typed;
    }
}

TEST(PrintPageRules, OffsetText)
{
    // Offsets are clamped to -40..40. A lone "-" becomes "-1", while "--", "1-" and letters give
    // "0"; "41" and "55" give "40", and "-41" gives "-40".
    const struct {
        const char *typed, *shown;
    } table[] = {{"", "0"},    {"-", "-1"},   {"--", "0"},    {"1-", "0"},  {"a", "0"},   {"0", "0"},
                 {"40", "40"}, {"41", "40"},  {"55", "40"},   {"-40", "-40"}, {"-41", "-40"}, {"-7", "-7"}};
    for (const auto &row : table)
        EXPECT_EQ(NormalizeOffsetText(QString::fromLatin1(row.typed)), QString::fromLatin1(row.shown)) << row.typed;
}

TEST(PrintPageRules, JournalEventAndJobName)
{
    // For Copy the event id depends on the status number: 7 gives one id, while 6 and 5 share
    // another. Original and NumberImprint share a single id, shown here with statuses 7 and 6.
    EXPECT_EQ(PrintJournalEventId(CertPrintMode::Copy, 7), 0x40007350u);
    EXPECT_EQ(PrintJournalEventId(CertPrintMode::Copy, 6), 0x40007352u);
    EXPECT_EQ(PrintJournalEventId(CertPrintMode::Copy, 5), 0x40007352u);
    EXPECT_EQ(PrintJournalEventId(CertPrintMode::Original, 7), 0x40007351u);
    EXPECT_EQ(PrintJournalEventId(CertPrintMode::NumberImprint, 6), 0x40007351u);
    // The job name is the display name, a colon and the reference number; only Copy mode adds the
    // parenthesised suffix.
    EXPECT_EQ(PrintJobName(QStringLiteral("Tessal"), QStringLiteral("6007000123"), CertPrintMode::Copy),
              QStringLiteral("Tessal: 6007000123 (копия)"));
    EXPECT_EQ(PrintJobName(QStringLiteral("Tessal"), QStringLiteral("6007000123"), CertPrintMode::Original),
              QStringLiteral("Tessal: 6007000123"));
}

class PrintPage : public PrintFixture {
protected:
    void SetUp() override
    {
        PrintFixture::SetUp();
        // The job names checked below begin with this display name.
        QApplication::setApplicationDisplayName(QStringLiteral("Tessal"));
        PrintHost host;
        // The view is made only when the page first asks for it, and its load retries get no pause
        // so the tests never wait.
        host.view = [this] {
            if (!view) {
                view = std::make_unique<TfView>(*dm, ViewHost{});
                view->certificate().loadRetryPauseMs = 0;
            }
            return view.get();
        };
        // Unlike host.view, this never creates a view and returns null until one exists.
        host.existingView = [this] { return view.get(); };
        host.close = [this] { ++closed; };
        page = std::make_unique<TfPrint>(*dm, host);
        auto printer = std::make_unique<PdfPrintSink>(out.path());
        // The raw pointer is taken before ownership moves into the page; it stays valid only while
        // the page lives.
        sink = printer.get();
        page->setPrintSink(std::move(printer));
    }

    void TearDown() override
    {
        // The page goes first because its host callbacks hand out the view, so the view must
        // outlive it.
        page.reset();
        view.reset();
        PrintFixture::TearDown();
    }

    QToolButton *chosen() const
    {
        // Returns the first checked mode button, or null when no mode could be chosen.
        for (QToolButton *b : {page->sbCert, page->sbCertCopy, page->sbVirt})
            if (b->isChecked())
                return b;
        return nullptr;
    }

    void type(QLineEdit *edit, const QString &text)
    {
        // Selecting all makes the typed text replace the old contents, and keyClicks sends each
        // character through the edit as real key presses.
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    // As an office without a printer does it: "Свойства..." opens the real
    // printer dialog, where the operator picks print to file (PDF) and names
    // a file. Jobs then go through the program's own printer route.
    bool choosePrintToFile(const QString &file)
    {
        // The real printer route replaces the PDF sink before the dialog opens, so the file choice
        // goes through the program's own printer code.
        page->setPrintSink(std::make_unique<PrinterSink>());
        bool answered = false;
        // The handler runs when the printer dialog opens. If either named child is missing it
        // returns at once, answered stays false and the dialog is left open.
        AnswerNextModal([&](QWidget *dialog) {
            auto *printers = ChildOf<QComboBox>(dialog, "printers");
            auto *fileName = ChildOf<QLineEdit>(dialog, "filename");
            if (!printers || !fileName)
                return;
            printers->setCurrentIndex(printers->count() - 1); // the dialog's own "print to file (PDF)"
            fileName->setText(file);
            answered = true;
            // Accept is queued so it runs after the handler returns, inside the dialog's own event
            // loop.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        });
        page->show();
        page->bPrinterProps->click();
        // Success needs both the answered dialog and the page having taken the file name into
        // App().PrintFileName.
        return answered && App().PrintFileName == file;
    }

    std::unique_ptr<TfView> view;
    std::unique_ptr<TfPrint> page;
    PdfPrintSink *sink = nullptr;
    // Counts the host's close calls.
    int closed = 0;
};

TEST_F(PrintPage, ModeButtons)
{
    const QString blank = QStringLiteral("Вставьте в принтер бланк с номером 0000101");
    const QString paper = QStringLiteral("Вставьте в принтер чистый лист бумаги");
    const QString invalid = QStringLiteral("Печать невозможна - сертификат недействителен");
    // Show only shows the page; the other values name the mode button clicked after FormShow.
    enum Click { Show, Cert, Virt, Copy };
    // With printing allowed, Show selects the copy with the paper prompt, while Cert or Virt
    // disable the copies and ask for the numbered blank. When originals are not allowed the cert
    // buttons are disabled. During a duplicate they stay enabled, yet clicking them leaves no mode
    // chosen, disables printing and shows the invalid-certificate text.
    const struct {
        bool mayPrint, duplicate;
        Click click;
        const char *chosen; // object name, "" for none
        bool printEnabled, copiesEnabled, certEnabled;
        QString help;
    } table[] = {
        {true, false, Show, "sbCertCopy", true, true, true, paper},
        {true, false, Cert, "sbCert", true, false, true, blank},
        {true, false, Virt, "sbVirt", true, false, true, blank},
        {true, false, Copy, "sbCertCopy", true, true, true, paper},
        {false, false, Show, "sbCertCopy", true, true, false, paper},
        {false, true, Show, "sbCertCopy", true, true, true, paper},
        {false, true, Cert, "", false, false, true, invalid},
        {false, true, Virt, "", false, false, true, invalid},
    };
    for (const auto &row : table) {
        App().MayPrintOriginal = row.mayPrint;
        App().DuplicateInProgress = row.duplicate;
        // FormShow runs on every row so no mode carries over from the row before.
        page->FormShow();
        if (row.click == Cert)
            page->sbCertClick();
        else if (row.click == Virt)
            page->sbVirtClick();
        else if (row.click == Copy)
            page->sbCertCopyClick();
        // Labels each failure with its row, since the table has no names.
        const std::string what = "may " + std::to_string(row.mayPrint) + " dup " + std::to_string(row.duplicate)
                                 + " click " + std::to_string(row.click);
        EXPECT_EQ(chosen() ? chosen()->objectName() : QString(), QString::fromLatin1(row.chosen)) << what;
        if (chosen()) {
            // The chosen mode is marked by a bold font.
            EXPECT_TRUE(chosen()->font().bold()) << what;
        }
        EXPECT_EQ(page->bPrint->isEnabled(), row.printEnabled) << what;
        EXPECT_EQ(page->eCopies->isEnabled(), row.copiesEnabled) << what;
        EXPECT_EQ(page->sbCert->isEnabled(), row.certEnabled) << what;
        EXPECT_EQ(page->sbVirt->isEnabled(), row.certEnabled) << what;
        EXPECT_EQ(page->lHelp->text(), row.help) << what;
    }
}

TEST_F(PrintPage, EditsKeepTheirRangesAndOffsetsAreStored)
{
    // "x0" settles at the minimum of one copy, while "25" is in range and stays.
    type(page->eCopies, QStringLiteral("x0"));
    EXPECT_EQ(page->eCopies->text(), QStringLiteral("1"));
    type(page->eCopies, QStringLiteral("25"));
    EXPECT_EQ(page->eCopies->text(), QStringLiteral("25"));

    // A lone minus becomes "-1" and is stored at once under udTop.
    type(page->eTop, QStringLiteral("-"));
    EXPECT_EQ(page->eTop->text(), QStringLiteral("-1"));
    EXPECT_EQ(dm->ReadOption(CommonUser, QStringLiteral("udTop")), QStringLiteral("-1"));
    // "5a5" ends clamped to the upper bound of 40 and is stored under udLeft without touching
    // udTop.
    type(page->eLeft, QStringLiteral("5a5"));
    EXPECT_EQ(page->eLeft->text(), QStringLiteral("40"));
    EXPECT_EQ(dm->ReadOption(CommonUser, QStringLiteral("udLeft")), QStringLiteral("40"));
    EXPECT_EQ(dm->ReadOption(CommonUser, QStringLiteral("udTop")), QStringLiteral("-1"));
    // Stepping up from 40 stays at 40; stepping down stores 39.
    page->udLeft->step(1);
    EXPECT_EQ(page->eLeft->text(), QStringLiteral("40"));
    page->udLeft->step(-1);
    EXPECT_EQ(dm->ReadOption(CommonUser, QStringLiteral("udLeft")), QStringLiteral("39"));

    // A new page starts from the stored offsets.
    TfPrint again(*dm, PrintHost{});
    EXPECT_EQ(again.eLeft->text(), QStringLiteral("39"));
    EXPECT_EQ(again.eTop->text(), QStringLiteral("-1"));
}

TEST_F(PrintPage, AttemptsAgainstAFailingPrinter)
{
    App().MayPrintOriginal = true;
    // failures is how many attempts the sink fails before one succeeds. With 0 there is one call,
    // and with 2 there are three calls and one job. With 7 all seven calls fail, so no job is made
    // and a single box shows. Each attempt leaves one PrintedOriginal record, and each failure
    // leaves one ExceptionCaught record.
    const struct {
        int failures;
        int calls;
        int records;
        QString help;
        QStringList boxes;
    } table[] = {
        {0, 1, 1, QStringLiteral("Задание успешно добавлено в очередь принтера"), {}},
        {2, 3, 3, QStringLiteral("Задание успешно добавлено в очередь принтера"), {}},
        {7, 7, 7, QStringLiteral("Произошла ошибка при добавлении задания в очередь"),
         {QStringLiteral("сбой шрифта при печати")}},
    };
    for (const auto &row : table) {
        // Journal, boxes and sink counters are cleared so each row counts only its own attempts.
        journal.sink().clear();
        prompter->clear();
        sink->calls = 0;
        sink->jobs.clear();
        sink->failures = row.failures;
        page->FormShow();
        page->sbCertClick(); // as the issue action leaves it
        page->bPrintClick();
        EXPECT_EQ(sink->calls, row.calls) << row.failures;
        // A job is recorded only when an attempt succeeded within the seven calls.
        EXPECT_EQ(sink->jobs.size(), row.failures < 7 ? 1 : 0) << row.failures;
        const QStringList records = journalTexts(EventId::PrintedOriginal);
        EXPECT_EQ(records.size(), row.records) << row.failures;
        if (!records.isEmpty()) {
            // The record is the user, the reference number and the blank number, joined by bars.
            EXPECT_EQ(records.first(), QStringLiteral("Expert|6007000123|0000101"));
        }
        const QStringList errors = journalTexts(EventId::ExceptionCaught);
        ASSERT_EQ(errors.size(), row.failures) << row.failures;
        for (int i = 0; i < row.failures; ++i)
            EXPECT_EQ(errors[i], QStringLiteral("[Expert]Print.TfPrint.bPrintClick|printer offline %1").arg(i + 1));
        EXPECT_EQ(page->lHelp->text(), row.help) << row.failures;
        EXPECT_EQ(prompter->texts(), row.boxes) << row.failures;
        EXPECT_EQ(chosen(), page->sbCertCopy); // the page falls back to the copy
    }
}

// Without a printer to print on, no attempt can succeed: the page stops at
// once, journals no printed copy and tells the operator why.
TEST_F(PrintPage, NoUsablePrinterStopsAtOnceAndSaysWhy)
{
    App().MayPrintOriginal = true;
    // No printer has this name, so the printer route cannot open one.
    App().PrinterName = "no-such-printer-here";
    page->setPrintSink(std::make_unique<PrinterSink>());
    page->FormShow();
    page->sbCertClick();
    page->bPrintClick();
    EXPECT_TRUE(journalTexts(EventId::PrintedOriginal).isEmpty());
    // A single exception record shows that no attempt was repeated.
    EXPECT_EQ(journalTexts(EventId::ExceptionCaught).size(), 1);
    EXPECT_EQ(prompter->texts(), QStringList{QStringLiteral("Принтер no-such-printer-here недоступен")});
    EXPECT_EQ(page->lHelp->text(), QStringLiteral("Произошла ошибка при добавлении задания в очередь"));
    // App() state outlives the test, so the name is cleared for later tests.
    App().PrinterName.clear();
}

TEST_F(PrintPage, AJobThatReachedThePrinterIsNotRepeated)
{
    App().MayPrintOriginal = true;
    // The sink fails after the job has started, so the job counts as having reached the printer.
    sink->interruptAfterStart = true;
    page->FormShow();
    page->sbCertClick();
    page->bPrintClick();
    // One call only, and the original is still journalled once, while the help label and the box
    // report the sink's error.
    EXPECT_EQ(sink->calls, 1);
    EXPECT_EQ(journalTexts(EventId::PrintedOriginal).size(), 1);
    EXPECT_EQ(page->lHelp->text(), QStringLiteral("Произошла ошибка при добавлении задания в очередь"));
    EXPECT_EQ(prompter->texts(), QStringList{QStringLiteral("paper jam after page 1")});
}

TEST_F(PrintPage, CopiesJobNameAndRecordPerMode)
{
    App().MayPrintOriginal = true;
    page->FormShow();
    type(page->eCopies, QStringLiteral("3"));
    page->sbCertClick(); // copies disabled, yet their number holds for the original
    page->bPrintClick();
    ASSERT_EQ(sink->jobs.size(), 1);
    // Three copies typed before the mode click still reach the original's job.
    EXPECT_EQ(sink->jobs[0].copies, 3);
    EXPECT_EQ(sink->jobs[0].jobName, QStringLiteral("Tessal: 6007000123"));

    // After a print the page is on the copy again, so this job gets the copy suffix.
    page->bPrintClick(); // back on the copy
    ASSERT_EQ(sink->jobs.size(), 2);
    EXPECT_EQ(sink->jobs[1].jobName, QStringLiteral("Tessal: 6007000123 (копия)"));
    EXPECT_EQ(journalTexts(EventId::PrintedOtherCopy).size(), 1); // a project

    // Status 7 turns the next copy into an issued copy, and reselecting reloads the certificate.
    // The original count stays at one.
    exec(QStringLiteral("update mcod set status = 7 where id = 1"));
    selectCertificate(CertId);
    page->bPrintClick();
    EXPECT_EQ(journalTexts(EventId::PrintedIssuedCopy).size(), 1);
    EXPECT_EQ(journalTexts(EventId::PrintedOriginal).size(), 1);

    if (!HavePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is missing: the printed PDF cannot be read back";
    // The last job still carries three copies, so its heading word appears three times in the PDF.
    EXPECT_EQ(PdfWordTexts(ReadPdfWords(sink->lastFile)).count(QStringLiteral("СЕРТИФИКАТ")), 3);
}

TEST_F(PrintPage, ClosingAndHidingTheView)
{
    // The close button reaches the host's close callback once.
    page->BitBtnClose->click();
    EXPECT_EQ(closed, 1);
    page->bPrintClick(); // makes the view
    ASSERT_TRUE(view);
    // The option is changed behind the page's back, so FormHide must read it again. A stored top
    // offset of 10 shows as "10" and gives the report a 15 mm top margin.
    dm->SaveOption(CommonUser, QStringLiteral("udTop"), QStringLiteral("10"));
    page->FormHide();
    EXPECT_EQ(page->eTop->text(), QStringLiteral("10"));
    EXPECT_DOUBLE_EQ(view->report().topMarginMm(), 15);
}

class ViewPage : public PrintFixture {
protected:
    void SetUp() override
    {
        PrintFixture::SetUp();
        ViewHost host;
        // Counts the host callbacks so the test can check each fires once.
        host.enableActions = [this] { ++enabled; };
        host.close = [this] { ++closed; };
        view = std::make_unique<TfView>(*dm, host);
    }
    void TearDown() override
    {
        view.reset();
        PrintFixture::TearDown();
    }

    std::unique_ptr<TfView> view;
    int enabled = 0, closed = 0;
};

TEST_F(ViewPage, PreviewFontMenuAndZoom)
{
    view->aFormShowExecute();
    // Showing renders one preview page and enables the host's actions once.
    EXPECT_EQ(view->frxPreview->pageCount(), 1);
    EXPECT_TRUE(view->frxPreview->isEnabled());
    EXPECT_EQ(enabled, 1);
    EXPECT_TRUE(view->aSaveFont->isEnabled()); // a project
    EXPECT_TRUE(view->aAutoFontSize->isChecked());
    // Field 1 offers six font entries and field 7 offers five. The last entry is the automatic
    // size, checked while sizes are fitted.
    EXPECT_EQ(view->FontItems[1].size(), 6);
    EXPECT_EQ(view->FontItems[7].size(), 5);
    EXPECT_TRUE(view->FontItems[1].last()->isChecked()); // fitted
    EXPECT_EQ(view->FontItems[1].last()->text(), QStringLiteral("Автоматически"));

    // Choosing a fixed size sets the field and unchecks the automatic entry; saving writes it to
    // fSize3 of row 1.
    view->FontItems[3][1]->trigger(); // "7"
    EXPECT_EQ(view->certificate().fieldSize(3), 7);
    EXPECT_TRUE(view->FontItems[3][1]->isChecked());
    EXPECT_FALSE(view->FontItems[3].last()->isChecked());
    view->aSaveFont->trigger();
    EXPECT_EQ(value(QStringLiteral("select fSize3 from mcod where id = 1")).toInt(), 7);

    // Zoom items keep their value in data(), so 50 stores a zoom of 0.5, and zoom plus then raises
    // it to 0.625.
    for (QAction *item : view->SubbmZoom->actions())
        if (item->data().toInt() == 50)
            item->trigger();
    EXPECT_DOUBLE_EQ(TfView::StoredZoom, 0.5);
    view->aZoomPlus->trigger();
    EXPECT_DOUBLE_EQ(TfView::StoredZoom, 0.625);
    for (QAction *item : view->SubbmZoom->actions())
        if (item->data().toInt() == -2)
            item->trigger();
    // The value -2 is kept as it is, and the next show turns it into whole-page mode.
    EXPECT_EQ(TfView::StoredZoom, -2);
    view->aFormShowExecute();
    EXPECT_EQ(view->frxPreview->zoomMode(), ReportPreview::ZoomMode::WholePage);
    // StoredZoom is static, so it is reset to keep later tests from starting zoomed.
    TfView::StoredZoom = 1.0;

    view->aClose->trigger();
    EXPECT_EQ(closed, 1);
}


// An office without a printer: "Свойства..." opens the real printer dialog
// and the operator picks print to file (PDF) there. The certificate then
// goes into a PDF, journalled as a copy on paper is.
TEST_F(PrintPage, PrintToFileFromThePrinterDialogWritesAPdf)
{
    // With no printer name set, the printer dialog decides where the job goes.
    App().PrinterName.clear();
    const QString file = out.path() + QStringLiteral("/сертификат.pdf");
    ASSERT_TRUE(choosePrintToFile(file));
    // After the dialog the list shows the print-to-file entry as current.
    EXPECT_EQ(page->cbPrinters->currentText(), QStringLiteral("Печать в файл (PDF)"));

    // Each job asks for its own file, so the file dialog is scripted to return the same path.
    ScopedScriptedFileDialogs files;
    files->answer(file);
    page->sbCertCopyClick();
    page->bPrintClick();
    EXPECT_EQ(page->lHelp->text(), QStringLiteral("Задание успешно добавлено в очередь принтера"));
    ASSERT_TRUE(QFileInfo::exists(file));
    const QStringList records = journalTexts(EventId::PrintedOtherCopy);
    ASSERT_EQ(records.size(), 1);
    // The record ends with the reference and blank numbers, as for a paper copy.
    EXPECT_TRUE(records.first().endsWith(QStringLiteral("|6007000123|0000101"))) << records.first().toStdString();
    if (HavePdfToText()) {
        const QStringList words = PdfWordTexts(ReadPdfWords(file));
        // The PDF must hold the certificate's fields, read back as words.
        for (const char *box : {"6007000123", "Отправитель", "Получатель", "Авто", "Россия", "Станки", "Германия", "Берлин"})
            EXPECT_TRUE(words.contains(QString::fromUtf8(box))) << box;
    }

    // Choosing a printer in the list again ends printing to the file.
    if (page->cbPrinters->count() > 1) {
        // Index 0 is a real printer only when the list holds more than the print-to-file entry,
        // hence the guard. Choosing it clears the file name and removes that entry.
        page->cbPrinters->setCurrentIndex(0);
        EXPECT_TRUE(App().PrintFileName.isEmpty());
        EXPECT_EQ(page->cbPrinters->findText(QStringLiteral("Печать в файл (PDF)")), -1);
    }
}

// While print to file is chosen, every job asks for a file of its own,
// proposing a name after the certificate and the mode, in the folder last
// used: two certificates printed one after the other give two PDFs.
TEST_F(PrintPage, PrintToFileAsksEveryJobForItsOwnFile)
{
    if (!HavePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is missing: the printed PDFs cannot be read back";
    // A second certificate, reference 6007000124, lets the test check that files do not mix.
    insertCertificate(certificate(2, 124));
    App().MayPrintOriginal = true;
    const QString first = out.filePath(QStringLiteral("печать"));
    const QString other = out.filePath(QStringLiteral("другая папка"));
    ASSERT_TRUE(QDir().mkpath(first) && QDir().mkpath(other));
    // The printer dialog's folder becomes the first folder proposed.
    ASSERT_TRUE(choosePrintToFile(first + QStringLiteral("/из диалога принтера.pdf")));
    ScopedScriptedFileDialogs files;
    enum Click { Copy, Cert, Virt };
    // The proposed name is the reference followed by a word for the mode. The proposed folder is
    // the one last saved in: the first job proposes the dialog's folder, the second saves
    // elsewhere, and the third is proposed there.
    const struct {
        const char *name;
        qint64 id;
        Click click;
        QString reference;
        QString proposed;
        QString proposedIn; // the folder the dialog opens in
        QString savedIn;    // the folder the operator saves in
    } table[] = {
        {"copy of the first", 1, Copy, QStringLiteral("6007000123"), QStringLiteral("6007000123 копия.pdf"), first, first},
        {"original of the second", 2, Cert, QStringLiteral("6007000124"), QStringLiteral("6007000124 оригинал.pdf"),
         first, other},
        {"imprint into the first", 1, Virt, QStringLiteral("6007000123"),
         QStringLiteral("6007000123 впечатывание номера.pdf"), other, other},
    };
    QStringList written;
    for (const auto &row : table) {
        SCOPED_TRACE(row.name);
        selectCertificate(row.id);
        page->FormShow();
        if (row.click == Cert)
            page->sbCertClick();
        else if (row.click == Virt)
            page->sbVirtClick();
        const QString target = row.savedIn + QLatin1Char('/') + row.proposed;
        files->answer(target);
        page->bPrintClick();
        // Exactly one new file request comes from each job.
        ASSERT_EQ(files->requests().size(), written.size() + 1);
        const FileDialogRequest &asked = files->requests().last();
        EXPECT_EQ(asked.kind, FileDialogRequest::SaveFile);
        EXPECT_EQ(asked.fileName, row.proposed);
        // Comparing as QDir makes differently written paths to the same folder equal.
        EXPECT_EQ(QDir(asked.folder), QDir(row.proposedIn));
        EXPECT_EQ(page->lHelp->text(), QStringLiteral("Задание успешно добавлено в очередь принтера"));
        written << target;
    }
    EXPECT_TRUE(prompter->shown().isEmpty()) << prompter->texts().join('|').toStdString();
    // No job replaced the file of another.
    for (int i = 0; i < written.size(); ++i) {
        // Each file holds only its own reference, so no later job overwrote an earlier file.
        const QStringList words = PdfWordTexts(ReadPdfWords(written[i]));
        EXPECT_TRUE(words.contains(table[i].reference)) << table[i].name;
        for (const QString &reference : {QStringLiteral("6007000123"), QStringLiteral("6007000124")})
            if (reference != table[i].reference) {
                EXPECT_FALSE(words.contains(reference)) << table[i].name;
            }
    }
    // Imprint counts as an original, giving two originals and one copy.
    EXPECT_EQ(journalTexts(EventId::PrintedOtherCopy).size(), 1);
    EXPECT_EQ(journalTexts(EventId::PrintedOriginal).size(), 2);
}

// A print to file never replaces a file silently. Cancelling the dialog or
// refusing the replacement prints nothing: no journal record (for an
// original: the blank is not used up), the old file stays byte for byte. A
// job whose writing fails (the disk fills up part-way, or refuses the final
// sync) says so with its cause, leaves the old file, no temporary beside it
// and no journal record. A reference number that cannot name a file is
// refused before the dialog.
TEST_F(PrintPage, PrintToFileNeverReplacesAFileSilently)
{
    App().MayPrintOriginal = true;
    const QString folder = out.filePath(QStringLiteral("печать"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The file named in the printer dialog is there from an earlier job.
    const QString target = folder + QStringLiteral("/6007000123 оригинал.pdf");
    ASSERT_TRUE(choosePrintToFile(target));
    // The old bytes are written before every row, so any replacement shows as a change.
    const QByteArray old = QByteArrayLiteral("%PDF-1.4 an earlier certificate");
    ScopedScriptedFileDialogs files;
    // FailingDisk::sync replaces the file sync call and always fails with EIO.
    struct FailingDisk {
        static int sync(int) { errno = EIO; return -1; }
    };
    const QString printed = QStringLiteral("Задание успешно добавлено в очередь принтера");
    const QString cancelled = QStringLiteral("Печать отменена");
    const QString failed = QStringLiteral("Произошла ошибка при добавлении задания в очередь");
    enum Dialog { Cancelled, Chosen, NotShown };
    enum Disk { Sound, SyncFails, FillsUp };
    const struct {
        const char *name;
        const char *reference;
        Dialog dialog;              // the file dialog: cancelled, the old file chosen, or not shown
        std::optional<int> replace; // the answer to the replacement question
        int dialogs;                // the file dialogs shown (after a refusal it comes back: cancelled)
        Disk disk;
        QString help;
        int records;
        bool replaced;
    } table[] = {
        {"dialog cancelled", "6007000123", Cancelled, std::nullopt, 1, Sound, cancelled, 0, false},
        {"replacement refused, then cancelled", "6007000123", Chosen, Prompt::IdNo, 2, Sound, cancelled, 0, false},
        {"a way up in the reference", "../6007000123", NotShown, std::nullopt, 0, Sound, failed, 0, false},
        {"the final sync fails", "6007000123", Chosen, Prompt::IdYes, 1, SyncFails, failed, 0, false},
        {"the disk fills up part-way", "6007000123", Chosen, Prompt::IdYes, 1, FillsUp, failed, 0, false},
        {"replacement agreed", "6007000123", Chosen, Prompt::IdYes, 1, Sound, printed, 1, true},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.name);
        // The reference is changed in the database and reselected, so the "../" row reaches the
        // page.
        exec(QStringLiteral("update mcod set ReferenceNo = '%1' where id = 1").arg(QLatin1String(row.reference)));
        selectCertificate(CertId);
        WriteWholeFile(target, old);
        journal.sink().clear();
        prompter->clear();
        const qsizetype asked = files->requests().size();
        // A null answer cancels the file dialog, while Chosen picks the existing file and so
        // raises the replacement question.
        if (row.dialog != NotShown)
            files->answer(row.dialog == Chosen ? std::optional<QString>(target) : std::nullopt);
        if (row.replace)
            prompter->answer(*row.replace);
        page->FormShow();
        page->sbCertClick();
        {
            // The previous sync call is kept and put back right after printing. The size limit
            // ends with this block.
            const FileSyncCall saved = row.disk == SyncFails ? ReplaceFileSyncCall(&FailingDisk::sync) : nullptr;
            // The job's PDF is many times this size.
            std::optional<ScopedFileSizeLimit> full;
            if (row.disk == FillsUp)
                ASSERT_TRUE(full.emplace(PdfFillsUpAt).set());
            page->bPrintClick();
            if (saved)
                ReplaceFileSyncCall(saved);
        }
        EXPECT_EQ(files->requests().size() - asked, row.dialogs);
        EXPECT_EQ(page->lHelp->text(), row.help);
        EXPECT_EQ(journalTexts(EventId::PrintedOriginal).size(), row.records);
        EXPECT_EQ(chosen(), page->sbCertCopy); // the modes are set again in every case
        // Only the agreed replacement changes the old file.
        EXPECT_EQ(ReadWholeFile(target) != old, row.replaced);
        // Hidden files are listed too, so a leftover temporary file would fail this check.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(target).fileName()});
        const QStringList shown = prompter->texts();
        // One box for the replacement question, if asked, plus one for a failure.
        ASSERT_EQ(shown.size(), (row.replace ? 1 : 0) + (row.help == failed ? 1 : 0)) << shown.join('|').toStdString();
        if (row.replace) {
            EXPECT_TRUE(shown.first().contains(target)) << shown.first().toStdString();
        }
        if (row.disk != Sound) { // the failure names the file
            EXPECT_TRUE(shown.last().contains(target)) << shown.last().toStdString();
        }
    }
    if (HavePdfToText()) {
        // After the last row, the replaced file holds the new certificate's reference.
        EXPECT_TRUE(PdfWordTexts(ReadPdfWords(target)).contains(QStringLiteral("6007000123")));
    }
}

} // namespace
