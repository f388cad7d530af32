#pragma once
// A modal message box. The platform's native alert is installed by a binding
// (gp_gtk: a GTK 3 message dialog); without one, or without a display, the
// title and text go to standard error and the default button is answered.

#include "GP/CharSequence.h"

#include <functional>
#include <string>
#include <vector>

namespace BV::GP {

class Message
{
public:
    enum eType : int
    {
        eTypeOK = 0,               // "OK"
        eTypeOKCancel = 1,         // "OK", "Cancel"
        eTypeYesNo = 2,            // "Yes", "No"
        eTypeYesNoCancel = 3,      // "Yes", "No", "Cancel"
        eTypeRetryCancel = 4,      // "Retry", "Cancel"
        eTypeAbortRetryIgnore = 5, // "Abort", "Retry", "Ignore"
    };
    enum eButton : int
    {
        eButtonOK = 0,
        eButtonCancel = 1,
        eButtonYes = 2,
        eButtonNo = 3,
        eButtonAbort = 4,
        eButtonRetry = 5,
        eButtonIgnore = 6,
        eButtonNone = 7, // no default button
    };
    enum eIcon : int
    {
        eIconNone = 0,
        eIconCritical = 1,
        eIconWarning = 2,
        eIconInformation = 3,
        eIconQuestion = 4,
    };
    enum eAlertStyle : int
    {
        eAlertCritical,
        eAlertWarning,
        eAlertInformational,
    };

    // What the native alert shows.
    struct tAlert
    {
        std::string title;                                    // the alert's message text
        std::string text;                                     // its informative text
        std::vector<std::pair<std::string, eButton>> buttons; // in order of appearance
        eButton defaultButton = eButtonNone;                  // answers Return; none when eButtonNone
        eButton defaultArgument = eButtonNone;                // the caller's default argument
        eAlertStyle style = eAlertInformational;
    };
    using NativeAlert = eButton (*)(tAlert const& alert);
    using ShowFunctor = std::function<eButton(CharSequence<char> const& text, eType type,
                                              eButton defaultButton, eIcon icon, char const* title)>;

    // Replaces the message box when set.
    static ShowFunctor s_showMessageFunctor;

    // Runs a modal message box on the calling (UI) thread and answers the
    // button pressed. An eType outside 0-5 shows nothing and answers
    // defaultButton. title null: the application name.
    static eButton show(CharSequence<char> const& text, eType type = eTypeOK,
                        eButton defaultButton = eButtonOK, eIcon icon = eIconNone,
                        char const* title = nullptr);

    // The alert that show() would present (no functor consulted); false for
    // an eType outside 0-5.
    static bool buildAlert(tAlert& alert, CharSequence<char> const& text, eType type, eButton defaultButton,
                           eIcon icon, char const* title);
    static eAlertStyle styleForIcon(eIcon icon) noexcept;

    // Installs the platform's alert (null: none).
    static void setNativeAlert(NativeAlert alert) noexcept;
    static NativeAlert getNativeAlert() noexcept;
    // The alert without a platform: title and text to standard error; answers
    // the caller's default argument.
    static eButton showOnStandardError(tAlert const& alert);
};

} // namespace BV::GP
