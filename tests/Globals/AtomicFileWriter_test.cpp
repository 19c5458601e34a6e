#include "ggError.h"
#include "AtomicFileWriter.h"
#include "MachineTag.h"
#include "ggFiles.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <unistd.h>

namespace {

// While it lives, every sync before a rename fails as a failing disk's does
// (EIO), and counts the calls.
class FailingSync {
public:
    FailingSync() : m_saved(ReplaceFileSyncCall(&FailingSync::fail)) { calls = 0; }
    ~FailingSync() { ReplaceFileSyncCall(m_saved); }
    static inline int calls = 0;

private:
    static int fail(int)
    {
        ++calls;
        errno = EIO;
        return -1;
    }
    FileSyncCall m_saved;
};

// The names of the files in Folder, sorted.
QStringList FilesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    return names;
}

QStringList Sorted(QStringList names)
{
    names.sort();
    return names;
}

} // namespace

TEST(AtomicFiles, AFailedReplaceLeavesTheOldFileWhateverItsSize)
{
    struct Case {
        const char *name;
        qsizetype size;
    };
    for (const Case &c : {Case{"one byte", 1}, Case{"4 KiB", 4096}, Case{"1 MiB", 1024 * 1024}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temp;
        const QString target = temp.path() + "/k.cod";
        const QString source = temp.path() + "/source";
        const QByteArray old("old settings\x00\xff", 14);
        const QByteArray fresh(c.size, 'n');
        WriteWholeFile(target, old);
        WriteWholeFile(source, fresh);
        bool writeRaised = false;
        int copyError = 0;
        {
            // Nothing is reported while no file may grow (the report itself could not be written).
            ScopedFileSizeLimit full(0);
            ASSERT_TRUE(full.set());
            try {
                WriteFileAtomic(target, fresh);
            } catch (const AppError &) {
                writeRaised = true;
            }
            copyError = CopyFileAtomic(source, target);
        }
        EXPECT_TRUE(writeRaised);
        EXPECT_NE(copyError, 0);
        EXPECT_EQ(ReadWholeFile(target), old);
        EXPECT_EQ(FilesIn(temp.path()), (QStringList{"k.cod", "source"})) << "no temporaries left";

        WriteFileAtomic(target, fresh);
        EXPECT_EQ(ReadWholeFile(target), fresh);
        WriteWholeFile(target, old);
        ASSERT_EQ(CopyFileAtomic(source, target), 0);
        EXPECT_EQ(ReadWholeFile(target), fresh);
    }
}

namespace {

// What an entry of a swept folder is.
enum class Entry { File, Folder, LinkToFile, LinkToFolder };

// Makes Name in Folder as Kind; links point at a file and a folder outside
// the swept folder, in Elsewhere.
void MakeEntry(const QString &folder, const QString &name, Entry kind, const QString &elsewhere)
{
    const QString path = folder + "/" + name;
    switch (kind) {
    case Entry::File: WriteWholeFile(path, "partial"); break;
    case Entry::Folder: WriteWholeFile(path + "/document.xml", "partial"); break;
    case Entry::LinkToFile: ASSERT_TRUE(QFile::link(elsewhere + "/precious.txt", path)); break;
    case Entry::LinkToFolder: ASSERT_TRUE(QFile::link(elsewhere + "/Album1", path)); break;
    }
}

// The entry itself, a link even when what it points to is gone.
bool EntryExists(const QString &path)
{
    const QFileInfo entry(path);
    return entry.exists() || entry.isSymLink();
}

} // namespace

// A temporary goes only when it is known to be dead: made on this machine by
// a process that has ended. In a folder the operator chose, only regular
// files go; a start's sweep of a program folder also takes temporary folders
// and what earlier versions, which did not name the machine, left.
TEST(AtomicFiles, ASweepRemovesOnlyTemporariesKnownToBeDead)
{
    const QString here = MachineTag();
    const QString other = OtherMachineTag();
    const QString dead = NoSuchProcess;
    const QString alive = QString::number(getpid());
    struct Case {
        const char *name;
        QString entry;
        Entry kind;
        bool goesFromChosenFolder;
        bool goesFromProgramFolder;
    };
    const Case cases[] = {
        {"this machine's ended process", TemporaryName("Отчёт.pdf", dead, here), Entry::File, true, true},
        {"this machine's ended process, upper-case ending", TemporaryName("A.PDF", dead, here, "Zz9Yy8"), Entry::File,
         true, true},
        {"this machine's running process", TemporaryName("Отчёт.pdf", alive, here), Entry::File, false, false},
        {"another machine's", TemporaryName("Отчёт.pdf", dead, other), Entry::File, false, false},
        {"another machine's, its id running here", TemporaryName("Отчёт.pdf", alive, other), Entry::File, false,
         false},
        {"the journal of a database this machine's ended process opened",
         TemporaryName("Tessal.pdf", dead, here, "Q1w2E3") + "-journal", Entry::File, true, true},
        {"the journal of another machine's", TemporaryName("Tessal.pdf", dead, other, "Q1w2E3") + "-journal",
         Entry::File, false, false},
        {"an earlier version's, its process ended", EarlierTemporaryName("Отчёт.pdf", dead), Entry::File, false,
         true},
        {"an earlier version's, its id running here", EarlierTemporaryName("Отчёт.pdf", alive), Entry::File, false,
         false},
        {"this machine's ended temporary folder", TemporaryName("restore.pdf", dead, here, "x1Y2z3"), Entry::Folder,
         false, true},
        {"an earlier version's ended temporary folder", EarlierTemporaryName("restore.pdf", dead, "x1Y2z3"),
         Entry::Folder, false, true},
        {"another machine's temporary folder", TemporaryName("restore.pdf", dead, other, "x1Y2z3"), Entry::Folder,
         false, false},
        {"this machine's running temporary folder", TemporaryName("restore.pdf", alive, here, "x1Y2z3"),
         Entry::Folder, false, false},
        {"a user's folder named like a temporary", EarlierTemporaryName("Photos.pdf", dead, "Album1"),
         Entry::Folder, false, true},
        {"a link to a file, named like a temporary", TemporaryName("link.pdf", dead, here), Entry::LinkToFile, false,
         false},
        {"a link to a folder, named like a temporary", TemporaryName("album.pdf", dead, here), Entry::LinkToFolder,
         false, false},
        {"six letters short", TemporaryName("Отчёт.pdf", dead, here, "short"), Entry::File, false, false},
        {"a write-ahead log", TemporaryName("Tessal.pdf", dead, here, "Q1w2E3") + "-wal", Entry::File, false, false},
        {"another program's file", QStringLiteral("заметки.pdf"), Entry::File, false, false},
    };
    for (const TemporarySweep sweep : {TemporarySweep::ChosenFolder, TemporarySweep::ProgramFolder}) {
        const bool chosen = sweep == TemporarySweep::ChosenFolder;
        SCOPED_TRACE(chosen ? "a chosen folder" : "a program folder");
        QTemporaryDir folder;
        QTemporaryDir elsewhere;
        WriteWholeFile(elsewhere.path() + "/precious.txt", "the operator's");
        WriteWholeFile(elsewhere.path() + "/Album1/photo.jpg", "the operator's");
        for (const Case &c : cases)
            MakeEntry(folder.path(), c.entry, c.kind, elsewhere.path());

        int going = 0;
        for (const Case &c : cases)
            going += (chosen ? c.goesFromChosenFolder : c.goesFromProgramFolder) ? 1 : 0;
        EXPECT_EQ(RemoveStaleTemporaries(folder.path(), sweep, QStringLiteral(".pdf")), going);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            const bool goes = chosen ? c.goesFromChosenFolder : c.goesFromProgramFolder;
            EXPECT_EQ(EntryExists(folder.path() + "/" + c.entry), !goes);
        }
        // What links point to is never touched.
        EXPECT_EQ(ReadWholeFile(elsewhere.path() + "/precious.txt"), "the operator's");
        EXPECT_EQ(ReadWholeFile(elsewhere.path() + "/Album1/photo.jpg"), "the operator's");
    }
}

