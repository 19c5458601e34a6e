#include "AtomicFileDevice.h"
#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Content of Size bytes that no shifted copy matches.
QByteArray Content(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 251) & 0xff);
    return bytes;
}

} // namespace

TEST(AtomicFileDevice, WritesEveryByteInPiecesOfAnySize)
{
    const struct {
        const char *name;
        qsizetype size;
        qsizetype piece;
    } cases[] = {{"nothing", 0, 1}, {"under a block", 4097, 1000}, {"three blocks and more", 3 * 1048576 + 7, 65521}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temp;
        const QString target = temp.filePath(QStringLiteral("out.pdf"));
        const QByteArray content = Content(c.size);
        AtomicFileWriter file(target);
        AtomicFileDevice device(file);
        for (qsizetype at = 0; at < content.size(); at += c.piece)
            ASSERT_EQ(device.write(content.mid(at, c.piece)), std::min(c.piece, content.size() - at));
        device.finish();
        file.commit();
        EXPECT_EQ(ReadWholeFile(target), content);
    }
}

// A disk that fills up part-way stops the device at the block it refuses:
// a writer that checks its writes sees -1 and the cause; one that does not
// learns it from finish(). Either way the old file stays.
TEST(AtomicFileDevice, ADiskThatFillsUpStopsTheDeviceForGood)
{
    QTemporaryDir temp;
    const QString target = temp.filePath(QStringLiteral("out.pdf"));
    const QByteArray old("%PDF-1.4 the earlier one");
    WriteWholeFile(target, old);
    const QByteArray block(1048576, 'x');
    AtomicFileWriter file(target);
    AtomicFileDevice device(file);
    {
        ScopedFileSizeLimit full(64 * 1024);
        ASSERT_TRUE(full.set());
        EXPECT_EQ(device.write(block), -1);
        EXPECT_TRUE(device.failed());
        EXPECT_TRUE(device.errorString().contains(target)) << device.errorString().toStdString();
    }
    EXPECT_EQ(device.write("more"), -1) << "a failed device takes nothing more, though the disk has room again";
    try {
        device.finish();
        ADD_FAILURE() << "finish() raised nothing";
    } catch (const FileReplaceError &e) {
        EXPECT_EQ(e.errorNumber(), EFBIG);
    }
    EXPECT_THROW(file.commit(), FileReplaceError);
    EXPECT_EQ(ReadWholeFile(target), old);
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.pdf")});
}

TEST(AtomicFileDevice, AFailureOnlyTheLastBytesMeetIsRaisedByFinish)
{
    QTemporaryDir temp;
    const QString target = temp.filePath(QStringLiteral("out.pdf"));
    AtomicFileWriter file(target);
    AtomicFileDevice device(file);
    ScopedFileSizeLimit full(16);
    ASSERT_TRUE(full.set());
    EXPECT_EQ(device.write(QByteArray(100, 'x')), 100); // held back, under a block
    EXPECT_THROW(device.finish(), FileReplaceError);
    EXPECT_TRUE(device.failed());
}
