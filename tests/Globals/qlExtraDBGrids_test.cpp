/*
 * Drives a TqlDBGrid in a real shown window over an in-memory ClientDataSet or an SQL query, and
 * checks what it shows and how it edits. The GridWindow fixture fills four certificate rows and
 * places the grid beside a QLineEdit that can take the focus away. Helpers turn a row and a field
 * name into a model index and send clicks and mouse moves. Tests read results back both from the
 * grid's model and header and from the data set's current record and state.
 */
#include "ClientDataSet.h"
#include "DataSetModel.h"
#include "SqlQuery.h"
#include "SqliteDatabase.h"
#include "ggError.h"
#include "ggLayoutStore.h"
#include "qlGrids/qlExtraDBGrids.h"
#include "qlGrids/qlTntDBCtrls.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// The text is long enough to overflow a 60-pixel column, so the tooltip test can tell a clipped
// cell from one that fits.
const QString kLong = "A rather long description of goods that cannot fit a narrow cell";

// A shown window holding a grid over an in-memory list of certificates.
class GridWindow : public ::testing::Test {
protected:
    // The fields are defined and the data set created before any append. Each row's values are set
    // by field position, so their order must follow the FieldDef list. Only row 2 has a non-null
    // Notes blob and status 7, and the colouring, tooltip and blob tests rely on that.
    void SetUp() override
    {
        certs.setFieldDefs({FieldDef("id", FieldType::Integer), FieldDef("status", FieldType::Integer),
                            FieldDef("name", FieldType::WideString, 200), FieldDef("Notes", FieldType::Blob),
                            FieldDef("issued", FieldType::Date)});
        certs.createDataSet();
        // The grid shows the 45000 in row 1's issued field as "15.03.2023".
        const QList<QVariantList> rows = {{1, 6, "Short", QVariant(), 45000},
                                          {2, 7, kLong, QByteArray("x"), QVariant()},
                                          {3, 6, "Third", QVariant(), QVariant()},
                                          {4, 8, "Fourth", QVariant(), QVariant()}};
        for (const QVariantList &row : rows) {
            certs.append();
            for (int i = 0; i < row.size(); ++i)
                certs.field(i).setValue(row[i]);
            certs.post();
        }
        // first() leaves record 1 current, which the tests take as the starting row.
        certs.first();
        // The grid and the line edit are children of window, which deletes them with itself.
        auto *layout = new QVBoxLayout(&window);
        grid = new TqlDBGrid(&window);
        other = new QLineEdit(&window);
        layout->addWidget(grid);
        layout->addWidget(other);
        window.resize(640, 400);
    }

    // Focus, click and tooltip tests need an active window. A failing ASSERT here only returns
    // from this helper, so the calling test goes on.
    void showWindow()
    {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Maps a field name to its model column through columnOfField, so tests need not know where
    // the grid placed that field.
    QModelIndex cell(int row, const QString &field) const
    {
        return grid->dataModel()->index(row, grid->dataModel()->columnOfField(field));
    }

    // Clicks the centre of the cell's rectangle on the viewport. The cell must be in view for the
    // click to reach it.
    void click(const QModelIndex &index)
    {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    }

    // Sends a move with no button straight to the widget, so tooltip handling runs at once without
    // moving the real cursor or waiting on the event loop.
    void moveMouse(QWidget *area, const QPoint &pos)
    {
        QMouseEvent move(QEvent::MouseMove, pos, area->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(area, &move);
    }

    QWidget window;
    TqlDBGrid *grid = nullptr;
    QLineEdit *other = nullptr;
    ClientDataSet certs;
};

// Walks the header in visual order and maps each position to its logical section. The titles come
// out left to right as drawn, and hidden sections are left out.
QStringList ShownTitles(const TqlDBGrid &grid)
{
    QStringList titles;
    const QHeaderView *header = grid.horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            titles << grid.model()->headerData(logical, Qt::Horizontal).toString();
    }
    return titles;
}

} // namespace

