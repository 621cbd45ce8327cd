#include "writing_process.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <signal.h>
#endif

namespace veltora {

namespace {

// Field 22 of /proc/<id>/stat: clock ticks from boot to the process's start. The
// command name (field 2) may hold spaces and parentheses, so fields are counted
// after its last ')'.
QString start_time_of(qint64 id) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(id));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    const int name_end = line.lastIndexOf(')');
    if (name_end < 0)
        return {};
    const QList<QByteArray> fields = line.mid(name_end + 2).split(' ');
    // The field after the name is field 3 (state); field 22 is then at 19.
    return fields.size() > 19 ? QString::fromLatin1(fields.at(19)) : QString();
}

} // namespace

writing_process writing_process::current() {
    writing_process process;
    process.host = QSysInfo::machineHostName();
    process.boot = QString::fromLatin1(QSysInfo::bootUniqueId());
    process.id = QCoreApplication::applicationPid();
    process.started = start_time_of(process.id);
    return process;
}

bool writing_process::may_be_alive() const {
    const writing_process here = current();
    if (host != here.host)
        return true;
    if (!boot.isEmpty() && boot != here.boot)
        return false;
    if (id == here.id)
        return started == here.started;
    if (!started.isEmpty())
        return start_time_of(id) == started;
#ifdef Q_OS_UNIX
    return ::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
#else
    return true;
#endif
}

} // namespace veltora
