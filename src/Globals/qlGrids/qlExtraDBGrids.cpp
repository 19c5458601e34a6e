/*
 * Implements a data-aware table view over a DataSet. TqlDBGrid wraps the set in a DataSetModel,
 * and its list of T_TntColumn objects, held by T_TntDBGridColumns, picks which model sections the
 * header shows, and in what order, width and title. A column setter that changes layout calls
 * changed(), which reruns applyColumns() unless a run is already under way (m_applying); model
 * resets rerun it too. The current row flows both ways: the model's currentRowChanged moves the
 * view through syncCurrentRow, a user's move reaches the model in currentChanged, and m_syncing
 * keeps the two from feeding each other. TqlGridCellDelegate paints cells from defaultCellPaint
 * plus the optional draw hook and writes one-line edits back through the data set. Memo columns
 * open a shared TqlTntDBMemo over the cell, and tooltips show texts that do not fit.
 */
#include "qlExtraDBGrids.h"

#include "DataSet.h"
#include "DataSetModel.h"
#include "ggError.h"
#include "ggLayoutStore.h"
#include "LineBreaks.h"
#include "qlReportFailure.h"
#include "qlTntDBCtrls.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>

// The grid reads field names from header data under DataSetModel::FieldNameRole, while the layout
// store reads them under FieldNameRole; the assert keeps both roles the same number.
static_assert(DataSetModel::FieldNameRole == FieldNameRole,
              "the grid's model must name its fields under the layout store's role");

namespace {

// One wheel notch in QWheelEvent::angleDelta units (eighths of a degree, 15 degrees a notch);
// wheelEvent moves one record per notch and keeps the remainder for the next event.
constexpr int kWheelNotch = 120;

// Blob and memo fields hold their text out of the row; cells show it only as a memo.
bool IsBlobField(FieldType type)
{
    return type == FieldType::Blob || type == FieldType::Memo;
}

// Tooltips show texts as they are, whatever markup they hold.
QString PlainTipText(const QString &text)
{
    // Text Qt would take for rich text is HTML-escaped and wrapped in a pre-whitespace paragraph,
    // so its tags show as typed characters and its spaces and line breaks stay; plain text passes
    // unchanged.
    if (!Qt::mightBeRichText(text))
        return text;
    return "<p style='white-space:pre'>" + text.toHtmlEscaped() + "</p>";
}

} // namespace

// ---------------------------------------------------------------- cells

// Draws the data cells (through the grid's drawing hook) and gives the one-line
// editor the field's wide edit text.
class TqlGridCellDelegate : public QStyledItemDelegate {
public:
    explicit TqlGridCellDelegate(TqlDBGrid &grid) : QStyledItemDelegate(&grid), m_grid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The hook gets a paint already filled with the grid's defaults and may change any part of
        // it. The column is looked up by model section, because the grid's column order can differ
        // from the model's; sections no column owns skip the hook.
        TqlCellPaint cell = m_grid.defaultCellPaint(index, option.state & QStyle::State_Selected);
        const T_TntColumn *column = m_grid.columnOfSection(index.column());
        if (column && m_grid.m_onDrawColumnCell) {
            try {
                m_grid.m_onDrawColumnCell(m_grid, *column, cell);
            } catch (const std::exception &) {
                // A failing hook leaves the cell as the grid draws it.
                cell = m_grid.defaultCellPaint(index, option.state & QStyle::State_Selected);
            }
        }
        // save/restore keeps the fill, pen and font set here from leaking into whatever the view
        // paints next.
        painter->save();
        painter->fillRect(option.rect, cell.background);
        painter->setPen(cell.foreground);
        painter->setFont(option.font);
        // Only the column's horizontal alignment is kept; the vertical one follows the wrap mode:
        // top for wrapped memo text, centred for a single line.
        const Qt::Alignment horizontal = cell.alignment & Qt::AlignHorizontal_Mask;
        // Wrapped cells come only from memo columns (see defaultCellPaint) and pass through
        // StoredToWidgetText with two pixels of margin all round. Single-line cells draw the
        // display text clipped to one line, with side margins only.
        if (cell.wordWrap)
            painter->drawText(option.rect.adjusted(2, 2, -2, -2), int(horizontal | Qt::AlignTop | Qt::TextWordWrap),
                              StoredToWidgetText(cell.text));
        else
            painter->drawText(option.rect.adjusted(2, 0, -2, 0),
                              int(horizontal | Qt::AlignVCenter | Qt::TextSingleLine), cell.text);
        painter->restore();
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        // Every editable cell gets a frameless QLineEdit. A text field with a positive size limits
        // it to that many characters; for example, a size-20 field takes at most 20.
        auto *editor = new QLineEdit(parent);
        editor->setFrame(false);
        const Field *field = fieldAt(index);
        if (field && field->isText() && field->size() > 0)
            editor->setMaxLength(field->size());
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // The editor starts from the same wide edit text that setModelData compares against, so an
        // untouched editor compares equal.
        static_cast<QLineEdit *>(editor)->setText(editText(index));
    }

    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        const QString text = static_cast<QLineEdit *>(editor)->text();
        Field *field = fieldAt(index);
        // An unchanged text, or a section without a field, writes nothing, so closing an untouched
        // editor never puts the data set into edit state.
        if (!field || text == editText(index))
            return;
        // The model is bypassed. The data set is moved to the edited row, put into edit, given the
        // text through SetFieldEditTextWide and posted, in that order, so the value lands on the
        // row that was edited rather than on whatever row was current.
        DataSet &dataSet = field->dataSet();
        try {
            dataSet.setCurrentRow(index.row());
            dataSet.edit();
            SetFieldEditTextWide(*field, text);
            dataSet.post();
        } catch (const std::exception &e) {
            // On a failure, a pending edit is cancelled so the data set is not left in edit state,
            // and the error is reported rather than thrown out of Qt's delegate call.
            if (dataSet.isEditing())
                dataSet.cancel();
            ReportControlFailure(e);
        }
    }

