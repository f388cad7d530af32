/*
 * Starts a program with posix_spawnp, with its standard input, output and error on pipes, and
 * collects both outputs until they close, then reaps it. The child's environment is this process's
 * own, edited by the caller's pairs and sorted by name through a map. The result holds the exit
 * status, or 128 plus the signal number when a signal ended the child, or -1 with the reason in
 * err when the pipes or the spawn fail. asOtherUser gives a setpriv prefix that the caller
 * completes with the program and its arguments.
 */
#include "ProgramRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

// POSIX has the program declare environ itself; it is read as the base of the child's environment.
extern char** environ;

namespace BV::BHL2::Testing {

tProgram runProgram(std::vector<std::string> const& arguments,
                    std::vector<std::pair<char const*, char const*>> const& environment)
{
    tProgram result;
    std::map<std::string, std::string> variables;
    // Entries without '=' are dropped, and where a name appears twice the later entry wins.
    for (char** e = environ; *e; ++e) {
        std::string const entry = *e;
        std::size_t const equals = entry.find('=');
        if (equals != std::string::npos)
            variables[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    // A null value erases the variable; erasing a name that is absent does nothing.
    for (auto const& [name, value] : environment) {
        if (value)
            variables[name] = value;
        else
            variables.erase(name);
    }
    std::vector<std::string> entries;
    for (auto const& [name, value] : variables)
        entries.push_back(name + "=" + value);
    // envp points into the strings held by entries, so entries must stay unchanged until the
    // spawn; both live to the end of the function.
    std::vector<char*> envp;
    for (auto& e : entries)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (auto const& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int in[2], out[2], err[2];
    // O_CLOEXEC keeps these ends out of any other program this process starts; the dup2 actions
    // give the child its own copies on 0, 1 and 2.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        result.err = std::strerror(errno);
        return result;
    }
    // posix_spawn, not fork: the child of a process with other threads must not
    // call wrapped functions (the umockdev preload library's open takes a lock
    // that another thread may have held at the fork) before it executes the
    // program.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    pid_t pid = 0;
    int const spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes the child's ends and both ends of the input pipe, so the child reads end
    // of file on standard input, and each output pipe reads end of file once every writer in the
    // child has gone.
    for (int fd : {in[0], in[1], out[1], err[1]})
        ::close(fd);
    if (spawned != 0) {
        result.err = std::string("cannot start ") + argv[0] + ": " + std::strerror(spawned);
        ::close(out[0]);
        ::close(err[0]);
        return result;
    }

    // Both pipes are drained together, so a child that fills one pipe while the parent waits on
    // the other cannot block.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* const sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A closed pipe has fd -1 and is skipped; POLLHUP or POLLERR leads to a read that
            // returns 0 or fails and closes that pipe.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[4096];
            ssize_t const n = ::read(fds[i].fd, buffer, sizeof buffer);
            // A read interrupted by a signal leaves the pipe open to be read on the next round;
            // end of file or any other error closes it.
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Example: exit(3) gives 3; a child killed by signal 9 gives 128 + 9 = 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// setpriv sets the real and effective uid and gid to kOtherUser and clears the supplementary
// groups before it runs what follows.
std::vector<std::string> asOtherUser()
{
    return {"setpriv", std::string("--reuid=") + kOtherUser, std::string("--regid=") + kOtherUser,
            "--clear-groups"};
}

} // namespace BV::BHL2::Testing
