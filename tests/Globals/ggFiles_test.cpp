/*
 * Tests the path and file helpers: joining and splitting paths, checks that a name is one path
 * component, temp and config folder lookup from environment variables, wildcard existence checks,
 * folder creation, file sizes, whole-file reading and writing, and numeric version comparison.
 * Each test makes its files inside its own QTemporaryDir. The tests also change environment
 * variables. TMPDIR and XDG_CONFIG_HOME stay set for the rest of the process after the folder test
 * ends.
 */
#include "ggError.h"
#include "ggFiles.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

// JoinPath adds a slash only when the directory is non-empty and lacks one at its end. It never
// strips a leading slash from the name, so "/opt/data" plus "/i.cod" gives a doubled slash.
TEST(Paths, JoinAndExtract)
{
    struct Join { const char *dir, *name, *path; };
    for (const Join &c : {Join{"/opt/data/", "i.cod", "/opt/data/i.cod"},
                          Join{"/opt/data", "i.cod", "/opt/data/i.cod"},
                          Join{"", "i.cod", "i.cod"},
                          Join{"/opt/data", "/i.cod", "/opt/data//i.cod"}})
        EXPECT_EQ(JoinPath(QString::fromUtf8(c.dir), QString::fromUtf8(c.name)), QString::fromUtf8(c.path))
            << c.dir << " + " << c.name;

    // ExtractDir cuts at the last slash and drops that slash. "a//b" keeps one slash of the pair,
    // and a trailing slash gives the folder itself. A path whose only slash is its first character
    // gives an empty string, not "/".
    struct Extract { const char *path, *dir; };
    for (const Extract &c : {Extract{"/opt/Program/TessalCert", "/opt/Program"},
                             Extract{"TessalCert", ""},
                             Extract{"/TessalCert", ""},
                             Extract{"data/", "data"},
                             Extract{"a//b", "a/"},
                             Extract{"", ""}})
        EXPECT_EQ(ExtractDir(QString::fromUtf8(c.path)), QString::fromUtf8(c.dir)) << c.path;
}

// Each case states whether the name is accepted as one plain component. Accepted names are
// appended after exactly one slash, and rejected ones make SafeJoinPath throw AppError instead of
// returning a path.
TEST(Paths, CheckedJoinTakesOnlyOneComponent)
{
    struct Case {
        const char *name;
        QString component;
        bool accepted;
    };
    // Three dots count as an ordinary name, while "." and ".." are refused. Separators of either
    // kind, a line break and the delete character are refused as well.
    const QList<Case> cases = {
        {"plain name", QStringLiteral("6007000042_0000042"), true},
        {"name with dots inside", QStringLiteral("h_ru.fr3"), true},
        {"dots only beyond two", QStringLiteral("..."), true},
        {"empty", QString(), false},
        {"this folder", QStringLiteral("."), false},
        {"parent folder", QStringLiteral(".."), false},
        {"slash", QStringLiteral("../k.cod"), false},
        {"absolute", QStringLiteral("/etc/passwd"), false},
        {"backslash", QStringLiteral("..\\k.cod"), false},
        {"line break", QStringLiteral("a\nb"), false},
        {"delete character", QStringLiteral("a\x7f"), false},
    };
    for (const Case &c : cases) {
        // The trace names the case in each failure report, since the component itself may hold
        // unprintable characters.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsSafeFileName(c.component), c.accepted);
        if (c.accepted)
            EXPECT_EQ(SafeJoinPath(QStringLiteral("/d/data"), c.component), QStringLiteral("/d/data/") + c.component);
        else
            EXPECT_THROW(SafeJoinPath(QStringLiteral("/d/data"), c.component), AppError);
    }
}

