#pragma once

// Whether the window system shows what lies behind a window's transparent
// pixels. An X server without a compositing manager does not: it puts an
// alpha-channel window on screen as if it were opaque (transparent pixels
// come out black), yet still keeps an off-screen copy of it and composites
// every update, which costs some 30 ms before the first frame of a full-size
// window under Xvfb. Windows, macOS and Wayland always compose windows.
bool windowSystemShowsTranslucency();
