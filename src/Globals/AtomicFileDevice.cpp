/*
 * Buffers what a QIODevice writer hands over and passes it to the AtomicFileWriter a mebibyte at a
 * time. The first FileReplaceError is kept in m_failure, so every later write returns -1 and
 * commit() raises it before any replace can happen.
 */
#include "AtomicFileDevice.h"

AtomicFileDevice::AtomicFileDevice(const QString &fileName) : m_file(fileName)
{
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool AtomicFileDevice::writeHeldBytes()
{
    if (m_failure)
        return false;
    try {
        m_file.write(m_held);
        m_held.clear();
        return true;
    } catch (const FileReplaceError &e) {
        m_failure = e;
        m_held.clear();
        setErrorString(ExceptionText(e));
        return false;
    }
}

qint64 AtomicFileDevice::writeData(const char *data, qint64 size)
{
    if (m_failure)
        return -1;
    m_held.append(data, size);
    if (m_held.size() >= BlockBytes && !writeHeldBytes())
        return -1;
    return size;
}

void AtomicFileDevice::commit()
{
    if (!m_held.isEmpty())
        writeHeldBytes();
    if (m_failure)
        throw *m_failure;
    close();
    m_file.commit();
}
