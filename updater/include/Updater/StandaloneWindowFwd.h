#pragma once
// The window type of the updater's debug-window hook, declared only: the hook
// passes a pointer and nothing here needs the toolkit.

namespace BV {

namespace BWL {
template<class T>
class Window;
} // namespace BWL

namespace UIA {
class StandaloneWindow;
} // namespace UIA

} // namespace BV
