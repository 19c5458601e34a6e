#pragma once
// A write-only, sequential device whose bytes go, in blocks of a mebibyte,
// into a file replaced whole (AtomicFileWriter): it only appends, so it
// takes no seek. A block the disk refuses (full, over a quota or the
// file-size limit) stops the device for good: that write and every later one
// return -1 with the cause as the device's error string, and commit() raises
// the failure. A writer that checks its writes stops at once; one that does
// not (Qt's PDF engine) is stopped by commit(), so truncated content never
// replaces the file. The file is replaced only by commit(), once every byte
// the device took is written; a device dropped without it leaves the old file.
#include "AtomicFileWriter.h"

#include <QByteArray>
#include <QIODevice>

#include <optional>

class AtomicFileDevice : public QIODevice {
public:
    // Opens the device on a new content for FileName; raises
    // FileReplaceError when its temporary file cannot be made.
    explicit AtomicFileDevice(const QString &fileName);

    bool isSequential() const override { return true; }

    // Writes what is still held back, then replaces the file and closes the
    // device. Raises the FileReplaceError that stopped the device, or the one
    // of this last write or of the replace; the old file then stays.
    void commit();
    bool failed() const { return m_failure.has_value(); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override;

private:
    bool writeHeldBytes();

    static constexpr qsizetype BlockBytes = qsizetype(1) << 20;
    AtomicFileWriter m_file;
    QByteArray m_held;
    std::optional<FileReplaceError> m_failure;
};