private:
    Field *fieldAt(const QModelIndex &index) const
    {
        DataSet *dataSet = m_grid.dataSource();
        // Maps the view section to a data set field index through the model. Without a model, a
        // data set or a matching field, the result is null, which leaves the editor unlimited and
        // makes setModelData a no-op.
        const int field = m_grid.dataModel() ? m_grid.dataModel()->fieldIndex(index.column()) : -1;
        return dataSet && field >= 0 ? &dataSet->field(field) : nullptr;
    }

    QString editText(const QModelIndex &index) const
    {
        const Field *field = fieldAt(index);
        // The edit-role value rendered by ValueDisplayTextWide; an empty string for a section
        // without a field.
        return field ? ValueDisplayTextWide(field->def(), index.data(Qt::EditRole)) : QString();
    }

    // The grid is also the delegate's QObject parent, so the grid outlives this reference.
    TqlDBGrid &m_grid;
};

// ---------------------------------------------------------------- columns

QString T_TntColumnTitle::caption() const
{
    // An empty caption falls back to the field name, so setCaption("") restores the default title.
    return m_caption.isEmpty() ? m_column.fieldName() : m_caption;
}

void T_TntColumnTitle::setCaption(const QString &caption)
{
    m_caption = caption;
    // Titles reach the header only through applyColumns, so a new caption reruns it via changed().
    m_column.changed();
}

T_TntColumn::T_TntColumn(TqlDBGrid &grid, const QString &fieldName)
    : m_grid(grid), m_fieldName(fieldName), m_title(*this)
{
}

int T_TntColumn::index() const
{
    // Position in the grid's column list, or -1 once the column is gone from it. The position
    // follows the user's reordering, which onSectionMoved writes into the list.
    return m_grid.m_columns.indexOf(this);
}

void T_TntColumn::setFieldName(const QString &fieldName)
{
    m_fieldName = fieldName;
    changed();
}

Field *T_TntColumn::field() const
{
    DataSet *dataSet = m_grid.dataSource();
    // Null while the data set is closed or lacks the field, so callers treat a missing field like
    // a missing data set.
    return dataSet && dataSet->isActive() ? dataSet->findField(m_fieldName) : nullptr;
}

int T_TntColumn::width() const
{
    const QHeaderView *header = m_grid.horizontalHeader();
    // A shown section reports its live header size. A hidden column, or one without a section,
    // reports its stored width, or the header's default when none was set (m_width of 0 or less).
    if (m_section >= 0 && !header->isSectionHidden(m_section))
        return header->sectionSize(m_section);
    return m_width > 0 ? m_width : header->defaultSectionSize();
}

void T_TntColumn::setWidth(int width)
{
    // Reapplying resizes the section only for a positive width; 0 leaves the header's size as it
    // is.
    m_width = width;
    changed();
}

void T_TntColumn::setVisible(bool visible)
{
    m_visible = visible;
    changed();
}

void T_TntColumn::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    // Alignment and colours are read by defaultCellPaint at each paint, so a repaint is enough and
    // the header is not touched.
    m_grid.viewport()->update();
}

void T_TntColumn::setColor(const QColor &color)
{
    m_color = color;
    m_grid.viewport()->update();
}

void T_TntColumn::setFontColor(const QColor &color)
{
    m_fontColor = color;
    m_grid.viewport()->update();
}

void T_TntColumn::setEditorType(TqlEditorType type)
{
    m_editorType = type;
    // Editor and blob types are read at paint, click and edit time, so a repaint suffices here as
    // well.
    m_grid.viewport()->update();
}

void T_TntColumn::setTypeBlob(TqlTntTypeBlob typeBlob)
{
    m_typeBlob = typeBlob;
    m_grid.viewport()->update();
}

void T_TntColumn::changed() const
{
    // Changes made by applyColumns itself do not start a nested run.
    if (!m_grid.m_applying)
        m_grid.applyColumns();
}