// Without an ending every target's temporaries are swept; with one, only
// those made for a file whose name ends with it.
TEST(AtomicFiles, ASweepWithAnEndingTakesOnlyTheTemporariesOfFilesWithIt)
{
    QTemporaryDir folder;
    const QString pdf = TemporaryName("Отчёт.pdf", NoSuchProcess, MachineTag());
    const QString users = TemporaryName("k.cod", NoSuchProcess, MachineTag());
    WriteWholeFile(folder.path() + "/" + pdf, "partial");
    WriteWholeFile(folder.path() + "/" + users, "partial");
    EXPECT_EQ(RemoveStaleTemporaries(folder.path(), TemporarySweep::ChosenFolder, QStringLiteral(".pdf")), 1);
    EXPECT_EQ(FilesIn(folder.path()), QStringList{users});
    EXPECT_EQ(RemoveStaleTemporaries(folder.path(), TemporarySweep::ProgramFolder), 1);
    EXPECT_EQ(FilesIn(folder.path()), QStringList());
}

// A temporary names the machine and the process that write it; the next
// writer of the same file removes only those of its own machine whose
// process has ended: not a running one's, not another machine's, and not an
// earlier version's, which only a start that holds the database may judge.
TEST(AtomicFiles, TheNextWriterOfAFileRemovesOnlyItsKnownDeadTemporaries)
{
    QTemporaryDir temp;
    const QString alive = QString::number(getpid());
    {
        AtomicFileWriter writer(temp.path() + "/k.cod");
        const QString name = QFileInfo(writer.temporaryName()).fileName();
        EXPECT_TRUE(name.startsWith("k.cod.part-" + MachineTag() + "-" + alive + "-")) << name.toStdString();
        EXPECT_TRUE(IsTemporaryOf(name, QStringLiteral("k.cod")));
        EXPECT_TRUE(IsTemporaryOf(EarlierTemporaryName("k.cod", alive), QStringLiteral("k.cod")));
        EXPECT_FALSE(IsTemporaryOf(name, QStringLiteral("i.cod")));
    }
    const QStringList gone = {TemporaryName("Tessal.sqb", NoSuchProcess, MachineTag()),
                              TemporaryName("Tessal.sqb", NoSuchProcess, MachineTag(), "Q1w2E3") + "-journal"};
    const QStringList kept = {TemporaryName("Tessal.sqb", alive, MachineTag()),
                              TemporaryName("Tessal.sqb", NoSuchProcess, OtherMachineTag()),
                              EarlierTemporaryName("Tessal.sqb", NoSuchProcess),
                              TemporaryName("k.cod", NoSuchProcess, MachineTag())};
    for (const QString &name : gone + kept)
        WriteWholeFile(temp.path() + "/" + name, "partial");
    WriteWholeFile(temp.path() + "/source", "whole");
    ASSERT_EQ(CopyFileAtomic(temp.path() + "/source", temp.path() + "/Tessal.sqb"), 0);
    EXPECT_EQ(FilesIn(temp.path()), Sorted(kept + QStringList{"Tessal.sqb", "source"}));

    // The next temporary folder for a target does the same with the folders.
    const QString deadFolder = TemporaryName("restore", NoSuchProcess, MachineTag(), "x1Y2z3");
    const QString otherFolder = TemporaryName("restore", NoSuchProcess, OtherMachineTag(), "x1Y2z3");
    WriteWholeFile(temp.path() + "/" + deadFolder + "/DataFromServer.xml", "document");
    WriteWholeFile(temp.path() + "/" + otherFolder + "/DataFromServer.xml", "document");
    const TemporaryFolder next(temp.path() + "/restore");
    EXPECT_FALSE(QFileInfo::exists(temp.path() + "/" + deadFolder));
    EXPECT_TRUE(QFileInfo::exists(temp.path() + "/" + otherFolder + "/DataFromServer.xml"));
    EXPECT_TRUE(IsTemporaryOf(QFileInfo(next.path()).fileName(), QStringLiteral("restore")));
}

