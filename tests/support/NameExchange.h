#pragma once
// Another local user at work in a folder that both may write: on a thread of its own, the two
// names are exchanged again and again (renameat2 with RENAME_EXCHANGE, one atomic step each), so
// that a name that is a regular file one moment is a link to someone's file the next. A write
// that checks a name and then opens it (or a save file that resolves a link when it opens) is
// led to the link's target sooner or later; one that lands by rename never is.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <thread>

class NameExchanger
{
public:
    // Both names must exist for as long as the exchanger runs. Given linkTarget, the other user
    // puts a fresh link to it at b whenever neither name is a link any more (a write that lands
    // by rename replaces the link it finds).
    NameExchanger(const QString &a, const QString &b, const QString &linkTarget = QString())
        : m_a(QFile::encodeName(a)), m_b(QFile::encodeName(b)), m_linkTarget(QFile::encodeName(linkTarget)),
          m_thread([this] { run(); })
    {
    }
    ~NameExchanger()
    {
        m_stop.store(true);
        m_thread.join();
    }
    NameExchanger(const NameExchanger &) = delete;
    NameExchanger &operator=(const NameExchanger &) = delete;

    long exchanges() const { return m_exchanges.load(); }
    // How often a fresh link was put at b.
    long relinks() const { return m_relinks.load(); }
    // The first error of an exchange (0: none): a test whose exchanges fail shows nothing.
    int firstError() const { return m_error.load(); }

private:
    static bool IsLink(const QByteArray &name)
    {
        struct stat st {};
        return ::lstat(name.constData(), &st) == 0 && S_ISLNK(st.st_mode);
    }
    void run()
    {
        const QByteArray fresh = m_b + ".fresh-link";
        while (!m_stop.load(std::memory_order_relaxed)) {
            if (!m_linkTarget.isEmpty() && !IsLink(m_a) && !IsLink(m_b)) {
                ::unlink(fresh.constData());
                if (::symlink(m_linkTarget.constData(), fresh.constData()) == 0)
                    ::rename(fresh.constData(), m_b.constData());
                m_relinks.fetch_add(1, std::memory_order_relaxed);
            }
            if (::renameat2(AT_FDCWD, m_a.constData(), AT_FDCWD, m_b.constData(), RENAME_EXCHANGE) == 0) {
                m_exchanges.fetch_add(1, std::memory_order_relaxed);
            } else {
                int expected = 0;
                m_error.compare_exchange_strong(expected, errno);
            }
        }
    }

    const QByteArray m_a;
    const QByteArray m_b;
    const QByteArray m_linkTarget;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_exchanges{0};
    std::atomic<long> m_relinks{0};
    std::atomic<int> m_error{0};
    std::thread m_thread;
};

// Runs attempt up to maxAttempts times, for at most maxMs milliseconds, and stops early once
// harmed() answers true; the number of attempts made.
template <typename Attempt, typename Harmed>
int RunRacedAttempts(int maxAttempts, qint64 maxMs, Attempt &&attempt, Harmed &&harmed)
{
    QElapsedTimer clock;
    clock.start();
    int made = 0;
    while (made < maxAttempts && clock.elapsed() < maxMs) {
        attempt();
        ++made;
        if (harmed())
            break;
    }
    return made;
}

// The same exchange done by another user in a process of her own (the test runs as root): the
// child takes uid and gid user, exchanges a and b (paths relative to the working folder or
// absolute) for at most duration or tries times, and exits 0 (2 when it could not become her).
// Returns once the child runs as her, with its pid for waitpid; -1 when it could not be started.
inline pid_t ExchangeNamesAsUser(uid_t user, const QByteArray &a, const QByteArray &b,
                                 std::chrono::milliseconds duration, long tries)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return -1;
    }
    if (child == 0) {
        ::close(ready[0]);
        if (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0)
            ::_exit(2);
        ::alarm(unsigned(duration.count() / 1000 + 5)); // never outlives a hung test
        ::close(ready[1]);
        const auto until = std::chrono::steady_clock::now() + duration;
        for (long i = 0; i < tries && std::chrono::steady_clock::now() < until; ++i)
            ::syscall(SYS_renameat2, AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), 2 /* RENAME_EXCHANGE */);
        ::_exit(0);
    }
    ::close(ready[1]);
    char none;
    const ssize_t got = ::read(ready[0], &none, 1); // 0 once her process runs as her
    ::close(ready[0]);
    (void)got;
    return child;
}