T_TntColumn &T_TntDBGridColumns::column(int index) const
{
    // An index outside 0..count()-1 throws AppError instead of yielding a dangling reference.
    if (index < 0 || index >= count())
        throw AppError(QString("Grid column index %1 out of range").arg(index));
    return *m_items[size_t(index)];
}

T_TntColumn &T_TntDBGridColumns::add(const QString &fieldName)
{
    // The first add() on a grid still showing its default columns drops them. A grid therefore
    // lists either one column per model field or exactly the columns added.
    if (m_state == State::Default) {
        m_items.clear();
        m_state = State::Customized;
    }
    m_items.push_back(std::make_unique<T_TntColumn>(m_grid, fieldName));
    T_TntColumn &column = *m_items.back();
    // Reapplies at once, so the new column is shown, and unlisted fields are hidden, before add()
    // returns.
    m_grid.applyColumns();
    return column;
}

void T_TntDBGridColumns::clear()
{
    m_items.clear();
    // Back to Default: applyColumns rebuilds one column per model field.
    m_state = State::Default;
    m_grid.applyColumns();
}

int T_TntDBGridColumns::indexOf(const T_TntColumn *column) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == column)
            return int(i);
    return -1;
}

T_TntColumn *T_TntDBGridColumns::findByField(const QString &fieldName) const
{
    // Field names match case-insensitively, so "Name" finds a column added as "NAME"; the first
    // match wins.
    for (const auto &column : m_items)
        if (column->fieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return column.get();
    return nullptr;
}

// ---------------------------------------------------------------- grid

TqlDBGrid::TqlDBGrid(QWidget *parent)
    : QTableView(parent), m_columns(*this),
      m_options(dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs |
                dgConfirmDelete | dgCancelOnExit)
{
    // The layout store keeps a grid of this kind by its bounds only.
    setProperty(kLayoutBoundsOnlyProperty, true);
    // The delegate, parented to the grid, paints and edits every cell.
    setItemDelegate(new TqlGridCellDelegate(*this));
    setSelectionMode(SingleSelection);
    // Rows keep the height set by setDefaultRowHeight; the user cannot drag them.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView *titles = horizontalHeader();
    titles->setSectionsClickable(true);
    titles->setHighlightSections(false);
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The filter feeds title-area mouse moves and leaves to the title tooltips (see eventFilter).
    titles->viewport()->installEventFilter(this);
    // A title click reports the grid's column index, not the header section; a section no column
    // owns emits nothing.
    connect(titles, &QHeaderView::sectionClicked, this, [this](int section) {
        if (const T_TntColumn *column = columnOfSection(section))
            emit titleClick(column->index());
    });
    connect(titles, &QHeaderView::sectionResized, this, &TqlDBGrid::onSectionResized);
    connect(titles, &QHeaderView::sectionMoved, this, &TqlDBGrid::onSectionMoved);
    connect(this, &QAbstractItemView::clicked, this, &TqlDBGrid::onCellClicked);
    // Applies the defaults from the initializer list to the headers and edit triggers.
    applyOptions();
}

TqlDBGrid::~TqlDBGrid()
{
    // A tooltip this grid shows is hidden before the grid goes.
    hideTip();
}

DataSet *TqlDBGrid::dataSource() const
{
    return m_dataSet;
}

void TqlDBGrid::setDataSource(DataSet *dataSet)
{
    // Setting the same data set again does nothing once a model exists; the first call, even with
    // null, still builds an empty model.
    if (dataSet == m_dataSet && m_model)
        return;
    // The memo editor and tooltips refer to the old data set, so they go first.
    hideEditors();
    hideTip();
    // Only this grid's connections to the old data set are dropped.
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    // The new model is set on the view before the old one is deleted, so the view never points at
    // a deleted model.
    DataSetModel *old = m_model;
    m_dataSet = dataSet;
    m_model = new DataSetModel(dataSet, this);
    m_model->setDisplayFunction(ValueDisplayTextWide);
    setModel(m_model);
    delete old;
    // Before a reset, m_applying holds off the resize and move handlers until applyColumns,
    // connected to modelReset, rebuilds the header and clears the flag.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        m_applying = true;
        hideEditors();
        hideTip();
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, &TqlDBGrid::applyColumns);
    // The model's current row drives the view's current index.
    connect(m_model, &DataSetModel::currentRowChanged, this, &TqlDBGrid::syncCurrentRow);
    if (dataSet) {
        // A scroll of the data set, or a change to its current record, closes the memo editor;
        // changes to other rows do not.
        connect(dataSet, &DataSet::afterScroll, this, &TqlDBGrid::hideEditors);
        connect(dataSet, &DataSet::recordChanged, this, [this](int row) {
            if (m_dataSet && row == m_dataSet->currentRow())
                hideEditors();
        });
    }
    // Columns are applied and the view put on the data set's current row right away, without
    // waiting for a reset.
    applyColumns();
    syncCurrentRow(m_model->currentRow());
}

