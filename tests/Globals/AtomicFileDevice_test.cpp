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

// A folder holding an earlier out.pdf, which a device that is not committed
// must leave as it is, and nothing else.
class AtomicFileDeviceOverAFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        WriteWholeFile(target, old);
    }
    void expectTheOldFileAlone() const
    {
        EXPECT_EQ(ReadWholeFile(target), old);
        EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.pdf")});
    }

    QTemporaryDir temp;
    const QString target = temp.filePath(QStringLiteral("out.pdf"));
    const QByteArray old = QByteArrayLiteral("%PDF-1.4 the earlier one");
};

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
        AtomicFileDevice device(target);
        for (qsizetype at = 0; at < content.size(); at += c.piece)
            ASSERT_EQ(device.write(content.mid(at, c.piece)), std::min(c.piece, content.size() - at));
        // What the device still holds is written before the file is replaced.
        device.commit();
        EXPECT_EQ(ReadWholeFile(target), content);
        EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.pdf")});
    }
}

// A disk that fills up part-way stops the device at the block it refuses:
// a writer that checks its writes sees -1 and the cause; one that does not
// learns it from commit(). Either way the old file stays.
TEST_F(AtomicFileDeviceOverAFile, ADiskThatFillsUpStopsTheDeviceForGood)
{
    const QByteArray block(1048576, 'x');
    AtomicFileDevice device(target);
    {
        ScopedFileSizeLimit full(64 * 1024);
        ASSERT_TRUE(full.set());
        EXPECT_EQ(device.write(block), -1);
        EXPECT_TRUE(device.failed());
        EXPECT_TRUE(device.errorString().contains(target)) << device.errorString().toStdString();
    }
    EXPECT_EQ(device.write("more"), -1) << "a failed device takes nothing more, though the disk has room again";
    try {
        device.commit();
        ADD_FAILURE() << "commit() raised nothing";
    } catch (const FileReplaceError &e) {
        EXPECT_EQ(e.errorNumber(), EFBIG);
    }
    EXPECT_THROW(device.commit(), FileReplaceError);
    expectTheOldFileAlone();
}

// The bytes a device holds back are written before the file is replaced: a
// failure only they meet stops the replace.
TEST_F(AtomicFileDeviceOverAFile, AFailureOnlyTheLastBytesMeetStopsTheCommit)
{
    {
        AtomicFileDevice device(target);
        ScopedFileSizeLimit full(16);
        ASSERT_TRUE(full.set());
        EXPECT_EQ(device.write(QByteArray(100, 'x')), 100); // held back, under a block
        EXPECT_THROW(device.commit(), FileReplaceError);
        EXPECT_TRUE(device.failed());
    }
    expectTheOldFileAlone();
}

// The device only appends: it says so to its writers and refuses a seek, and
// one dropped without commit() leaves the old file as it was.
TEST_F(AtomicFileDeviceOverAFile, OnlyAppendsAndReplacesNothingUntilCommitted)
{
    {
        AtomicFileDevice device(target);
        EXPECT_TRUE(device.isSequential());
        ASSERT_EQ(device.write("0123456789"), 10);
        EXPECT_FALSE(device.seek(2));
        ASSERT_EQ(device.write("abc"), 3);
    }
    expectTheOldFileAlone();

    AtomicFileDevice device(target);
    ASSERT_EQ(device.write("0123456789"), 10);
    device.seek(2); // refused: the next bytes follow the last ones
    ASSERT_EQ(device.write("abc"), 3);
    device.commit();
    EXPECT_EQ(ReadWholeFile(target), "0123456789abc");
    EXPECT_EQ(device.write("more"), -1) << "a committed device takes nothing more";
}
