// The report engine: templates, expressions, measuring, layout into pages,
// PDF and printer output read back with pdftotext, and the preview widget.
#include "ReportEngine.h"
#include "PdfWords.h"
#include "TestSupport.h"
#include "ggError.h"

#include <QFile>
#include <QPrinter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {


// A report data source over a fixed list of strings. goToRow stores the row the engine is on, and
// current returns that row's text. Before any goToRow, the index is -1, so current returns an
// empty QString.
class ListSource : public ReportDataSource {
public:
    explicit ListSource(QStringList rows) : m_rows(std::move(rows)) {}
    int rowCount() override { return m_rows.size(); }
    void goToRow(int row) override { m_current = row; }
    QString current() const { return m_rows.value(m_current); }

private:
    QStringList m_rows;
    int m_current = -1;
};

// Skips the test when pdftotext is missing. The macro is an if statement without braces, so it
// must stand on its own as a statement.
#define REQUIRE_PDF_TOOLS()                                                                                      \
    if (!HavePdfToText())                                                                                        \
    GTEST_SKIP() << "pdftotext (poppler-utils) is not installed: PDF read-back skipped"

// Counts pages by the "<page " tags in the file named after the PDF with ".html" appended. Every
// call here comes after ReadPdfWords on the same PDF.
int PdfPageCount(const QString &pdf)
{
    const QString text = QString::fromUtf8(ReadWholeFile(pdf + QStringLiteral(".html")));
    return int(text.count(QStringLiteral("<page ")));
}


