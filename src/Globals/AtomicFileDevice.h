#pragma once
// A write-only device whose bytes go, in blocks of a mebibyte, into a file
// replaced whole (AtomicFileWriter). A block the disk refuses (full, over a
// quota or the file-size limit) stops the device for good: that write and
// every later one return -1 with the cause as the device's error string, and
// finish() raises the failure. A writer that checks its writes stops at once;
// one that does not (Qt's PDF engine) is stopped by finish(), so the
// truncated content never reaches commit().
#include "AtomicFileWriter.h"

#include <QByteArray>
#include <QIODevice>

#include <optional>

class AtomicFileDevice : public QIODevice {
public:
    // Opens the device for writing into File, which the caller commits.
    explicit AtomicFileDevice(AtomicFileWriter &file);

    // Writes what is still held back; raises the FileReplaceError that
    // stopped the device, if one did.
    void finish();
    bool failed() const { return m_failure.has_value(); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override;

private:
    bool writeHeldBytes();

    static constexpr qsizetype BlockBytes = qsizetype(1) << 20;
    AtomicFileWriter &m_file;
    QByteArray m_held;
    std::optional<FileReplaceError> m_failure;
};
