// The sweep a start runs once it holds the database: what ended runs of this
// machine and earlier versions left in the program's folders goes; what
// another machine may still be writing there stays.
#include "ProgramFolders.h"

#include "MachineTag.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ProgramFolders, TheStartSweepRemovesWhatEndedRunsLeftAndKeepsOtherMachinesWork)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString here = MachineTag();
    const QString other = OtherMachineTag();
    const QString dead = NoSuchProcess;
    const QString alive = QString::number(QCoreApplication::applicationPid());
    const QString offlineFile = QStringLiteral("TS_007_03_2026.03.15_x.zip.cod");
    const QStringList gone = {
        "data/" + TemporaryName("Tessal.sqb.4old", dead, here, "Ab12Cd"),
        "data/" + TemporaryName("k.cod", dead, here, "xY34zW"),
        // an archive import killed while its copy was open as a database
        "data/" + TemporaryName("Tessal.sqb", dead, here, "Ab12Cd"),
        "data/" + TemporaryName("Tessal.sqb", dead, here, "Ab12Cd") + "-journal",
        // the offline file, its archive's folder, a download and the updater cut short
        "send/" + TemporaryName(offlineFile, dead, here, "Zz9Yy8"),
        "send/" + TemporaryName("sync.zip", dead, here, "x1Y2z3") + "/sync.zip",
        "DownLoad/" + TemporaryName("restorator.zip", dead, here, "Zz9Yy8"),
        TemporaryName("VuzudoVO.exe", dead, here, "Zz9Yy8"),
        // what earlier versions, which did not name the machine, left
        "data/" + EarlierTemporaryName("k.cod", dead, "xY34zW"),
        "send/" + EarlierTemporaryName("sync.zip", dead, "x1Y2z3") + "/sync.zip",
        // the offline file's archive, whole packet in the clear, where
        // earlier versions built it, and libzip's temporary of a killed build
        "send/sync.zip",
        "send/sync.zip.a1B2c3",
    };
    const QStringList kept = {
        // still being written here
        "send/" + TemporaryName(offlineFile, alive, here, "Zz9Yy8"),
        "data/" + EarlierTemporaryName("k.cod", alive, "xY34zW"),
        // another machine's, which may still be being written there
        "data/" + TemporaryName("Tessal.sqb", dead, other, "Ab12Cd"),
        "data/" + TemporaryName("Tessal.sqb", dead, other, "Ab12Cd") + "-journal",
        "send/" + TemporaryName("sync.zip", dead, other, "x1Y2z3") + "/sync.zip",
        "DownLoad/" + TemporaryName("restorator.zip", alive, other, "Zz9Yy8"),
        TemporaryName("VuzudoVO.exe", dead, other, "Zz9Yy8"),
        // not temporaries
        "send/sync.xml",
        "send/sync.zip.old",
        "send/sync.zip.a1B2c3.txt",
        "send/" + offlineFile,
        "data/sync.zip",
        "DownLoad/sync.zip",
        "DownLoad/DataFromServer.cod",
    };
    for (const QString &name : gone + kept)
        WriteWholeFile(home.filePath(name), "cut short");
    SweepStaleTemporaries(home.path());
    for (const QString &name : gone)
        EXPECT_FALSE(QFile::exists(home.filePath(name))) << name.toStdString();
    for (const QString &name : kept)
        EXPECT_TRUE(QFile::exists(home.filePath(name))) << name.toStdString();
    // A temporary folder goes with the folder itself.
    EXPECT_FALSE(QFileInfo::exists(home.filePath("send/" + TemporaryName("sync.zip", dead, here, "x1Y2z3"))));
}
