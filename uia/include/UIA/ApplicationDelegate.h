#pragma once
// The program's start-up and shutdown sequence, driven from the binding's
// own event loop: the launch step before the first event, activation
// changes, the quit decision when the system or the application asks to
// terminate, opened files and URLs, and the terminate step when the loop
// ends.

namespace BV::UIA::DETAIL {

class ApplicationDelegate
{
public:
    // Becomes the current delegate.
    ApplicationDelegate();
    ~ApplicationDelegate();
    ApplicationDelegate(ApplicationDelegate const&) = delete;
    ApplicationDelegate& operator=(ApplicationDelegate const&) = delete;

    static ApplicationDelegate* getCurrent() noexcept;

    // Creates the current module (libraries, application, window); false
    // when the module refused, and the program must end.
    bool launch();
    // True: terminate now; false: the application refused to quit.
    bool shouldTerminate();
    // Destroys all windows and tears the module down; once.
    void terminate();
    // On the main loop: the quit decision, and when it grants, the end of
    // the event loop.
    void onTerminateRequest();

    void activationChanged(bool active);
    // kEventOpenURL to the application; false when nobody can take it.
    bool openURL(char const* url);
    // kEventOpenFile to the application, or kept as the command-line file
    // before the application exists.
    bool openFile(char const* path);

    bool isInitialized() const noexcept { return m_initialized; }
    bool isTerminated() const noexcept { return m_terminated; }

private:
    bool m_initialized = false;
    bool m_terminated = false;
    bool m_loopEnding = false;
    bool m_deciding = false;
};

} // namespace BV::UIA::DETAIL
