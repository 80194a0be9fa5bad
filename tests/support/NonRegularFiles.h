#pragma once
// Things other than a file of the program's own that can stand at its name (a named pipe, a link
// to an endless device, the device itself, a file larger than any real one), and a way to run code
// that might block on one of them or read without end: in a child process with a time limit.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/files/OwnFiles.h"

namespace NonRegularFiles {

enum class Kind { Fifo, LinkToZero, ZeroDevice, Oversized };

struct Case {
    const char *label;
    Kind kind;
};
inline constexpr Case kCases[] = {
    {"a named pipe", Kind::Fifo},
    {"a link to /dev/zero", Kind::LinkToZero},
    {"the zero device itself", Kind::ZeroDevice},
    {"a file larger than the cap", Kind::Oversized},
};

// Puts kind at path (first bytes of an oversized file: head); false when this process cannot
// (a device needs root).
inline bool Make(Kind kind, const QString &path, const QByteArray &head = QByteArray())
{
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    case Kind::Fifo:
        return ::mkfifo(name.constData(), 0600) == 0;
    case Kind::LinkToZero:
        return ::symlink("/dev/zero", name.constData()) == 0;
    case Kind::ZeroDevice:
        return ::geteuid() == 0 && ::mknod(name.constData(), S_IFCHR | 0600, makedev(1, 5)) == 0;
    case Kind::Oversized: {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(head) == head.size() && file.resize(OwnFileSizeCap + 1);
    }
    }
    return false;
}

// Runs body in a child process that may take at most seconds: body's result (0 to 255), or -1
// when the child had to be stopped (it blocked or read on) or ended otherwise (ran out of memory).
inline int RunBounded(const std::function<int()> &body, unsigned seconds = 10)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -2;
    if (child == 0) {
        ::alarm(seconds);
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return -2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace NonRegularFiles