void TqlDBGrid::setOptions(TqlGridOptions options)
{
    m_options = options;
    applyOptions();
}

void TqlDBGrid::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    applyOptions();
}

void TqlDBGrid::applyOptions()
{
    // Each option flag maps onto a view setting; either dgColLines or dgRowLines turns on all grid
    // lines.
    horizontalHeader()->setVisible(m_options & dgTitles);
    verticalHeader()->setVisible(m_options & dgIndicator);
    // dgColumnResize also lets the user drag titles to reorder columns.
    const bool sizing = m_options & dgColumnResize;
    horizontalHeader()->setSectionResizeMode(sizing ? QHeaderView::Interactive : QHeaderView::Fixed);
    horizontalHeader()->setSectionsMovable(sizing);
    setShowGrid(m_options & (dgColLines | dgRowLines));
    setTabKeyNavigation(m_options & dgTabs);
    setSelectionBehavior(m_options & dgRowSelect ? SelectRows : SelectItems);
    // Editing opens by key or by a click on the selected cell only when dgEditing is set and the
    // grid is not read-only; edit() adds checks per column.
    setEditTriggers((m_options & dgEditing) && !m_readOnly
                        ? EditTriggers(EditKeyPressed | AnyKeyPressed | SelectedClicked)
                        : EditTriggers(NoEditTriggers));
}

void TqlDBGrid::setToolTips(bool on)
{
    m_toolTips = on;
    // Mouse tracking lets button-less moves reach viewportEvent and the title filter. Turning tips
    // off leaves tracking on and only hides a shown tip.
    if (on) {
        viewport()->setMouseTracking(true);
        horizontalHeader()->viewport()->setMouseTracking(true);
    } else {
        hideTip();
    }
}

int TqlDBGrid::defaultRowHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

void TqlDBGrid::setDefaultRowHeight(int height)
{
    // Lowers the minimum when the new height is below it, so rows can be that low. For example, 16
    // with a minimum of 20 makes the minimum 16; a larger height leaves the minimum alone.
    verticalHeader()->setMinimumSectionSize(std::min(height, verticalHeader()->minimumSectionSize()));
    verticalHeader()->setDefaultSectionSize(height);
}

void TqlDBGrid::setTitleRowHeight(int height)
{
    horizontalHeader()->setFixedHeight(height);
}

void TqlDBGrid::setOnDrawColumnCell(DrawColumnCellHook hook)
{
    m_onDrawColumnCell = std::move(hook);
    // Repaints so the new hook applies at once.
    viewport()->update();
}

T_TntColumn *TqlDBGrid::columnOfSection(int section) const
{
    if (section < 0)
        return nullptr;
    // Linear search by the section applyColumns gave each column; a section no column claimed
    // returns null.
    for (const auto &column : m_columns.m_items)
        if (column->m_section == section)
            return column.get();
    return nullptr;
}

int TqlDBGrid::selectedIndex() const
{
    // The grid's column index of the current cell, which differs from the view's section once
    // columns are reordered; -1 when there is none.
    const T_TntColumn *column = columnOfSection(currentIndex().column());
    return column ? column->index() : -1;
}

Field *TqlDBGrid::selectedField() const
{
    const T_TntColumn *column = columnOfSection(currentIndex().column());
    return column ? column->field() : nullptr;
}

QVariant TqlDBGrid::rowValue(int row, const QString &fieldName) const
{
    const Field *field = m_dataSet ? m_dataSet->findField(fieldName) : nullptr;
    // An unknown field name, or no data set, yields an invalid QVariant.
    return field ? m_dataSet->rowValue(row, field->index()) : QVariant();
}

// ---------------------------------------------------------------- columns on the view

void TqlDBGrid::rebuildDefaultColumns()
{
    // Compares the model's field names with the columns' as sorted lower-case lists. When they
    // hold the same names in any order, the columns stay as they are, with the user's order and
    // widths. For example, model [ID, Name] and columns [name, id] match; a new field Code makes
    // them differ, and every column is rebuilt in model order without its widths.
    QStringList names;
    for (int c = 0; m_model && c < m_model->columnCount(); ++c)
        names << m_model->headerData(c, Qt::Horizontal, DataSetModel::FieldNameRole).toString().toLower();
    QStringList shown;
    for (const auto &column : m_columns.m_items)
        shown << column->fieldName().toLower();
    QStringList sortedNames = names, sortedShown = shown;
    sortedNames.sort();
    sortedShown.sort();
    if (sortedNames == sortedShown)
        return; // the same fields, perhaps in an order the user chose
    // Rebuilt columns go straight into the list, not through add(), so the state stays Default and
    // no nested applyColumns starts.
    m_columns.m_items.clear();
    for (int c = 0; m_model && c < m_model->columnCount(); ++c)
        m_columns.m_items.push_back(std::make_unique<T_TntColumn>(
            *this, m_model->headerData(c, Qt::Horizontal, DataSetModel::FieldNameRole).toString()));
}

