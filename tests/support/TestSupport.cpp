/*
 * Implements the shared test helpers: paths built from the compile-time fixtures folder and the
 * TESSAL_BIN variable, whole-file reads and writes, POSIX permission bits, and names in the atomic
 * writer's temporary layout. ScopedUmask and ScopedFileSizeLimit save process-wide settings in
 * their constructors and put them back in their destructors, so nested scopes unwind correctly in
 * reverse order.
 */
#include "TestSupport.h"

#include "MachineTag.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

QString FixturePath(const QString &name) { return QStringLiteral(TESSAL_FIXTURES "/") + name; }

QString BuiltProgram(const QString &name)
{
    // If TESSAL_BIN is unset, the prefix is empty and the result is "/" followed by the name.
    return QString::fromLocal8Bit(qgetenv("TESSAL_BIN")) + QLatin1Char('/') + name;
}

QByteArray ReadWholeFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void WriteWholeFile(const QString &fileName, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QFile file(fileName);
    // An ASSERT in a void helper returns only from the helper. The calling test goes on unless it
    // checks for a fatal failure.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << fileName.toStdString();
    ASSERT_EQ(file.write(data), data.size());
}

int FilePermissions(const QString &fileName)
{
    struct stat info {};
    // The mask 07777 drops the file-type bits, so a regular file with mode 0100600 gives 0600.
    return ::stat(QFile::encodeName(fileName).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

void SetFilePermissions(const QString &fileName, int permissions)
{
    ASSERT_EQ(::chmod(QFile::encodeName(fileName).constData(), mode_t(permissions)), 0) << fileName.toStdString();
}

ScopedUmask::ScopedUmask(unsigned mask) : m_saved(::umask(mode_t(mask))) {}

ScopedUmask::~ScopedUmask() { ::umask(mode_t(m_saved)); }

ScopedFileSizeLimit::ScopedFileSizeLimit(qint64 bytes)
{
    // By default SIGXFSZ ends the process when a write passes the limit; with it ignored, the
    // write fails with EFBIG instead. The signal stays ignored after the destructor runs.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return;
    m_saved = limit.rlim_cur;
    // Only the soft limit changes, so setrlimit fails, and m_set stays false, when bytes exceeds
    // the hard limit.
    limit.rlim_cur = rlim_t(bytes);
    m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

ScopedFileSizeLimit::~ScopedFileSizeLimit()
{
    if (!m_set)
        return;
    rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(m_saved);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

bool PollUntil(const std::function<bool()> &condition, int seconds)
{
    const QDeadlineTimer deadline(seconds * 1000);
    // The condition is checked before the deadline, so one that already holds returns true even
    // when seconds is 0. The last check can come up to 20 ms before the deadline expires.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

QString TemporaryName(const QString &target, const QString &pid, const QString &machine, const QString &tail)
{
    // Gives "<target>.part-<machine>-<pid>-<tail>", for example
    // "Tessal.sqb.part-<machine>-999999999-a1B2c3".
    return target + QStringLiteral(".part-") + machine + QLatin1Char('-') + pid + QLatin1Char('-') + tail;
}

QString OtherMachineTag()
{
    QString other = MachineTag();
    // Each '0' becomes '1' and every other character becomes '0', so each position differs from
    // the real tag and the length is kept.
    for (QChar &digit : other)
        digit = digit == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    return other;
}

QString EarlierTemporaryName(const QString &target, const QString &pid, const QString &tail)
{
    // Gives "<target>.part-<pid>-<tail>", with no machine tag between ".part-" and the pid.
    return target + QStringLiteral(".part-") + pid + QLatin1Char('-') + tail;
}
