// WindowManagerHints: asks an X11 window manager, through the standard window
// properties, for the frame of a tool window: a title and a border to move
// and size it by, and no window menu, no minimise, maximise or close button
// (the Motif window-manager hints, decorations and functions) and the EWMH
// window type of a utility window. The toolkit writes these properties from
// its own window flags in a form that leaves the decorations to the manager,
// so they are written here once more after it.
//
// Managers differ in what they honour: openbox, for one, keeps every button
// and the window menu whatever the hints say. Elsewhere (another platform
// plug-in, no X11) nothing is done.
#pragma once

class QWidget;

namespace WindowManagerHints {

/// Creates the native window of the top-level `window` when it has none yet
/// and writes the hints into it; call before the window is shown, so that
/// the manager finds them when it frames the window. Later changes of the
/// window's flags make the toolkit write its own hints again.
void RequestToolFrame(QWidget& window);

} // namespace WindowManagerHints
