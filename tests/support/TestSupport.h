#pragma once
// Small helpers shared by the tests.
#include <QByteArray>
#include <QString>

#include <functional>

// Path of a file under tests/fixtures.
QString FixturePath(const QString &name);
// Path of a built program or library (TessalCert, Restavo, tools) in the build's bin folder.
QString BuiltProgram(const QString &name);
// Whole file, or an empty array when it cannot be read.
QByteArray ReadWholeFile(const QString &fileName);
// Writes a file, creating missing folders; fails the test on error.
void WriteWholeFile(const QString &fileName, const QByteArray &data);
// The permission bits of a file (0600 and so on), or -1 when it cannot be read.
int FilePermissions(const QString &fileName);
// Sets a file's permission bits; fails the test on error.
void SetFilePermissions(const QString &fileName, int permissions);

// Asks Condition every few milliseconds until it holds (true) or Seconds have
// passed (false); for what another process does in its own time.
bool PollUntil(const std::function<bool()> &condition, int seconds);

// Names of the atomic writer's temporaries, for tests of what a sweep takes.
// A process id above any the kernel gives out (pid_max is at most 4194304).
inline const QString NoSuchProcess = QStringLiteral("999999999");
// The temporary made for Target by process Pid on the machine Machine
// (MachineTag, or OtherMachineTag), Tail being its six letters.
QString TemporaryName(const QString &target, const QString &pid, const QString &machine,
                      const QString &tail = QStringLiteral("a1B2c3"));
// A machine tag that is not this machine's.
QString OtherMachineTag();
// The temporary as earlier versions named it, without the machine.
QString EarlierTemporaryName(const QString &target, const QString &pid, const QString &tail = QStringLiteral("a1B2c3"));

// While it lives, the process's umask is Mask (0 lets every creator's own
// choice show); the old one comes back at its end.
class ScopedUmask {
public:
    explicit ScopedUmask(unsigned mask);
    ~ScopedUmask();
    ScopedUmask(const ScopedUmask &) = delete;
    ScopedUmask &operator=(const ScopedUmask &) = delete;

private:
    unsigned m_saved;
};

// While it lives, no file of this process may grow past Bytes: a write beyond
// fails (EFBIG), as on a full disk, and SIGXFSZ is ignored. set() says whether
// the limit could be put in place.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(qint64 bytes);
    ~ScopedFileSizeLimit();
    ScopedFileSizeLimit(const ScopedFileSizeLimit &) = delete;
    ScopedFileSizeLimit &operator=(const ScopedFileSizeLimit &) = delete;
    bool set() const { return m_set; }

private:
    unsigned long long m_saved = 0;
    bool m_set = false;
};