// Shows the model columns of the grid's columns in their order, hides the rest,
// and gives them their widths and titles. Runs again after every model reset,
// which clears what the header knew.
void TqlDBGrid::applyColumns()
{
    // Set for the whole run, so resize and move signals from the header's own changes are not
    // taken as the user's and column setters do not recurse.
    m_applying = true;
    if (m_columns.state() == T_TntDBGridColumns::State::Default)
        rebuildDefaultColumns();
    QHeaderView *header = horizontalHeader();
    const int sections = m_model ? m_model->columnCount() : 0;
    // used marks claimed sections. When two columns name the same field, the first gets the
    // section; the second gets -1 and is not shown.
    std::vector<bool> used(size_t(sections), false);
    int visual = 0;
    bool moved = false;
    for (const auto &column : m_columns.m_items) {
        const int section = m_model ? m_model->columnOfField(column->m_fieldName) : -1;
        column->m_section = section >= 0 && !used[size_t(section)] ? section : -1;
        if (column->m_section < 0)
            continue;
        used[size_t(section)] = true;
        // Each change makes the header lay its sections out again: only
        // what differs is changed (the grid's columns are applied again
        // whenever its data set opens). A move alone would have the table
        // measure every title again; the table is laid out once below.
        if (header->visualIndex(section) != visual) {
            // With the header's signals blocked, the view hears nothing of the move;
            // updateGeometries runs once below if any section moved.
            const QSignalBlocker quiet(header);
            header->moveSection(header->visualIndex(section), visual);
            moved = true;
        }
        ++visual;
        // A section is unhidden before it is resized; the next step hides it again if the column
        // is invisible.
        if (column->m_width > 0 && header->sectionSize(section) != column->m_width) {
            header->setSectionHidden(section, false);
            header->resizeSection(section, column->m_width);
        }
        if (header->isSectionHidden(section) != !column->m_visible)
            header->setSectionHidden(section, !column->m_visible);
        // The title is set on the model by field name on every run; caption() falls back to the
        // field name.
        m_model->setHeaderTitle(column->m_fieldName, column->m_title.caption());
    }
    // Sections no column claimed are hidden, so a customized grid shows only its own columns.
    for (int section = 0; section < sections; ++section)
        if (!used[size_t(section)] && !header->isSectionHidden(section))
            header->setSectionHidden(section, true);
    if (moved)
        updateGeometries();
    m_applying = false;
    viewport()->update();
}

void TqlDBGrid::onSectionResized(int section, int, int newSize)
{
    // Ignores resizes made by applyColumns and sizes of zero or less, so a column's stored width
    // stays positive.
    if (m_applying || newSize <= 0)
        return;
    // The user's drag is kept in the column, so later runs of applyColumns restore it.
    if (T_TntColumn *column = columnOfSection(section))
        column->m_width = newSize;
}

int TqlDBGrid::layoutColumnWidth(int index) const
{
    const T_TntColumn &column = m_columns.column(index);
    // A bad index throws through column(); an invisible column reports 0.
    return column.isVisible() ? column.width() : 0;
}

void TqlDBGrid::moveLayoutColumn(int from, int to)
{
    auto &items = m_columns.m_items;
    // Takes the column out and reinserts it at To, clamped to the end of the shortened list;
    // moving 0 to 5 in a list of 3 puts it last. A From outside the list throws std::out_of_range
    // from at().
    std::unique_ptr<T_TntColumn> moved = std::move(items.at(size_t(from)));
    items.erase(items.begin() + from);
    items.insert(items.begin() + std::min<ptrdiff_t>(to, ptrdiff_t(items.size())), std::move(moved));
    applyColumns();
}

// The user moved a column: the columns take the order shown.
void TqlDBGrid::onSectionMoved()
{
    // Moves made by applyColumns itself are ignored.
    if (m_applying)
        return;
    // Shown columns are sorted by visual position and put back into the slots shown columns held,
    // so columns without a section keep their places. For example, [A, X, B] with X unshown and B
    // dragged before A becomes [B, X, A].
    auto &items = m_columns.m_items;
    std::vector<T_TntColumn *> shown;
    for (const auto &column : items)
        if (column->m_section >= 0)
            shown.push_back(column.get());
    const QHeaderView *header = horizontalHeader();
    std::stable_sort(shown.begin(), shown.end(), [header](const T_TntColumn *a, const T_TntColumn *b) {
        return header->visualIndex(a->m_section) < header->visualIndex(b->m_section);
    });
    std::vector<T_TntColumn *> order;
    auto next = shown.begin();
    for (const auto &column : items)
        order.push_back(column->m_section < 0 ? column.get() : *next++);
    // Every pointer is released before clearing so the same objects can be re-owned in the new
    // order; each appears once in order, so none is deleted or doubled.
    for (auto &column : items)
        (void)column.release();
    items.clear();
    for (T_TntColumn *column : order)
        items.emplace_back(column);
}