// Each lookup reflects the variables as they stand at that call, so the order of the qputenv and
// qunsetenv steps decides which source is used.
TEST(Paths, TempAndSpecialFolders)
{
    QTemporaryDir temp;
    qputenv("TMPDIR", temp.path().toUtf8());
    // GetTempDir returns TMPDIR with a trailing slash added.
    EXPECT_EQ(GetTempDir(), temp.path() + QLatin1Char('/'));

    qputenv("XDG_CONFIG_HOME", "/home/expert/.config");
    // When TESSAL_COMMON_CONFIG is set, the common folder is that value as given, with no
    // TessalCert suffix.
    qputenv("TESSAL_COMMON_CONFIG", "/srv/tessal");
    EXPECT_EQ(GetSpecialFolder(CSIDL_APPDATA), QByteArray("/home/expert/.config/TessalCert"));
    EXPECT_EQ(GetSpecialFolder(CSIDL_COMMON_APPDATA), QByteArray("/srv/tessal"));
    qunsetenv("TESSAL_COMMON_CONFIG");
    // Without it, the first entry of the colon-separated XDG_CONFIG_DIRS is used, with TessalCert
    // appended.
    qputenv("XDG_CONFIG_DIRS", "/etc/xdg/site:/etc/xdg");
    EXPECT_EQ(GetSpecialFolder(CSIDL_COMMON_APPDATA), QByteArray("/etc/xdg/site/TessalCert"));
    qunsetenv("XDG_CONFIG_DIRS");
    // With neither variable set, /etc/xdg is the fallback base.
    EXPECT_EQ(GetSpecialFolder(CSIDL_COMMON_APPDATA), QByteArray("/etc/xdg/TessalCert"));
    // A folder id that neither branch handles gives an empty result.
    EXPECT_TRUE(GetSpecialFolder(5).isEmpty());
}

// FileExistsW takes a name or a wildcard pattern. It is true only for a matching regular file that
// is not hidden. Folders, FIFOs and dot files never count, even when a pattern matches their
// names.
TEST(Paths, FileExistsSkipsFoldersHiddenAndSpecialFiles)
{
    QTemporaryDir temp;
    const QString dir = temp.path();
    WriteWholeFile(dir + "/a.xml", "x");
    WriteWholeFile(dir + "/.hidden.cod", "x");
    WriteWholeFile(dir + "/[x].txt", "x");
    ASSERT_TRUE(QDir(dir).mkdir("folder.cod"));
    // The FIFO's name matches "*.dat", so the pattern case shows that the file type, not the name,
    // rules it out.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "/pipe.dat").constData(), 0600), 0);

    struct Case { const char *name; bool exists; };
    // Matching is case-sensitive ("A.xml" fails) and "?" stands for exactly one character. Square
    // brackets are taken literally: "[x]*" finds "[x].txt" while "x*" finds nothing.
    for (const Case &c : {Case{"a.xml", true}, Case{"*.xml", true}, Case{"?.xml", true}, Case{"a.*", true},
                          Case{"A.xml", false}, Case{"b.xml", false}, Case{"??.xml", false},
                          Case{".hidden.cod", false}, Case{"*.cod", false}, Case{"folder.cod", false},
                          Case{"pipe.dat", false}, Case{"*.dat", false},
                          Case{"[x].txt", true}, Case{"[x]*", true}, Case{"x*", false},
                          Case{"missing/*", false}, Case{"", false}})
        EXPECT_EQ(FileExistsW(c.name[0] ? dir + '/' + QString::fromUtf8(c.name) : QString()), c.exists) << c.name;
}

// CreateDirW creates only the last level and returns false when the folder already exists.
// GetFileSize64 returns 0 for a missing path and for a folder, so 0 does not tell an empty file
// from an absent one.
TEST(Paths, FoldersAndSizes)
{
    QTemporaryDir temp;
    const QString folder = temp.path() + "/archive";
    EXPECT_FALSE(DirectoryExistsW(folder));
    EXPECT_TRUE(CreateDirW(folder));
    EXPECT_TRUE(DirectoryExistsW(folder));
    EXPECT_FALSE(CreateDirW(folder)) << "an existing folder";
    EXPECT_FALSE(CreateDirW(temp.path() + "/missing/level")) << "only the last level is created";
    EXPECT_FALSE(DirectoryExistsW(QString()));

    WriteWholeFile(folder + "/k.cod", QByteArray(1234, 'k'));
    EXPECT_FALSE(DirectoryExistsW(folder + "/k.cod"));
    EXPECT_EQ(GetFileSize64((folder + "/k.cod").toUtf8()), 1234);
    EXPECT_EQ(GetFileSize64((folder + "/none").toUtf8()), 0);
    EXPECT_EQ(GetFileSize64(folder.toUtf8()), 0) << "a folder has no size";
}