// With no own columns the state is Default and every field shows in data-set order. Adding columns
// shows just those, in the order they were added. A column for an unknown field is kept but shows
// nothing and has a null field. Asking for a column past the end throws AppError.
TEST_F(GridWindow, ShowsEveryFieldOrItsOwnColumnsInTheirOrder)
{
    grid->setDataSource(&certs);
    EXPECT_EQ(grid->columns().state(), T_TntDBGridColumns::State::Default);
    EXPECT_EQ(ShownTitles(*grid), QStringList({"id", "status", "name", "Notes", "issued"}));
    EXPECT_EQ(grid->model()->rowCount(), 4);
    EXPECT_EQ(cell(0, "issued").data().toString(), "15.03.2023");
    // A null blob reads "(blob)", and a blob holding data reads "(BLOB)".
    EXPECT_EQ(cell(0, "Notes").data().toString(), "(blob)");
    EXPECT_EQ(cell(1, "Notes").data().toString(), "(BLOB)");
    EXPECT_EQ(grid->model()->headerData(2, Qt::Horizontal, FieldNameRole).toString(), "name");
    EXPECT_TRUE(grid->property(kLayoutBoundsOnlyProperty).toBool());

    T_TntColumn &name = grid->columns().add("name");
    name.title().setCaption("Sender");
    name.setWidth(150);
    grid->columns().add("id").setWidth(40);
    grid->columns().add("missing");
    EXPECT_EQ(ShownTitles(*grid), QStringList({"Sender", "id"}));
    EXPECT_EQ(grid->columns().column(0).field(), certs.findField("name"));
    EXPECT_EQ(grid->columns().column(2).field(), nullptr);
    EXPECT_THROW(grid->columns().column(3), AppError);

    // Rows coming and going reset the model; the columns stay as they were set.
    certs.append();
    certs.fieldByName("id").setValue(5);
    certs.post();
    // The append and the delete each reset the model. The own columns and their widths of 150 and
    // 40 must survive both.
    certs.last();
    certs.deleteRecord();
    EXPECT_EQ(ShownTitles(*grid), QStringList({"Sender", "id"}));
    EXPECT_EQ(grid->columns().column(0).width(), 150);
    // The id field's header section still has the 40 pixels set earlier, so widths are applied
    // again after a reset.
    EXPECT_EQ(grid->horizontalHeader()->sectionSize(grid->dataModel()->columnOfField("id")), 40);
}

// The grid orders its columns anew whenever its data set opens or its rows
// reset; the table lays itself out once after: each cell stands under its
// title, and the columns wider than the window scroll.
TEST_F(GridWindow, CellsStandUnderTheirTitlesWhenTheColumnsAreOrderedAnew)
{
    grid->setDataSource(&certs);
    showWindow();
    // Three columns of 300 pixels make 900 in all, wider than the 640-pixel window, so the
    // horizontal scroll bar must get a range.
    grid->columns().add("issued").setWidth(300);
    grid->columns().add("name").setWidth(300);
    grid->columns().add("id").setWidth(300);
    // Posting a new row resets the model after the columns were added, which is the reordering
    // this test covers.
    certs.append();
    certs.fieldByName("id").setValue(5);
    certs.post();
    EXPECT_EQ(ShownTitles(*grid), QStringList({"issued", "name", "id"}));
    const QHeaderView *header = grid->horizontalHeader();
    for (const char *field : {"issued", "name", "id"}) {
        SCOPED_TRACE(field);
        const int section = grid->dataModel()->columnOfField(field);
        // A cell's left edge must equal its section's viewport position, and a point 10 pixels
        // into the section must hit that same column.
        EXPECT_EQ(grid->visualRect(cell(0, field)).left(), header->sectionViewportPosition(section));
        EXPECT_EQ(grid->columnAt(header->sectionViewportPosition(section) + 10), section);
    }
    // issued was added first, so its cells start at x = 0.
    EXPECT_EQ(grid->visualRect(cell(0, "issued")).left(), 0);
    EXPECT_GT(grid->horizontalScrollBar()->maximum(), 0);
}