// ---------------------------------------------------------------- current row

void TqlDBGrid::syncCurrentRow(int row)
{
    if (!m_model || !selectionModel())
        return;
    const QModelIndex current = currentIndex();
    // A negative row (no current record), or a row already current, changes nothing.
    if (row < 0 || (current.isValid() && current.row() == row))
        return;
    // Keeps the current column; without one, the first visible section in visual order is used,
    // and with none visible the view is not moved.
    int section = current.isValid() ? current.column() : -1;
    for (int visual = 0; section < 0 && visual < horizontalHeader()->count(); ++visual) {
        const int logical = horizontalHeader()->logicalIndex(visual);
        if (!horizontalHeader()->isSectionHidden(logical))
            section = logical;
    }
    if (section < 0)
        return;
    const QModelIndex target = m_model->index(row, section);
    // m_syncing stops currentChanged from writing back to the model the row it just set.
    m_syncing = true;
    // With dgRowSelect the whole row is selected; otherwise only the cell.
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect |
                                                   (m_options & dgRowSelect ? QItemSelectionModel::Rows
                                                                            : QItemSelectionModel::NoUpdate));
    m_syncing = false;
    scrollTo(target);
}

void TqlDBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // Moving to another column closes a memo editor open on the previous column's field.
    if (previous.isValid() && current.column() != previous.column())
        if (const T_TntColumn *column = columnOfSection(previous.column()))
            hideEditorsOfField(column->fieldName());
    // Only a user's move to another row is passed to the model; moves within the row, or made by
    // syncCurrentRow, are not.
    if (m_syncing || !m_model || !current.isValid() || current.row() == m_model->currentRow())
        return;
    m_model->setCurrentRow(current.row());
}

void TqlDBGrid::keyboardSearch(const QString &)
{
    // Typing moves no row: in a data grid it only starts the cell editor.
}

// ---------------------------------------------------------------- editors

bool TqlDBGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    const T_TntColumn *column = columnOfSection(index.column());
    const Field *field = column ? column->field() : nullptr;
    // A rich-text column opens no editor: this grid has no rich-text editor,
    // and a plain one would lose the text's formatting when it wrote back.
    const bool oneLine = column && column->editorType() == TqlEditorType::edsDefault;
    // Every gate must pass before QTableView opens its editor: a column with a field, the default
    // editor type, neither the column nor the grid read-only, dgEditing set, a modifiable data set
    // and a field that is neither blob nor memo. Memo columns open their editor on click instead
    // (onCellClicked).
    if (!field || !oneLine || column->isReadOnly() || m_readOnly || !(m_options & dgEditing) ||
        !m_dataSet->canModify() || IsBlobField(field->type()))
        return false;
    return QTableView::edit(index, trigger, event);
}

void TqlDBGrid::onCellClicked(const QModelIndex &index)
{
    T_TntColumn *column = columnOfSection(index.column());
    if (!column)
        return;
    // With dgEditing set, a click on a memo column opens the memo on the current cell, even in a
    // read-only grid, where the memo is made read-only.
    if (column->editorType() == TqlEditorType::edsMemo && (m_options & dgEditing))
        openMemoEditor(currentIndex(), *column);
    // Every click on a section a column owns reports that column's grid index.
    emit cellClick(column->index());
}

// The memo stands over the cell, one size larger on each side, in the grid's parent.
void TqlDBGrid::openMemoEditor(const QModelIndex &index, T_TntColumn &column)
{
    try {
        const Field *field = column.field();
        if (!field || !index.isValid())
            throw AppError("Field '" + column.fieldName() + "' not found");
        // The memo lives in the grid's parent so it can cover the cell's edges; a grid without a
        // parent holds it itself.
        QWidget *holder = parentWidget() ? parentWidget() : this;
        // One memo widget is made on first use and reused for every cell.
        if (!m_memoEditor)
            m_memoEditor = new TqlTntDBMemo(holder);
        const QRect cell = visualRect(index);
        // The cell's top-left is mapped from viewport to holder coordinates, and its size grows by
        // 4, so an 80x20 cell gets an 84x24 memo.
        m_memoEditor->setGeometry(QRect(viewport()->mapTo(holder, cell.topLeft()), cell.size() + QSize(4, 4)));
        m_memoEditor->setTypeBlob(column.typeBlob());
        m_memoEditor->setDataSource(m_dataSet);
        m_memoEditor->setDataField(field->name());
        m_memoEditor->setDataReadOnly(m_readOnly || column.isReadOnly());
        // The column's colours, where valid, replace the palette's base and text.
        QPalette colours = palette();
        if (column.color().isValid())
            colours.setColor(QPalette::Base, column.color());
        if (column.fontColor().isValid())
            colours.setColor(QPalette::Text, column.fontColor());
        m_memoEditor->setPalette(colours);
        m_memoEditor->setVisible(true);
        m_memoEditor->setEnabled(true);
        m_memoEditor->raise();
        m_memoEditor->setFocus(Qt::MouseFocusReason);
    } catch (const std::exception &) {
        // A missing field or invalid index, thrown as AppError, and any other failure while
        // setting up, hide the memo instead of propagating.
        if (m_memoEditor)
            m_memoEditor->hide();
    }
}

