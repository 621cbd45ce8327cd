#pragma once

// System calls of the core made to fail on demand, as a disk or a file system
// would make them fail. The test program is linked with the linker's --wrap for
// each call below (veltora_wrap_system_calls in tests/CMakeLists.txt), so only the
// calls that our own code makes pass through here; Qt's do not.

#include <QByteArray>

struct system_call_faults {
    int unnamed_file_error = 0;    // open() with O_TMPFILE, as on NFS, CIFS or FUSE
    int listing_error = 0;         // opendir()
    int file_flush_error = 0;      // fsync() of anything but a directory
    int directory_flush_error = 0; // fsync() of a directory, syncfs()
    // Another user's plant: before the first file ending in ".part" is created, a
    // symbolic link to this path is made under its name.
    QByteArray plant_link_to;
    QByteArray planted_at; // where that link went, once planted
};

// The faults in force while it lives; none once it goes.
class scoped_faults final {
public:
    explicit scoped_faults(const system_call_faults& faults);
    ~scoped_faults();
    scoped_faults(const scoped_faults&) = delete;
    scoped_faults& operator=(const scoped_faults&) = delete;

    const system_call_faults& current() const;
};
