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

// Removes, in every written program folder, the temporaries of the atomic
// writer whose process has ended, and in send the offline file's archive and
// libzip's temporaries of it that earlier versions or a killed build left;
// the number removed. Only the one running workstation may call it.
int SweepStaleTemporaries(const QString &programDir);