bool TqlDBGrid::memoEditorShowing() const
{
    return m_memoEditor && m_memoEditor->isVisible();
}

void TqlDBGrid::hideEditors()
{
    if (memoEditorShowing())
        m_memoEditor->hide();
}

void TqlDBGrid::hideEditorsOfField(const QString &fieldName)
{
    // Closes the memo only when it is bound to that field, compared case-insensitively.
    if (memoEditorShowing() && m_memoEditor->dataField().compare(fieldName, Qt::CaseInsensitive) == 0)
        m_memoEditor->hide();
}

void TqlDBGrid::scrollContentsBy(int dx, int dy)
{
    // The memo is placed once over its cell, so any scroll closes it.
    QTableView::scrollContentsBy(dx, dy);
    hideEditors();
}

void TqlDBGrid::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    // The widget receiving focus decides. Focus into the memo keeps it open and the insert alive;
    // focus elsewhere closes the memo, and focus outside the grid and its children also drops an
    // untouched new row.
    const QWidget *next = QApplication::focusWidget();
    const bool toMemo = m_memoEditor && next == m_memoEditor;
    if (m_memoEditor && !toMemo && m_memoEditor->isVisible())
        m_memoEditor->hide();
    if (!toMemo && !(next && isAncestorOf(next)))
        cancelUntouchedInsert();
}

// Leaving the grid drops a new row nothing was entered in, unless the in-place
// memo is open on it.
void TqlDBGrid::cancelUntouchedInsert()
{
    // Needs dgCancelOnExit, a data set in Insert state and no memo shown.
    if (!(m_options & dgCancelOnExit) || !m_dataSet || m_dataSet->state() != DataSet::State::Insert ||
        memoEditorShowing())
        return;
    const int row = m_dataSet->currentRow();
    // A valid value in any field counts as entered; only a row whose values are all invalid is
    // cancelled.
    for (int f = 0; f < m_dataSet->fieldCount(); ++f)
        if (m_dataSet->rowValue(row, f).isValid())
            return;
    m_dataSet->cancel();
}

// ---------------------------------------------------------------- drawing

TqlCellPaint TqlDBGrid::defaultCellPaint(const QModelIndex &index, bool selected) const
{
    TqlCellPaint cell;
    const T_TntColumn *column = columnOfSection(index.column());
    cell.row = index.row();
    // The grid's column index, or -1 for a section no column owns.
    cell.column = column ? column->index() : -1;
    cell.selected = selected;
    cell.focused = index == currentIndex();
    const QPalette &colours = palette();
    // Selection colours override the column's own colours.
    if (selected) {
        cell.background = colours.color(QPalette::Highlight);
        cell.foreground = colours.color(QPalette::HighlightedText);
    } else {
        cell.background = column && column->color().isValid() ? column->color() : colours.color(QPalette::Base);
        cell.foreground =
            column && column->fontColor().isValid() ? column->fontColor() : colours.color(QPalette::Text);
    }
    cell.alignment = column ? column->alignment() : Qt::AlignLeft;
    const Field *field = column ? column->field() : nullptr;
    // While the memo is open over the focused cell, that cell falls back to display text.
    const bool memoOverCell = cell.focused && (m_options & dgEditing) && memoEditorShowing();
    // Memo columns on a blob or memo field draw the whole value, converted by ValueToWideTyped
    // with the column's blob type, and wrap it; every other cell draws the model's display text.
    if (field && column->editorType() == TqlEditorType::edsMemo && IsBlobField(field->type()) && !memoOverCell) {
        cell.text = ValueToWideTyped(field->def(), index.data(Qt::EditRole), column->typeBlob());
        cell.wordWrap = true;
    } else {
        cell.text = index.data(Qt::DisplayRole).toString();
    }
    return cell;
}

// ---------------------------------------------------------------- mouse

void TqlDBGrid::wheelEvent(QWheelEvent *event)
{
    // The event is accepted and QTableView's handler is skipped, so the wheel neither scrolls the
    // view nor reaches the parent. A hook returning true takes the event whole.
    event->accept();
    if (m_onMouseWheel && m_onMouseWheel(event))
        return;
    if (!m_dataSet || !m_dataSet->isActive())
        return;
    // Deltas add up in m_wheelRest, and each full notch moves one record back for a positive
    // delta. For example, deltas of 60 and 90 make 150: one move back, with 30 kept. A failing
    // move drops the remainder and is reported.
    m_wheelRest += event->angleDelta().y();
    try {
        for (; m_wheelRest >= kWheelNotch; m_wheelRest -= kWheelNotch)
            m_dataSet->moveBy(-1);
        for (; m_wheelRest <= -kWheelNotch; m_wheelRest += kWheelNotch)
            m_dataSet->moveBy(1);
    } catch (const std::exception &e) {
        m_wheelRest = 0;
        ReportControlFailure(e);
    }
}

