#pragma once

// Runs part of a test in a forked child: where a resource limit, a dropped
// privilege or a crash cannot touch the test runner itself.

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

namespace tarvello::testing {

// How the child ended and what it handed back.
struct ChildOutcome {
    // The child was to drop to "nobody" and could not.
    bool privileges_kept = false;
    int status = 0; // as waitpid gives it
    std::string text;

    bool exited_cleanly() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }
    std::string how_it_ended() const {
        if (WIFSIGNALED(status)) {
            return std::string("killed by signal ") + std::to_string(WTERMSIG(status)) + " (" +
                   ::strsignal(WTERMSIG(status)) + ")";
        }
        return "exit status " + std::to_string(WEXITSTATUS(status));
    }
};

// Runs `body` in a child and returns what it returned. With `unprivileged`
// a child running as root first becomes "nobody" (uid and gid 65534, no
// supplementary groups), because root passes every permission check.
inline ChildOutcome run_child(const std::function<std::string()>& body, bool unprivileged) {
    constexpr int cannot_drop = 3;
    ChildOutcome outcome;
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) {
        ADD_FAILURE() << "pipe failed";
        outcome.status = -1;
        return outcome;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        // Without this, the parent would wait for any child (pid -1).
        ADD_FAILURE() << "fork failed: " << std::strerror(errno);
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        outcome.status = -1;
        return outcome;
    }
    if (pid == 0) {
        ::close(pipe_fds[0]);
        if (unprivileged && ::geteuid() == 0) {
            const gid_t nobody_gid = 65534;
            if (::setgroups(0, nullptr) != 0 || ::setgid(nobody_gid) != 0 || ::setuid(65534) != 0) {
                ::_exit(cannot_drop);
            }
        }
        const std::string text = body();
        const ssize_t written = ::write(pipe_fds[1], text.data(), text.size());
        ::_exit(written == static_cast<ssize_t>(text.size()) ? 0 : 4);
    }
    ::close(pipe_fds[1]);
    char chunk[256];
    ssize_t got;
    while ((got = ::read(pipe_fds[0], chunk, sizeof chunk)) > 0) {
        outcome.text.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(pipe_fds[0]);
    ::waitpid(pid, &outcome.status, 0);
    outcome.privileges_kept =
        unprivileged && WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == cannot_drop;
    return outcome;
}

// The same for a body that must end normally: a failure otherwise.
// nullopt: the child could not drop its privileges (the caller skips).
inline std::optional<std::string> run_in_child(const std::function<std::string()>& body,
                                               bool unprivileged = false) {
    const ChildOutcome outcome = run_child(body, unprivileged);
    if (outcome.privileges_kept) {
        return std::nullopt;
    }
    EXPECT_TRUE(outcome.exited_cleanly()) << "child " << outcome.how_it_ended();
    return outcome.text;
}

} // namespace tarvello::testing