// The wide blob text stored through bindWideBlob is shown as text only while the column uses the
// memo editor with the wide-string blob type. The first name holds a CR LF, and wordWrap is set
// for memo cells.
TEST_F(GridWindow, ShowsAQueryOnADatabaseFileWithWideMemoCells)
{
    QTemporaryDir dir;
    SqliteDatabase db;
    db.open(dir.filePath("Tessal.sqb"));
    db.exec("CREATE TABLE Phrase (id INTEGER, lang TEXT(2), name BLOB)");
    SqliteStatement insert(db, "INSERT INTO Phrase VALUES (:id, 'ru', :name)");
    const QStringList names = {QString::fromUtf8("Ящики\r\nдеревянные"), "Boxes"};
    for (int i = 0; i < names.size(); ++i) {
        insert.bindInteger("id", i + 1);
        insert.bindWideBlob("name", names[i]);
        insert.execute();
        // reset lets the statement run again with new bindings.
        insert.reset();
    }
    SqlQuery phrases(&db);
    phrases.setSql("select * from Phrase order by id");
    phrases.open();
    grid->setDataSource(&phrases);
    T_TntColumn &name = grid->columns().add("name");
    name.setEditorType(TqlEditorType::edsMemo);
    name.setTypeBlob(TqlTntTypeBlob::edsWideString);
    ASSERT_EQ(grid->model()->rowCount(), 2);
    // defaultCellPaint gives the text and wrapping the grid draws for a cell before any drawing
    // hook changes them.
    const TqlCellPaint first = grid->defaultCellPaint(cell(0, "name"), false);
    EXPECT_EQ(first.text, names[0]);
    EXPECT_TRUE(first.wordWrap);
    EXPECT_EQ(grid->defaultCellPaint(cell(1, "name"), false).text, "Boxes");

    // Without the memo editor kind the blob shows as the platform grid shows it.
    name.setEditorType(TqlEditorType::edsDefault);
    EXPECT_EQ(grid->defaultCellPaint(cell(1, "name"), false).text, "(BLOB)");
    EXPECT_FALSE(grid->defaultCellPaint(cell(1, "name"), false).wordWrap);

    // refresh reopens the query. The row count and the own column stay as before.
    phrases.refresh();
    EXPECT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(ShownTitles(*grid), QStringList({"name"}));
}

// Selection and the data set's record number follow each other both ways. recNo counts from 1
// while model rows count from 0, so clicking row 2 makes record 3 current.
TEST_F(GridWindow, CurrentRowFollowsClicksTheDataSetAndTheWheel)
{
    grid->setDataSource(&certs);
    showWindow();
    EXPECT_EQ(grid->currentIndex().row(), 0);
    click(cell(2, "name"));
    EXPECT_EQ(certs.recNo(), 3);
    EXPECT_EQ(grid->selectedField(), certs.findField("name"));

    certs.first();
    EXPECT_EQ(grid->currentIndex().row(), 0);
    certs.setRecNo(4);
    EXPECT_EQ(grid->currentIndex().row(), 3);

    const QPoint at = grid->visualRect(cell(3, "id")).center();
    // One notch of 120 upward moves the current record back one row, from 4 to 3, rather than only
    // scrolling the view.
    QWheelEvent up(at, grid->viewport()->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid->viewport(), &up);
    EXPECT_EQ(certs.recNo(), 3);
    // -240 is two notches down. Sent twice it asks for four steps from record 3, but it stops at
    // record 4, the last.
    QWheelEvent downTwice(at, grid->viewport()->mapToGlobal(at), {}, QPoint(0, -240), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid->viewport(), &downTwice);
    QApplication::sendEvent(grid->viewport(), &downTwice);
    EXPECT_EQ(certs.recNo(), 4); // stays at the last row
    EXPECT_EQ(grid->currentIndex().row(), 3);

    // A click beside the last column changes nothing.
    const QHeaderView *header = grid->horizontalHeader();
    // right is the right edge of the visually last section. At 20 pixels beyond it there is no
    // cell, so the click must not move the record.
    const int right = header->sectionViewportPosition(header->logicalIndex(header->count() - 1)) +
                      header->sectionSize(header->logicalIndex(header->count() - 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(right + 20, 5));
    EXPECT_EQ(certs.recNo(), 4);
}

// titleClick sends the column's number among the own columns, so status, the second column added,
// gives 1. A title click leaves the current record where it was.
TEST_F(GridWindow, TitleClicksNameTheColumn)
{
    grid->setDataSource(&certs);
    grid->columns().add("name");
    grid->columns().add("status");
    showWindow();
    QList<int> clicked;
    QObject::connect(grid, &TqlDBGrid::titleClick, [&](int column) { clicked << column; });
    const QHeaderView *header = grid->horizontalHeader();
    const int section = grid->dataModel()->columnOfField("status");
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(section) + 10, header->height() / 2));
    EXPECT_EQ(clicked, QList<int>({1}));
    EXPECT_EQ(certs.recNo(), 1); // the current row stays
}

