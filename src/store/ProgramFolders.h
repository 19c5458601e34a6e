#pragma once
// The folders of the program folder that both programs write files into, and
// the start-up sweep of the temporaries a killed run left in them.
#include <QString>
#include <QStringList>

// The download folder of the program folder.
inline const QString DownloadFolderName = QStringLiteral("DownLoad");
// Where the offline synchronisation file is made.
inline const QString SendFolderName = QStringLiteral("send");
// The archive of the offline synchronisation file, every certificate in the
// clear; it is built in a temporary folder in send and never stays in send.
inline const QString OfflineArchiveName = QStringLiteral("sync.zip");

// The program folder, its data folder, DownLoad and send.
QStringList WrittenProgramFolders(const QString &programDir);

// Removes, in every written program folder, the temporaries that runs of
// this machine which have ended left (and those of earlier versions, which do
// not name the machine), and in send the offline file's archive and libzip's
// temporaries of it that earlier versions or a killed build left; the number
// removed. Another machine's temporaries stay. Only the run that holds the
// database-in-use interlock may call it: no other workstation is at work in
// the folders then.
int SweepStaleTemporaries(const QString &programDir);
