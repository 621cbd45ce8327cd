// Linked into the widget tests of the sanitizer run. The leak check runs as the
// process exits and stops every other thread to read its stack; Qt creates its
// threads detached, so one that its owner has already waited for may still be
// ending, and the check then fails on its own ("Tracer caught signal 11")
// after every test passed. This object is made before main, so it is destroyed
// after Qt's own statics (the global thread pool among them) and before the
// leak check: it waits, two seconds at most, until the main thread is alone.
#include <dirent.h>
#include <unistd.h>

namespace {

int other_threads() {
    DIR* const tasks = opendir("/proc/self/task");
    if (!tasks)
        return 0;
    int count = 0;
    while (const dirent* entry = readdir(tasks))
        if (entry->d_name[0] != '.')
            ++count;
    closedir(tasks);
    return count - 1;
}

struct threads_ended_at_exit {
    ~threads_ended_at_exit() {
        for (int tries = 0; tries < 200 && other_threads() > 0; ++tries)
            usleep(10 * 1000);
    }
};

const threads_ended_at_exit waiter;

} // namespace
