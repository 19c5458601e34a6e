#pragma once
// The machine a temporary file's name carries. A process id names a process
// only on the machine, and in the process-id namespace, where it was given:
// in a folder two machines share (a program folder on a network share, a
// print folder) the other machine's running job would look ended to this
// one. The tag stands for that space of process ids — the machine id, the
// host name (machines cloned from one image share a machine id) and the
// process-id namespace (containers on one host share both) — as eight
// lower-case hexadecimal digits of their digest.
#include <QString>

// This process's tag, the same for every call.
const QString &MachineTag();
