// The fixed dialog frame as the window manager is told it. Qt describes a window with a title as
// resizable in its Motif hints even when its size is fixed; on X11 this states the frame plainly:
// move and close only, a border, a caption and a system menu, no sizing border and no minimise or
// maximise box. On other platforms (Wayland, offscreen) nothing is written: there the compositor
// decides, and a fixed size is all the window can ask for.
#pragma once

class QWidget;

namespace ravelko {

// Call after the window's flags are final and before it is first shown (the window manager reads
// the hints when the window is mapped). Creates the native window when there is an X11 one to make,
// without marking the widget native (its parent's controls stay drawn inside their window).
void MarkFixedDialogFrame(QWidget* window);

}  // namespace ravelko
