#pragma once
// The module mechanism: one statically created module (the first AppModule
// constructed) owns the application object, initialises the libraries when
// the platform launches the program and tears everything down at the end.

#include <string>

namespace BV::UIA {

class IApplication;

class AppModule
{
public:
    // The first module constructed becomes the current module.
    AppModule();
    // Detaches and deletes the application (destroyApplication).
    virtual ~AppModule();
    AppModule(AppModule const&) = delete;
    AppModule& operator=(AppModule const&) = delete;

    virtual bool init() = 0;
    virtual void deInit(bool initialised) = 0;
    virtual bool initRegistry() const { return false; }
    // With true: the user's first preferred language; with false: empty.
    virtual std::string getLocale(bool useRegistry) const;

    static AppModule* getCurrentModule() noexcept;
    IApplication* getApplication() const noexcept { return m_application; }
    bool isInitialised() const noexcept { return m_initialised; }

    // Chooses the language, makes assertions audible and runs init().
    bool create();
    // Refuses (false, app untouched) when an application is attached; else
    // attaches it and runs its init(); when that fails the application's
    // deInit(false) runs and it stays attached until destroyApplication.
    bool attachApplication(IApplication* app);
    // deInit with the initialised flag, owner cleared, application deleted.
    void destroyApplication();

    // The user's first preferred language as the environment names it
    // (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), empty when none.
    static std::string getLocaleInRegistry();
    // The program's version text, cut before the first comma: replaces out
    // and answers true; without a version "?.??.???" is appended and the
    // answer is false.
    static bool getVersionInfo(std::string& out);

protected:
    bool m_initialised = false;
    IApplication* m_application = nullptr;
};

// The current module; null before the first module is constructed.
extern AppModule* g_current;

namespace DETAIL {

// Applies the version rule to a version text (for getVersionInfo).
bool takeVersionText(char const* text, std::string& out);

struct AppModuleStartup
{
    // The current module's create(); false without a current module.
    static bool init();
    // The current module's deInit(initialised), then the registered
    // resources are released; nothing without a current module.
    static void deInit();
};

} // namespace DETAIL

} // namespace BV::UIA