// The drawing hook gets each cell's paint data and may change it. Here rows whose status is 7 get
// the background (255, 200, 200). Pixels are read 3 pixels inside the id cell's bottom-right
// corner, away from the text.
TEST_F(GridWindow, TheDrawingHookColoursARow)
{
    grid->setDataSource(&certs);
    grid->setOptions(grid->options() | dgRowSelect);
    grid->setOnDrawColumnCell([](const TqlDBGrid &g, const T_TntColumn &, TqlCellPaint &paint) {
        if (g.rowValue(paint.row, "status").toInt() == 7)
            paint.background = QColor(255, 200, 200);
    });
    showWindow();
    // grab paints the viewport into a pixmap, so the colours checked are the ones actually drawn.
    const QImage image = grid->viewport()->grab().toImage();
    const QPoint issued = grid->visualRect(cell(1, "id")).bottomRight() - QPoint(3, 3);
    const QPoint project = grid->visualRect(cell(2, "id")).bottomRight() - QPoint(3, 3);
    EXPECT_EQ(image.pixelColor(issued), QColor(255, 200, 200));
    EXPECT_NE(image.pixelColor(project), QColor(255, 200, 200));
}

// A cell tip shows only while tooltips are on, the column's ToolTipShow is ttsText, the text does
// not fit the column, and the data set is not editing. tipText holds the tip chosen for the last
// mouse position.
TEST_F(GridWindow, ToolTipsShowOnlyTextsThatDoNotFit)
{
    grid->setDataSource(&certs);
    T_TntColumn &name = grid->columns().add("name");
    name.setWidth(60);
    name.setToolTipShow(TqlToolTipShow::ttsText);
    T_TntColumn &status = grid->columns().add("status");
    status.setWidth(60);
    status.title().setCaption("Status of the certificate in words");
    showWindow();
    const auto centre = [&](int row) { return grid->visualRect(cell(row, "name")).center(); };

    moveMouse(grid->viewport(), centre(1));
    EXPECT_TRUE(grid->tipText().isEmpty()); // tooltips are off
    grid->setToolTips(true);
    moveMouse(grid->viewport(), centre(1));
    EXPECT_EQ(grid->tipText(), kLong);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), kLong);

    moveMouse(grid->viewport(), centre(0)); // "Short" fits
    EXPECT_TRUE(grid->tipText().isEmpty());
    moveMouse(grid->viewport(), grid->visualRect(cell(1, "status")).center()); // no ttsText
    EXPECT_TRUE(grid->tipText().isEmpty());

    const QHeaderView *header = grid->horizontalHeader();
    const int section = grid->dataModel()->columnOfField("status");
    // The status title is far wider than its 60-pixel section, so hovering the header shows the
    // full caption.
    moveMouse(header->viewport(), QPoint(header->sectionViewportPosition(section) + 5, 5));
    EXPECT_EQ(grid->tipText(), "Status of the certificate in words");

    QEvent leave(QEvent::Leave);
    // A Leave event on the header clears the tip.
    QApplication::sendEvent(header->viewport(), &leave);
    EXPECT_TRUE(grid->tipText().isEmpty());

    certs.edit(); // no tips while the dataset edits
    moveMouse(grid->viewport(), centre(1));
    EXPECT_TRUE(grid->tipText().isEmpty());
}