bool TqlDBGrid::viewportEvent(QEvent *event)
{
    // The base class handles the event first; tips then follow the mouse over cells and close when
    // it leaves the viewport.
    const bool result = QTableView::viewportEvent(event);
    if (event->type() == QEvent::MouseMove)
        trackTip(false, static_cast<QMouseEvent *>(event)->position().toPoint());
    else if (event->type() == QEvent::Leave)
        hideTip();
    return result;
}

bool TqlDBGrid::eventFilter(QObject *watched, QEvent *event)
{
    // Only the title viewport installed in the constructor is watched, and the event then goes on
    // to QTableView's filter.
    if (watched == horizontalHeader()->viewport()) {
        if (event->type() == QEvent::MouseMove)
            trackTip(true, static_cast<QMouseEvent *>(event)->position().toPoint());
        else if (event->type() == QEvent::Leave)
            hideTip();
    }
    return QTableView::eventFilter(watched, event);
}

// ---------------------------------------------------------------- tooltips

bool TqlDBGrid::tipsWork() const
{
    return m_toolTips && m_dataSet && m_dataSet->isActive();
}

QString TqlDBGrid::tipTextOf(const T_TntColumn &column, int row) const
{
    try {
        const Field *field = column.field();
        // Only ttsText columns give a cell tip; an empty string means no tip.
        if (!field || column.toolTipShow() != TqlToolTipShow::ttsText)
            return QString();
        const QVariant value = m_dataSet->rowValue(row, field->index());
        if (!value.isValid())
            return QString();
        // Strings and memos show their raw text, blobs show nothing and other types show their
        // wide display text. An exception while reading gives no tip.
        switch (field->type()) {
        case FieldType::String:
        case FieldType::WideString:
        case FieldType::Memo:
            return value.toString();
        case FieldType::Blob:
            return QString();
        default:
            return ValueDisplayTextWide(field->def(), value);
        }
    } catch (const std::exception &) {
        return QString();
    }
}

// Shows the whole text of the cell (or title) under the mouse when it does not fit.
void TqlDBGrid::trackTip(bool overTitles, const QPoint &pos)
{
    // No tip while a cell is being edited, or while the data set is not browsing, has its controls
    // disabled or is empty.
    if (!tipsWork() || state() == EditingState || m_dataSet->state() != DataSet::State::Browse ||
        m_dataSet->controlsDisabled() || m_dataSet->isEmpty()) {
        hideTip();
        return;
    }
    QWidget *area = nullptr;
    QRect cellRect;
    // row stays -1 over the titles, where the title's display text is used instead of tipTextOf.
    int section = -1;
    int row = -1;
    if (overTitles) {
        const QHeaderView *header = horizontalHeader();
        area = header->viewport();
        section = header->logicalIndexAt(pos);
        if (section >= 0)
            cellRect = QRect(header->sectionViewportPosition(section), 0, header->sectionSize(section),
                             header->height());
    } else {
        area = viewport();
        const QModelIndex index = indexAt(pos);
        section = index.column();
        row = index.row();
        cellRect = visualRect(index);
    }
    const T_TntColumn *column = columnOfSection(section);
    // With no column under the mouse, a shown tip is left as it is.
    if (!column)
        return;
    // Same place as the shown tip: nothing to redo. hideTip sets the row to -2, so a title
    // position (-1) never matches after a hide.
    if (column->index() == m_tipCol && row == m_tipRow)
        return;
    const QString text = StoredToWidgetText(
        row < 0 ? m_model->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString() : tipTextOf(*column, row));
    // A tip shows only when the text needs more than the cell gives in width or height, with 4
    // pixels of slack. In a 100-wide cell of enough height, text 90 wide gets no tip; text 97 wide
    // does.
    const QRect needed = fontMetrics().boundingRect(QRect(), Qt::TextExpandTabs, text);
    if (text.isEmpty() || (cellRect.width() >= needed.width() + 4 && cellRect.height() >= needed.height() + 4)) {
        hideTip();
        return;
    }
    m_tipCol = column->index();
    m_tipRow = row;
    m_tipText = text;
    // Placed one pixel up and left of the cell and bound to the cell rectangle, so Qt hides the
    // tip once the mouse leaves it.
    QToolTip::showText(area->mapToGlobal(cellRect.topLeft() - QPoint(1, 1)), PlainTipText(text), area, cellRect);
}

void TqlDBGrid::hideTip()
{
    // hideText is called only when this grid shows a tip, so another widget's tooltip is left
    // alone.
    if (!m_tipText.isEmpty())
        QToolTip::hideText();
    m_tipText.clear();
    m_tipCol = -1;
    // -2 so that neither a cell row nor a title (-1) matches the cleared state.
    m_tipRow = -2;
}
