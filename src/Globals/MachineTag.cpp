#include "MachineTag.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>

#include <unistd.h>

namespace {

QByteArray FirstLineOf(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readLine(256).trimmed();
}

// systemd's file, else the older D-Bus one; empty where neither exists (a
// container may have none).
QByteArray MachineId()
{
    const QByteArray id = FirstLineOf(QStringLiteral("/etc/machine-id"));
    return id.isEmpty() ? FirstLineOf(QStringLiteral("/var/lib/dbus/machine-id")) : id;
}

QByteArray HostName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return QByteArray(name);
}

// "pid:[4026531836]": the namespace's identity while it exists.
QByteArray ProcessIdSpace()
{
    char link[128];
    const ssize_t size = ::readlink("/proc/self/ns/pid", link, sizeof link);
    return size > 0 ? QByteArray(link, qsizetype(size)) : QByteArray();
}

} // namespace

const QString &MachineTag()
{
    static const QString tag = [] {
        const QByteArray parts = MachineId() + '\n' + HostName() + '\n' + ProcessIdSpace();
        return QString::fromLatin1(QCryptographicHash::hash(parts, QCryptographicHash::Sha256).left(4).toHex());
    }();
    return tag;
}
