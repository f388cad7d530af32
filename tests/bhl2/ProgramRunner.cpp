#include "ProgramRunner.h"

#include <glib.h>
#include <sys/wait.h>

namespace BV::BHL2::Testing {

tProgram runProgram(std::vector<std::string> const& arguments,
                    std::vector<std::pair<char const*, char const*>> const& environment)
{
    gchar** env = g_get_environ();
    for (auto const& [name, value] : environment)
        env = value ? g_environ_setenv(env, name, value, TRUE) : g_environ_unsetenv(env, name);
    std::vector<char*> argv;
    for (auto const& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    tProgram result;
    gchar* out = nullptr;
    gchar* err = nullptr;
    gint status = 0;
    GError* error = nullptr;
    if (g_spawn_sync(nullptr, argv.data(), env, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, &err, &status,
                     &error)) {
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        result.out = out ? out : "";
        result.err = err ? err : "";
    } else {
        result.err = error ? error->message : "cannot start";
        g_clear_error(&error);
    }
    g_free(out);
    g_free(err);
    g_strfreev(env);
    return result;
}

std::vector<std::string> asOtherUser()
{
    return {"setpriv", std::string("--reuid=") + kOtherUser, std::string("--regid=") + kOtherUser,
            "--clear-groups"};
}

} // namespace BV::BHL2::Testing
