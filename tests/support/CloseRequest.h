#pragma once
// What a window manager sends when the user presses a window's close button.
// (Xlib stays inside CloseRequest.cpp: its macros clash with the test
// framework's names.)

namespace testsupport {

// Sends the window a WM_DELETE_WINDOW client message on `display` (a
// Display*, the caller's own connection) and flushes it.
void sendCloseRequest(void* display, unsigned long window);

} // namespace testsupport
