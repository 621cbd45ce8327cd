#pragma once

#include <QString>

namespace veltora {

// Which process writes a batch, so that an entry left "writing" by a process that
// is gone can be told from one still being written. Recorded: the host's name,
// its boot (a reboot ends every process), the process id and, where the system
// says it, the process's start time (a reused id then does not pass for the
// writer). An entry of another host cannot be judged and counts as alive.
struct writing_process {
    QString host;
    QString boot;
    qint64 id = 0;
    QString started; // empty where unknown

    static writing_process current();
    // Whether this process may still be running, seen from this one.
    bool may_be_alive() const;
};

} // namespace veltora