// Loads the ReportSmall.fr3 fixture and registers two functions. Caption always returns "Demo",
// and Cell returns the current entry of rows, so a band over "Rows" prints one list entry per row.
class ReportEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        report.loadFromFile(FixturePath(QStringLiteral("ReportSmall.fr3")));
        report.registerFunction(QStringLiteral("Caption"), [](const QStringList &) { return QStringLiteral("Demo"); });
        // The lambda reads rows at call time. Later assignments to rows change the same object, so
        // the pointer given to setDataSource stays valid and the report sees the new list.
        report.registerFunction(QStringLiteral("Cell"), [this](const QStringList &) { return rows.current(); });
        report.setDataSource(QStringLiteral("Rows"), &rows);
    }

    QString pdfPath(const QString &name) const { return dir.filePath(name); }

    // Writes the prepared pages to a PDF in the temporary folder. The name is also passed to
    // exportPdf, and copies repeats the pages.
    void exportTo(const QString &name, int copies = 1)
    {
        QFile file(pdfPath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        report.exportPdf(file, name, copies);
    }

    // prepare lays out the pages again before each export, so changes to objects, offsets or rows
    // since the last render reach the PDF.
    QList<PdfWord> renderAndRead(const QString &name)
    {
        report.prepare();
        exportTo(name);
        return ReadPdfWords(pdfPath(name));
    }

    QTemporaryDir dir;
    // The default three rows fill the master band once each.
    ListSource rows{{QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")}};
    Report report;
};

// Sizes are in millimetres. The printable height of 277 is the A4 height of 297 less 20.
TEST_F(ReportEngineTest, TemplateLoadsWithPageBandsAndObjectsByName)
{
    EXPECT_EQ(report.page().name, QStringLiteral("Page1"));
    EXPECT_DOUBLE_EQ(report.page().leftMarginMm, 10);
    EXPECT_DOUBLE_EQ(report.printableHeightMm(), 277);
    ReportObject *title = report.findObject(QStringLiteral("Title"));
    ASSERT_NE(title, nullptr);
    EXPECT_DOUBLE_EQ(title->widthMm, 120);
    EXPECT_DOUBLE_EQ(title->font.sizePt, 12);
    EXPECT_TRUE(title->font.bold);
    EXPECT_EQ(title->text, QStringLiteral("Header [Caption]"));
    EXPECT_FALSE(report.findObject(QStringLiteral("Hidden"))->visible);
    const ReportObject *boxed = report.findObject(QStringLiteral("Boxed"));
    EXPECT_TRUE(boxed->frame.left && boxed->frame.top && boxed->frame.right && boxed->frame.bottom);
    EXPECT_EQ(boxed->hAlign, ReportHAlign::Right);
    ReportBand *footer = report.findBand(QStringLiteral("PageFooter1"));
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->kind, ReportBandKind::PageFooter);
    EXPECT_EQ(footer->objects.size(), 1u);
    EXPECT_EQ(report.findBand(QStringLiteral("MasterData1"))->dataSource, QStringLiteral("Rows"));
    EXPECT_EQ(report.findObject(QStringLiteral("Nothing")), nullptr);
    EXPECT_EQ(report.findBand(QStringLiteral("Title")), nullptr);

    // Offsets add to the template's margins and replace each other.
    report.setMarginOffsets(5, 7);
    report.setMarginOffsets(3, 4);
    EXPECT_DOUBLE_EQ(report.leftMarginMm(), 13);
    EXPECT_DOUBLE_EQ(report.topMarginMm(), 14);
    // Only the top offset shrinks the printable height: 277 - 4 = 273.
    EXPECT_DOUBLE_EQ(report.printableHeightMm(), 273);
}

// Square brackets hold an expression: a function call or a bare name, matched without regard to
// case. Arguments may be quoted with single or double quotes, numbers or nested calls, and a
// doubled single quote stands for one quote. Unknown names give empty text, and bracketed text
// that does not parse is kept as written.
TEST_F(ReportEngineTest, BracketExpressionsCallRegisteredFunctions)
{
    report.registerFunction(QStringLiteral("GetTextOfObj"),
                            [](const QStringList &args) { return QStringLiteral("obj") + args.value(0); });
    report.registerFunction(QStringLiteral("Join"), [](const QStringList &args) { return args.join(QLatin1Char('+')); });
    report.registerFunction(QStringLiteral("Raw"), [](const QStringList &) { return QStringLiteral("[Caption]"); });
    const struct {
        const char *text;
        const char *expected;
    } cases[] = {
        {"[GetTextOfObj(1);]", "obj1"},
        {"A [getTextOfObj( 6004 )] B", "A obj6004 B"},
        {"[Caption]/[CAPTION]", "Demo/Demo"},
        {"x[Unknown(1)]y[Missing]z", "xyz"},
        {"[Join('a, b', \"c\", -2, GetTextOfObj(3))]", "a, b+c+-2+obj3"},
        {"[Join('it''s')]", "it's"},
        {"[Join()]", ""},
        {"[Raw()]", "[Caption]"},   // values are not evaluated again
        {"[1 + 2] [", "[1 + 2] ["}, // not expressions: kept as written
        {"[GetTextOfObj(1]", "[GetTextOfObj(1]"},
        {"plain text", "plain text"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(report.evaluate(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

// 96 pixels to the inch: 1 mm is 96 / 25.4 ≈ 3.7795 pixels, so 210 mm gives 793.7008. Both
// directions are checked to 0.001.
TEST(ReportUnits, MillimetresArePixelsAt96Dpi)
{
    struct Case {
        const char *name;
        double mm;
        double pixels;
    };
    const Case cases[] = {
        {"one inch", 25.4, 96}, {"one centimetre", 10, 37.7953}, {"A4 width", 210, 793.7008},
        {"A4 height", 297, 1122.5197}, {"nothing", 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_NEAR(MmToReportPixels(c.mm), c.pixels, 1e-3) << c.name;
        EXPECT_NEAR(ReportPixelsToMm(c.pixels), c.mm, 1e-3) << c.name;
    }
}

// Each faulty template must throw AppError whose message names the reason and the file name passed
// to loadFromData, and must leave the report unloaded. The width "1O" holds a letter O, not a
// digit.
TEST(ReportTemplateErrors, FaultyTemplatesAreRefusedWithTheirReason)
{
    const struct {
        const char *xml;
        const char *reason;
    } cases[] = {
        {"<report><page>", "not well-formed"},
        {"<other/>", "root element"},
        {"<report/>", "no <page>"},
        {"<report><page><band name=\"B\" kind=\"side\"/></page></report>", "unknown band kind"},
        {"<report><page><band name=\"B\" kind=\"pageHeader\"><memo name=\"A\"/><memo name=\"A\"/></band></page></report>",
         "used twice"},
        {"<report><page><band name=\"B\" kind=\"pageHeader\"><memo name=\"A\" width=\"1O\"/></band></page></report>",
         "width"},
        {"<report><page><band name=\"B\" kind=\"pageHeader\"><memo name=\"A\" visible=\"yes\"/></band></page></report>",
         "visible"},
        {"<report><page><band name=\"B\" kind=\"pageHeader\"><memo name=\"A\" frame=\"inside\"/></band></page></report>",
         "frame"},
    };
    for (const auto &c : cases) {
        Report report;
        try {
            report.loadFromData(QByteArray(c.xml), QStringLiteral("t.fr3"));
            ADD_FAILURE() << "accepted: " << c.xml;
        } catch (const AppError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("t.fr3")));
        }
        EXPECT_FALSE(report.isLoaded());
    }
    // A missing file throws as well, and so does prepare on a report that never loaded.
    Report report;
    EXPECT_THROW(report.loadFromFile(QStringLiteral("/nonexistent/h_xx.fr3")), AppError);
    EXPECT_THROW(report.prepare(), AppError);
}

// fitsAtSize tells whether the memo's text fits its box at a given font size. The long text does
// not fit Small at 10 points but does at 6.
TEST_F(ReportEngineTest, WordWrapAndFittingMeasureWithinTheMemoWidth)
{
    ReportObject *small = report.findObject(QStringLiteral("Small"));
    ASSERT_NE(small, nullptr);
    small->text = QStringLiteral("Общество с ограниченной ответственностью Ромашка, Москва");
    EXPECT_FALSE(report.fitsAtSize(*small, 10));
    EXPECT_TRUE(report.fitsAtSize(*small, 6));
    // Smaller sizes never need more room.
    double previous = 1e9;
    for (int size = 10; size >= 6; --size) {
        const double height = ReportText::RequiredHeightMm(*small, small->text, size);
        EXPECT_LE(height, previous) << size;
        previous = height;
    }
    // Wrapping stays inside the width: a longer text needs more lines.
    const double one = ReportText::RequiredHeightMm(*small, QStringLiteral("Ромашка"), 8);
    const double two = ReportText::RequiredHeightMm(*small, QStringLiteral("Ромашка\r\nМосква"), 8);
    const double wrapped = ReportText::RequiredHeightMm(*small, QStringLiteral("Ромашка Ромашка Ромашка"), 8);
    // Padding is taken off both results. The two-line height without padding must be twice the
    // one-line height without padding, within 0.05 mm.
    EXPECT_NEAR(two - 2 * small->paddingMm, 2 * (one - 2 * small->paddingMm), 0.05);
    // Three words on one line at this width wrap to at least two lines, so the result is no lower
    // than the two-line text.
    EXPECT_GT(wrapped, two - 0.05);
    // Without word wrap only line breaks add lines.
    small->wordWrap = false;
    EXPECT_NEAR(ReportText::RequiredHeightMm(*small, QStringLiteral("Ромашка Ромашка Ромашка"), 8), one, 0.01);
    small->text = QStringLiteral("Ромашка");
    EXPECT_TRUE(report.fitsAtSize(*small, 10));
}

// Positions are in millimetres from the page's top-left corner. Header starts at the 10 mm margin
// plus 0.5 mm of padding.
TEST_F(ReportEngineTest, PdfHoldsTheTextsWhereTheTemplatePutsThem)
{
    REQUIRE_PDF_TOOLS();
    const QList<PdfWord> words = renderAndRead(QStringLiteral("plain.pdf"));
    ASSERT_EQ(PdfPageCount(pdfPath(QStringLiteral("plain.pdf"))), 1);
    const PdfWord *header = FindPdfWord(words, QStringLiteral("Header"));
    ASSERT_NE(header, nullptr);
    EXPECT_NE(FindPdfWord(words, QStringLiteral("Demo")), nullptr);
    EXPECT_EQ(FindPdfWord(words, QStringLiteral("Secret")), nullptr); // hidden
    // Left margin 10 + padding 0.5; the glyph box starts near the memo's top.
    EXPECT_NEAR(header->left, 10.5, 0.6);
    EXPECT_NEAR(header->top, 10.5, 1.0);
    // Right-aligned text ends at the memo's right edge less the padding.
    const PdfWord *boxed = FindPdfWord(words, QStringLiteral("Boxed"));
    ASSERT_NE(boxed, nullptr);
    // The right edge is 10 + 40 + 60 - 0.5 = 109.5 mm, and the top is 10 + 12 + 0.5 = 22.5 mm.
    EXPECT_NEAR(boxed->right, 10 + 40 + 60 - 0.5, 0.6);
    EXPECT_NEAR(boxed->top, 10 + 12 + 0.5, 1.0);
    // Rows repeat under the header, 8 mm apart, each reading its own row.
    const QStringList expected = {QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")};
    for (int i = 0; i < expected.size(); ++i) {
        const PdfWord *cell = FindPdfWord(words, expected[i]);
        const PdfWord *number = FindPdfWord(words, QStringLiteral("No%1").arg(i + 1));
        ASSERT_NE(cell, nullptr) << i;
        ASSERT_NE(number, nullptr) << i;
        EXPECT_NEAR(cell->left, 10 + 20 + 0.5, 0.6);
        // Row i starts at 10 + 20 + 8i + 0.5 mm, so 30.5, 38.5 and 46.5 for the three rows. Each
        // number label sits on the same line as its row.
        EXPECT_NEAR(cell->top, 10 + 20 + 8 * i + 0.5, 1.0);
        EXPECT_NEAR(number->top, cell->top, 0.1);
    }
    // The footer stands at the bottom of the printable area.
    const PdfWord *footer = FindPdfWord(words, QStringLiteral("Page"));
    ASSERT_NE(footer, nullptr);
    // 297 - 10 - 10 + 2 + 0.5 = 279.5 mm is where the footer's text starts.
    EXPECT_NEAR(footer->top, 297 - 10 - 10 + 2 + 0.5, 1.0);
    EXPECT_NE(FindPdfWord(words, QStringLiteral("1")), nullptr);
}

// A second setMarginOffsets call replaces the first rather than adding to it, so every word moves
// right by exactly 10 mm and keeps its height. Words are paired by position in the list, so both
// renders must give the same word order.
TEST_F(ReportEngineTest, MarginOffsetsMoveEveryTextOnce)
{
    REQUIRE_PDF_TOOLS();
    const QList<PdfWord> before = renderAndRead(QStringLiteral("before.pdf"));
    report.setMarginOffsets(10, 0);
    report.setMarginOffsets(10, 0); // set twice: still 10 mm
    const QList<PdfWord> left = renderAndRead(QStringLiteral("left.pdf"));
    ASSERT_EQ(before.size(), left.size());
    ASSERT_GE(before.size(), 8);
    for (int i = 0; i < before.size(); ++i) {
        EXPECT_EQ(before[i].text, left[i].text);
        EXPECT_NEAR(left[i].left - before[i].left, 10, 0.05) << before[i].text.toStdString();
        EXPECT_NEAR(left[i].top, before[i].top, 0.05) << before[i].text.toStdString();
    }
    // A top offset moves the flowing bands down and leaves the footer at the bottom.
    report.setMarginOffsets(0, 6);
    const QList<PdfWord> down = renderAndRead(QStringLiteral("down.pdf"));
    EXPECT_NEAR(FindPdfWord(down, QStringLiteral("Header"))->top - FindPdfWord(before, QStringLiteral("Header"))->top, 6, 0.05);
    EXPECT_NEAR(FindPdfWord(down, QStringLiteral("gamma"))->top - FindPdfWord(before, QStringLiteral("gamma"))->top, 6, 0.05);
    EXPECT_NEAR(FindPdfWord(down, QStringLiteral("Page"))->top, FindPdfWord(before, QStringLiteral("Page"))->top, 0.05);
}

// Changes to visible and to text made after loading are used by the next prepare.
TEST_F(ReportEngineTest, HiddenObjectsAndVisibilityChangesReachTheOutput)
{
    REQUIRE_PDF_TOOLS();
    report.findObject(QStringLiteral("Hidden"))->visible = true;
    report.findObject(QStringLiteral("Title"))->visible = false;
    report.findObject(QStringLiteral("Boxed"))->text = QStringLiteral("Changed");
    const QList<PdfWord> words = renderAndRead(QStringLiteral("visibility.pdf"));
    EXPECT_NE(FindPdfWord(words, QStringLiteral("Secret")), nullptr);
    EXPECT_EQ(FindPdfWord(words, QStringLiteral("Header")), nullptr);
    EXPECT_EQ(FindPdfWord(words, QStringLiteral("Boxed")), nullptr);
    EXPECT_NE(FindPdfWord(words, QStringLiteral("Changed")), nullptr);
}

// Row 2 is long enough to wrap, and 40 rows overflow one page. The footer's FooterPrinted call
// collects its argument, so the list shows one call per page, each with its page number.
TEST_F(ReportEngineTest, StretchingRowsPushTheNextRowsDownAndBreakPages)
{
    REQUIRE_PDF_TOOLS();
    QStringList many = {QStringLiteral("first"),
                        QStringLiteral("long long long long long long long long long long long long long long end")};
    for (int i = 3; i <= 40; ++i)
        many << QStringLiteral("row%1").arg(i);
    rows = ListSource(many);
    QStringList footers;
    report.registerFunction(QStringLiteral("FooterPrinted"), [&](const QStringList &args) {
        footers << args.value(0);
        return QString();
    });
    const QList<PdfWord> words = renderAndRead(QStringLiteral("stretch.pdf"));
    EXPECT_EQ(footers, QStringList({QStringLiteral("1"), QStringLiteral("2")})); // once per page, with its number
    const PdfWord *first = FindPdfWord(words, QStringLiteral("first"));
    const PdfWord *end = FindPdfWord(words, QStringLiteral("end"));
    const PdfWord *third = FindPdfWord(words, QStringLiteral("row3"));
    ASSERT_TRUE(first && end && third);
    // More than one 8 mm row plus 3 mm lies between first and end, so the long text took further
    // lines.
    EXPECT_GT(end->top - first->top, 8 + 3); // the long text wrapped into further lines
    EXPECT_GT(third->top, end->bottom);      // and the next row starts below it
    // 40 rows do not fit one page: the header and the footer repeat, the
    // page number counts on, and no row is lost or printed twice.
    ASSERT_EQ(PdfPageCount(pdfPath(QStringLiteral("stretch.pdf"))), 2);
    // Page indexes count from 0: index 1 is the second page, which repeats Header and prints page
    // number 2.
    EXPECT_NE(FindPdfWord(words, QStringLiteral("Header"), 1), nullptr);
    EXPECT_NE(FindPdfWord(words, QStringLiteral("2"), 1), nullptr);
    for (int i = 3; i <= 40; ++i) {
        const QString name = QStringLiteral("row%1").arg(i);
        EXPECT_EQ(std::count_if(words.begin(), words.end(), [&](const PdfWord &w) { return w.text == name; }), 1) << i;
    }
    const PdfWord *last = FindPdfWord(words, QStringLiteral("row40"));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->page, 1);
    // Every row on the first page ends above 297 - 10 - 10 = 277 mm, where the footer begins.
    for (const PdfWord &word : words) {
        if (word.page == 0 && word.text.startsWith(QStringLiteral("row"))) {
            EXPECT_LT(word.bottom, 297 - 10 - 10) << word.text.toStdString(); // above the footer
        }
    }
}

// prepare(true) appends pages to those already prepared, giving 2. Printing or exporting 3 copies
// gives 6 pages, and indexes 4 and 5 are the third copy.
TEST_F(ReportEngineTest, PreparedPagesAppendAndPrintOncePerCopy)
{
    REQUIRE_PDF_TOOLS();
    report.prepare();
    report.prepare(true);
    ASSERT_EQ(report.preparedPages().size(), 2);
    report.setJobName(QStringLiteral("Job"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdfPath(QStringLiteral("copies.pdf")));
    report.printTo(printer, 3);
    exportTo(QStringLiteral("exported copies.pdf"), 3);
    for (const QString &name : {QStringLiteral("copies.pdf"), QStringLiteral("exported copies.pdf")}) {
        SCOPED_TRACE(name.toStdString());
        const QList<PdfWord> words = ReadPdfWords(pdfPath(name));
        EXPECT_EQ(PdfPageCount(pdfPath(name)), 6);
        EXPECT_NE(FindPdfWord(words, QStringLiteral("gamma"), 5), nullptr);
        const PdfWord *header = FindPdfWord(words, QStringLiteral("Header"), 4);
        ASSERT_NE(header, nullptr);
        EXPECT_NEAR(header->left, 10.5, 0.6); // the printer draws from the paper's corner too
    }
    // Exporting with no prepared pages throws AppError.
    report.clearPrepared();
    QFile empty(pdfPath(QStringLiteral("empty.pdf")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    EXPECT_THROW(report.exportPdf(empty, empty.fileName()), AppError);
}

TEST_F(ReportEngineTest, PreviewShowsPagesAndZooms)
{
    // 60 rows fill more than one page, so the preview gets at least two pages.
    rows = ListSource(QStringList(60, QStringLiteral("x")));
    report.prepare();
    ReportPreview preview;
    preview.resize(600, 400);
    preview.show();
    preview.setPages(report.preparedPages());
    EXPECT_EQ(preview.pageCount(), report.preparedPages().size());
    EXPECT_GE(preview.pageCount(), 2);
    const QSize atOne = preview.widget()->size();
    // An A4 page is 8.27 inches wide: 794 pixels at 96 dpi, beside a margin of 20.
    EXPECT_NEAR(atOne.width(), 794 + 20, 2);
    preview.setZoom(2);
    EXPECT_NEAR(preview.widget()->width() - 20, 2 * (atOne.width() - 20), 2);
    EXPECT_GT(preview.widget()->height(), 2 * atOne.height() - 40);
    // zoomIn from 2 gives 2.5. Zoom stays within 0.25 and 4: zoomIn at 4 and zoomOut at 0.25 leave
    // it unchanged.
    preview.zoomIn();
    EXPECT_DOUBLE_EQ(preview.zoom(), 2.5);
    preview.setZoom(4);
    preview.zoomIn();
    EXPECT_DOUBLE_EQ(preview.zoom(), 4);
    preview.setZoom(0.25);
    preview.zoomOut();
    EXPECT_DOUBLE_EQ(preview.zoom(), 0.25);
    // PageWidth fits the page widget to the viewport width within 4 pixels. WholePage picks a zoom
    // at which the whole 210 by 297 mm page fits the viewport.
    preview.setZoomMode(ReportPreview::ZoomMode::PageWidth);
    EXPECT_LE(preview.widget()->width(), preview.viewport()->width());
    EXPECT_GE(preview.widget()->width(), preview.viewport()->width() - 4);
    preview.setZoomMode(ReportPreview::ZoomMode::WholePage);
    EXPECT_LE(210 * kReportPixelsPerMm * preview.zoom(), preview.viewport()->width());
    EXPECT_LE(297 * kReportPixelsPerMm * preview.zoom(), preview.viewport()->height());
    preview.zoomIn(); // from a fitting mode back to plain zoom
    EXPECT_EQ(preview.zoomMode(), ReportPreview::ZoomMode::Plain);
    QImage shot(preview.widget()->size(), QImage::Format_RGB32);
    preview.widget()->render(&shot); // paints without failing
}

} // namespace
