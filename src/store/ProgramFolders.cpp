/*
 * Lists the folders of the program folder that get written into, and at start-up clears each of
 * them of stale temporaries. It then removes from send any offline archive and libzip temporaries
 * of it. SweepStaleTemporaries returns the total removed.
 */
#include "ProgramFolders.h"

#include "AtomicFileWriter.h"
#include "ggFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

QStringList WrittenProgramFolders(const QString &programDir)
{
    return {programDir, DataDirOf(programDir), JoinPath(programDir, DownloadFolderName),
            JoinPath(programDir, SendFolderName)};
}

namespace {

// The archive itself and what libzip names "<archive>.XXXXXX" while it writes one.
int RemoveLeftArchives(const QString &sendDir)
{
    // Anchored at both ends, so only the bare archive name matches, or that name plus a dot and
    // exactly six letters or digits; "sync.zip.a1B2c3" matches, "sync.zip.bak" does not.
    static const QRegularExpression archive(QStringLiteral("^") + QRegularExpression::escape(OfflineArchiveName)
                                            + QStringLiteral("(\\.[A-Za-z0-9]{6})?$"));
    int removed = 0;
    for (const QFileInfo &entry : QDir(sendDir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        if (archive.match(entry.fileName()).hasMatch() && QFile::remove(entry.filePath()))
            ++removed;
    return removed;
}

} // namespace

int SweepStaleTemporaries(const QString &programDir)
{
    int removed = 0;
    for (const QString &folder : WrittenProgramFolders(programDir))
        removed += RemoveStaleTemporaries(folder, TemporarySweep::ProgramFolder);
    return removed + RemoveLeftArchives(JoinPath(programDir, SendFolderName));
}