// The files hold the chamber key and the password hashes: nobody but their
// owner may read a new one, whatever the umask, and a replaced file keeps the
// permissions the operator gave it.
TEST(AtomicFiles, NewFilesAreTheOwnersOnlyAndReplacedFilesKeepTheirPermissions)
{
    const ScopedUmask umask(0);
    struct Case {
        const char *name;
        int before;            // the target's permissions; -1: no target yet
        std::function<void(const QString &source, const QString &target)> write;
        int after;
    };
    const auto writeWhole = [](const QString &, const QString &target) { WriteFileAtomic(target, "new"); };
    const auto copy = [](const QString &source, const QString &target) {
        ASSERT_EQ(CopyFileAtomic(source, target), 0);
    };
    const auto executable = [](const QString &, const QString &target) {
        AtomicFileWriter file(target, mode_t(0755));
        file.write("#!/bin/sh\n");
        file.commit();
    };
    const Case cases[] = {
        {"a new file", -1, writeWhole, 0600},
        {"a replaced file readable by all", 0644, writeWhole, 0644},
        {"a replaced file of its group", 0640, writeWhole, 0640},
        {"a copy to a new file, of a source readable by all", -1, copy, 0600},
        {"a copy over a file", 0604, copy, 0604},
        {"a file made executable", -1, executable, 0755},
        {"an executable replaced", 0700, executable, 0755},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temp;
        const QString source = temp.path() + "/source";
        const QString target = temp.path() + "/Tessal.sqb";
        WriteWholeFile(source, "whole");
        SetFilePermissions(source, 0644);
        if (c.before >= 0) {
            WriteWholeFile(target, "old");
            SetFilePermissions(target, c.before);
        }
        c.write(source, target);
        EXPECT_EQ(FilePermissions(target), c.after) << std::oct << FilePermissions(target);
        EXPECT_EQ(FilePermissions(source), 0644);
    }

    // The content on its way in is its owner's only, even when the file it
    // replaces is readable by all.
    QTemporaryDir temp;
    const QString target = temp.path() + "/k.cod";
    WriteWholeFile(target, "old");
    SetFilePermissions(target, 0644);
    AtomicFileWriter file(target);
    file.write("password hashes");
    EXPECT_EQ(FilePermissions(file.temporaryName()), 0600);
    file.commit();
    EXPECT_EQ(FilePermissions(target), 0644);
}

