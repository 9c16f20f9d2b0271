#include "db/connection.h"

#include "db/connection_internal.h"

RecordSet::RecordSet() = default;
RecordSet::~RecordSet() = default;
RecordSet::RecordSet(RecordSet&&) noexcept = default;
RecordSet& RecordSet::operator=(RecordSet&&) noexcept = default;

void RecordSet::Open(const QString& source, Connection& activeConnection, int cursorType,
                     int lockType)
{
    if (isOpen())
        raise("Operation is not allowed when the object is open.", "HY010");
    // The result is walked forward and never written back, so the cursor and
    // lock types only have to be ones that exist.
    if (cursorType < -1 || cursorType > 3 || lockType < -1 || lockType > 4 || lockType == 0) {
        raise("Arguments are of the wrong type, are out of acceptable range, or are in conflict "
              "with one another.",
              "HY024");
    }
    activeConnection.h_->requireOpen();
    c_ = std::make_unique<Cursor>(*activeConnection.h_, source);
}

bool RecordSet::isOpen() const
{
    return c_ && c_->open();
}

const RecordSet::Cursor& RecordSet::openCursor() const
{
    if (!isOpen())
        raise("Operation is not allowed when the object is closed.", "HY010");
    return *c_;
}

RecordSet::Cursor& RecordSet::withRows() const
{
    openCursor();
    c_->run();
    return *c_;
}

qint64 RecordSet::RecordCount() const
{
    return withRows().count;
}

int RecordSet::fieldCount() const
{
    return int(openCursor().columns.size());
}

QString RecordSet::fieldName(int index) const
{
    return openCursor().column(index).name;
}

// The table page asks for every value twice: a current row of a result
// that ran, and a column in range, need none of the checks in between.
bool RecordSet::isNull(int index) const
{
    if (c_ && !c_->atEnd && !c_->loadPending && size_t(index) < c_->columns.size())
        return c_->columns[size_t(index)].null;
    return withRows().current(index).null;
}

QStringView RecordSet::text(int index) const
{
    return withRows().textOf(index);
}

QByteArrayView RecordSet::utf8(int index) const
{
    if (c_ && !c_->atEnd && !c_->loadPending && size_t(index) < c_->columns.size()) {
        const Cursor::Column& c = c_->columns[size_t(index)];
        if (c.null || c.heldAsUtf8 || c.bothForms)
            return c.utf8;
    }
    return withRows().utf8Of(index);
}

std::optional<QString> RecordSet::value(int index) const
{
    Cursor& c = withRows();
    if (c.current(index).null)
        return std::nullopt;
    return c.textOf(index).toString();
}

QByteArrayView RecordSet::preparedLine(TextSize* values) const
{
    return c_ ? c_->preparedLine(values) : QByteArrayView();
}

bool RecordSet::eof() const
{
    return withRows().atEnd;
}

void RecordSet::MoveNext()
{
    withRows().next();
}

void RecordSet::Close()
{
    openCursor();
    c_.reset();
}