// The length 10 is passed explicitly so the leading zero byte does not end the literal. The round
// trip must keep every byte, CR LF included.
TEST(WholeFiles, RoundTripByteForByte)
{
    QTemporaryDir temp;
    const QString name = temp.path() + "/data.bin";
    const QByteArray data("\x00\xff\r\n\xd0\xaf end", 10);
    StringToFile(data, name);
    EXPECT_EQ(FileToString(name), data);
    // Writing an empty array truncates the file to zero length rather than leaving the old
    // content.
    StringToFile(QByteArray(), name);
    EXPECT_EQ(QFileInfo(name).size(), 0);
    EXPECT_EQ(FileToString(name), QByteArray());

    // Reading a missing path or a folder, and writing into a missing folder, all throw AppError.
    EXPECT_THROW(FileToString(temp.path() + "/missing"), AppError);
    EXPECT_THROW(FileToString(temp.path()), AppError);
    EXPECT_THROW(StringToFile("x", temp.path() + "/missing/data.bin"), AppError);
}

// StringToFile must keep the old file intact when a write fails, and must not leave any partial or
// temporary file behind.
TEST(WholeFiles, FailedWriteLeavesTheOldFile)
{
    QTemporaryDir temp;
    const QString name = temp.path() + "/k.cod";
    const QByteArray old("old settings");
    StringToFile(old, name);

    // The file-size limit makes the write fail part-way, as a full disk would.
    {
        // The limit lasts until the end of the block. A 1 MiB write is sixteen times the 64 KiB
        // limit, so it must fail before it completes.
        ScopedFileSizeLimit small(64 * 1024);
        ASSERT_TRUE(small.set());
        EXPECT_THROW(StringToFile(QByteArray(1024 * 1024, 'n'), name), AppError);
    }

    EXPECT_EQ(FileToString(name), old);
    // Listing with QDir::Hidden also catches a dot-named temporary file that the failed write
    // might have left.
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"k.cod"}) << "no leftovers";
}

TEST(Versions, CompareAsNumbers)
{
    struct Case { const char *a, *b; int result; };
    for (const Case &c : {Case{"1.4.1.6", "1.4.1.6", 0}, Case{"1.4.10.0", "1.4.9.9", 1},
                          Case{"1.4.9.9", "1.4.10.0", -1}, Case{"1.4.1.6", "1.4.1.6.9", 0},
                          Case{"1.4.2", "1.4.1.6", 1}, Case{"2.0.0.0", "10.0.0.0", -1},
                          Case{"1..4.1.6", "1.4.1.6", 0}, Case{"1.4.1.6.x", "1.4.1.6", 0}})
        EXPECT_EQ(CompareVersions(c.a, c.b), c.result) << c.a << " vs " << c.b;

    // AppError is thrown when a part that must be compared is missing, is not a number, holds a
    // space or is too large. Empty strings throw as well.
    for (const Case &c : {Case{"1.4.1", "1.4.1.6", 0}, Case{"1.4.1.6", "1.4.1", 0}, Case{"1.4.x.6", "1.4.1.6", 0},
                          Case{"1.4. 1.6", "1.4.1.6", 0}, Case{"1.4.1.6 ", "1.4.1.7", 0}, Case{"", "", 0},
                          Case{"1.4.1.99999999999999999999", "1.4.1.6", 0}})
        EXPECT_THROW(CompareVersions(c.a, c.b), AppError) << c.a << " vs " << c.b;
}