TEST(AtomicFiles, AFailingSyncStopsTheReplaceBeforeTheRename)
{
    QTemporaryDir temp;
    const QString target = temp.path() + "/i.cod";
    const QString source = temp.path() + "/source";
    const QByteArray old("old workstation file");
    WriteWholeFile(target, old);
    WriteWholeFile(source, "new workstation file");
    {
        FailingSync failing;
        AtomicFileWriter writer(target);
        writer.write("new workstation file");
        try {
            writer.commit();
            ADD_FAILURE() << "the commit succeeded although the data never reached the disk";
        } catch (const FileReplaceError &e) {
            EXPECT_EQ(e.errorNumber(), EIO);
        }
        EXPECT_THROW(WriteFileAtomic(target, "new workstation file"), AppError);
        EXPECT_EQ(CopyFileAtomic(source, target), EIO);
        EXPECT_EQ(FailingSync::calls, 3);
    }
    EXPECT_EQ(ReadWholeFile(target), old);
    EXPECT_EQ(FilesIn(temp.path()), (QStringList{"i.cod", "source"})) << "no temporaries left";

    // With the disk's own sync back, the same replace goes through.
    WriteFileAtomic(target, "new workstation file");
    EXPECT_EQ(ReadWholeFile(target), "new workstation file");
}
