#include "UIA/GTK/Binding.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

namespace BV::UIA::GTK {

struct DelayedTask
{
    MainLoop* loop;
    DETAIL::MainLoop::Token token;
    DETAIL::MainLoop::Task task;

    static gboolean run(gpointer data)
    {
        auto* t = static_cast<DelayedTask*>(data);
        try {
            t->loop->forget(t->token);
            t->task();
        } catch (...) {
            t->loop->taskFailed(std::current_exception());
        }
        return G_SOURCE_REMOVE;
    }
    static void free(gpointer data) { delete static_cast<DelayedTask*>(data); }
};

MainLoop::MainLoop() = default;

MainLoop::~MainLoop()
{
    // Tasks not yet run go with the loop; their function objects are
    // destroyed outside the lock.
    std::map<Token, GSource*> sources;
    {
        std::lock_guard lock(m_mutex);
        sources.swap(m_sources);
    }
    for (auto& [token, source] : sources) {
        g_source_destroy(source);
        g_source_unref(source);
    }
}

void MainLoop::post(Task task)
{
    // An idle source of default priority: always after the current event,
    // from any thread, and not starved by redraws.
    schedule(g_idle_source_new(), std::move(task));
}

MainLoop::Token MainLoop::postAfter(std::chrono::nanoseconds delay, Task task)
{
    auto const ns = std::max<std::int64_t>(delay.count(), 0);
    // GLib's timeouts count milliseconds: round up, never fire early.
    auto const ms = static_cast<guint>(std::min<std::int64_t>((ns + 999999) / 1000000, G_MAXUINT));
    return schedule(g_timeout_source_new(ms), std::move(task));
}

MainLoop::Token MainLoop::schedule(GSource* source, Task task)
{
    // Every task is kept in the table until it ran or was cancelled, so that
    // a loop that goes away takes its pending tasks with it.
    std::lock_guard lock(m_mutex);
    Token const token = m_next++;
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, DelayedTask::run, new DelayedTask{this, token, std::move(task)},
                          DelayedTask::free);
    m_sources.emplace(token, source); // our reference, released when done or cancelled
    g_source_attach(source, nullptr);
    return token;
}

GSource* MainLoop::take(Token token)
{
    std::lock_guard lock(m_mutex);
    auto it = m_sources.find(token);
    if (it == m_sources.end())
        return nullptr;
    GSource* source = it->second;
    m_sources.erase(it);
    return source;
}

void MainLoop::cancel(Token token)
{
    if (GSource* source = take(token)) {
        g_source_destroy(source);
        g_source_unref(source);
    }
}

void MainLoop::forget(Token token)
{
    // The context keeps its own reference while the source dispatches.
    if (GSource* source = take(token))
        g_source_unref(source);
}

void MainLoop::quit()
{
    m_quitRequested = true;
    if (gtk_main_level() > 0)
        gtk_main_quit();
}

void MainLoop::taskFailed(std::exception_ptr error) noexcept
{
    if (!m_error)
        m_error = error;
    quit();
}

void MainLoop::rethrowPending()
{
    if (m_error) {
        std::exception_ptr error = m_error;
        m_error = nullptr;
        std::rethrow_exception(error);
    }
}

void MainLoop::run()
{
    if (!m_quitRequested)
        gtk_main();
    rethrowPending();
}

bool MainLoop::iterateUntil(std::function<bool()> const& predicate, std::chrono::milliseconds timeout)
{
    gint64 const deadline = g_get_monotonic_time() + gint64(timeout.count()) * 1000;
    for (;;) {
        while (g_main_context_pending(nullptr)) {
            g_main_context_iteration(nullptr, FALSE);
            rethrowPending();
            if (predicate())
                return true;
            if (g_get_monotonic_time() >= deadline)
                return false;
        }
        if (predicate())
            return true;
        if (g_get_monotonic_time() >= deadline)
            return false;
        // Nothing ready: wait for the next source (timers, X events) briefly.
        g_usleep(1000);
    }
}

} // namespace BV::UIA::GTK
