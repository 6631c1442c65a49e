#pragma once

// The context that every OpenGL context of the application shares with:
// video outputs render frames into textures that the video surfaces of the
// window sample. It is made on first use, not at start: making any OpenGL
// context loads the graphics driver, which costs the first frame of the
// sign-in screen more than the rest of start-up together, and most sessions
// open a video later or never.

class QOpenGLContext;

namespace gl_share {

// The application's share context, made now when there is none (nullptr
// when OpenGL is not available). Call it before the first OpenGL widget of a
// window is shown: the window's compositor shares with whatever context
// exists at that moment.
QOpenGLContext* ensureContext();

// Deletes the context this module made, if any; the application calls it
// once its windows are gone and before the application object ends.
void release();

}  // namespace gl_share