// Clicking a memo-typed cell with dgEditing on opens an in-place TqlTntDBMemo. The memo is
// parented to the window, sized 4 pixels larger than the cell each way, focused, and bound to
// Notes. Moving to another row writes the memo's text and posts the record.
TEST_F(GridWindow, TheMemoEditorStoresAMultiLineCellWithCrLf)
{
    grid->setDataSource(&certs);
    grid->columns().add("id");
    T_TntColumn &notes = grid->columns().add("Notes");
    notes.setEditorType(TqlEditorType::edsMemo);
    notes.setTypeBlob(TqlTntTypeBlob::edsWideString);
    notes.setWidth(120);
    showWindow();

    click(cell(2, "Notes"));
    TqlTntDBMemo *memo = grid->memoEditor();
    ASSERT_NE(memo, nullptr);
    EXPECT_TRUE(memo->isVisible());
    EXPECT_EQ(memo->parentWidget(), &window);
    EXPECT_EQ(memo->size(), grid->visualRect(cell(2, "Notes")).size() + QSize(4, 4));
    EXPECT_TRUE(memo->hasFocus());
    EXPECT_EQ(memo->dataField(), "Notes");
    EXPECT_EQ(certs.recNo(), 3);

    QTest::keyClicks(memo, "first");
    // Return adds a line break inside the memo instead of closing it.
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, "second");
    click(cell(0, "id")); // back to the grid and another row: written and posted
    EXPECT_FALSE(memo->isVisible());
    EXPECT_EQ(certs.state(), DataSet::State::Browse);
    EXPECT_EQ(certs.recNo(), 1);
    // The line break is stored as CR LF. With the wide-string blob type the field holds the UTF-16
    // code units at two bytes each, so the 13 characters give 26 bytes.
    const QString stored = QString("first\r\nsecond");
    EXPECT_EQ(certs.rowValue(2, certs.fieldByName("Notes").index()).toByteArray(),
              QByteArray(reinterpret_cast<const char *>(stored.utf16()), int(stored.size() * 2)));
    const TqlCellPaint drawn = grid->defaultCellPaint(cell(2, "Notes"), false);
    EXPECT_EQ(drawn.text, stored);
    EXPECT_TRUE(drawn.wordWrap);

    // Without dgEditing no memo opens.
    grid->setOptions(grid->options() & ~TqlGridOptions(dgEditing));
    click(cell(3, "Notes"));
    EXPECT_FALSE(memo->isVisible());
    // The click still moves to record 4 even though no memo opens.
    EXPECT_EQ(certs.recNo(), 4);
}

// edit opens the grid's one-line QLineEdit with the cell's display text. Return commits it, and
// "16.03.2023" is stored as 45001, one more than the 45000 shown as "15.03.2023".
TEST_F(GridWindow, TheOneLineEditorWritesTheEditText)
{
    grid->setDataSource(&certs);
    showWindow();
    const QModelIndex issued = cell(0, "issued");
    grid->setCurrentIndex(issued);
    grid->edit(issued);
    auto *editor = grid->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "15.03.2023");
    editor->setText("16.03.2023");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents(); // the editor commits after its own handling of the key
    EXPECT_EQ(certs.fieldByName("issued").asInteger(), 45001);
    EXPECT_EQ(certs.state(), DataSet::State::Browse);

    // Blob cells and read-only grids open no editor.
    const auto editorOpen = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return grid->findChild<QLineEdit *>() != nullptr;
    };
    EXPECT_FALSE(editorOpen());
    grid->setCurrentIndex(cell(0, "Notes"));
    // A blob cell opens no one-line editor.
    grid->edit(cell(0, "Notes"));
    EXPECT_FALSE(editorOpen());
    // setReadOnly blocks the editor even for a plain text field.
    grid->setReadOnly(true);
    grid->setCurrentIndex(cell(0, "name"));
    grid->edit(cell(0, "name"));
    EXPECT_FALSE(editorOpen());
}

// The grid has no rich-text editor: a rich-text column shows its text and
// opens no editor, whatever the operator clicks or types, so the field's
// text is never rewritten.
TEST_F(GridWindow, ARichTextColumnNeverAltersItsText)
{
    // The field must hold this exact string after the clicks, typing, F2 and Return that follow.
    const QString rich = QStringLiteral("{\\rtf1\\ansi {\\b Станки}\\par\r\nвторая строка}");
    certs.edit();
    certs.fieldByName("name").setValue(rich);
    certs.post();
    grid->setDataSource(&certs);
    grid->columns().add("id");
    for (const char *field : {"name", "Notes"}) {
        T_TntColumn &column = grid->columns().add(field);
        column.setEditorType(TqlEditorType::edsRTF);
        column.setWidth(150);
    }
    showWindow();
    // notes keeps row 2's blob from before the attempts, so it can be compared afterwards.
    const QVariant notes = certs.rowValue(1, certs.fieldByName("Notes").index());
    // Both a text field and a blob field are tried as rich-text columns. After each try, no editor
    // exists and a click on row 3 leaves the data set browsing, so no edit was started or left
    // pending.
    for (const auto &[name, index] : {std::pair{"name", cell(0, "name")}, std::pair{"Notes", cell(1, "Notes")}}) {
        SCOPED_TRACE(name);
        click(index);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
        QTest::keyClicks(grid, "x");
        QTest::keyClick(grid, Qt::Key_F2);
        QTest::keyClick(grid, Qt::Key_Return);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(grid->findChild<QLineEdit *>(), nullptr);
        EXPECT_EQ(grid->memoEditor(), nullptr);
        click(cell(2, "id"));
        EXPECT_EQ(certs.state(), DataSet::State::Browse);
    }
    EXPECT_EQ(certs.rowValue(0, certs.fieldByName("name").index()).toString(), rich);
    EXPECT_EQ(certs.rowValue(1, certs.fieldByName("Notes").index()), notes);
    // The cell paints the same text that the model gives for display.
    EXPECT_EQ(grid->defaultCellPaint(cell(0, "name"), false).text, cell(0, "name").data(Qt::DisplayRole).toString());
}

// While the grid has focus, an appended record that got no input is dropped when focus moves to
// the other widget, and the count stays at 4.
TEST_F(GridWindow, LeavingTheGridDropsANewRowNothingWasEnteredIn)
{
    grid->setDataSource(&certs);
    T_TntColumn &notes = grid->columns().add("Notes");
    notes.setEditorType(TqlEditorType::edsMemo);
    showWindow();
    grid->setFocus();
    certs.append();
    other->setFocus();
    // processEvents lets the focus change be handled before the state is read.
    QApplication::processEvents();
    EXPECT_EQ(certs.state(), DataSet::State::Browse);
    EXPECT_EQ(certs.recordCount(), 4);

    // The in-place memo on the new row keeps it: the focus went to the memo.
    grid->setFocus();
    certs.append();
    // Model row 4 is the appended fifth record, still in Insert.
    click(cell(4, "Notes"));
    ASSERT_TRUE(grid->memoEditor() && grid->memoEditor()->hasFocus());
    EXPECT_EQ(certs.state(), DataSet::State::Insert);
    EXPECT_EQ(certs.recordCount(), 5);
}
