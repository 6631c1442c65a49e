/*
 * Decides whether a transparent background is worth asking for. Unless the program is built with
 * XCB and runs on the xcb platform with a live connection, the answer is yes at once; otherwise
 * the X screens are asked in turn for a compositing manager, through blocking round trips to the
 * server.
 */
#include "ui/shell/window_translucency.h"

#include <QGuiApplication>

#if defined(QUORVANE_HAS_XCB) && QT_CONFIG(xcb)
#include <QByteArray>

#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace {

#if defined(QUORVANE_HAS_XCB) && QT_CONFIG(xcb)
// A compositing manager owns the selection "_NET_WM_CM_S<screen>" of the
// screen it composes. Any screen counts: in doubt, the window stays
// translucent as asked.
bool compositingManagerRunning(xcb_connection_t* connection) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  const int screens = xcb_setup_roots_length(setup);
  for (int screen = 0; screen < screens; ++screen) {
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    // The 1 asks for the atom only if it already exists, so the query creates no name on the
    // server.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
    if (!atom) continue;
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    if (selection == XCB_ATOM_NONE) continue;  // never interned: nobody has owned it
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    // A failed query gives a null reply and counts as not owned; free() accepts null.
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    if (owned) return true;
  }
  return false;
}
#endif

}  // namespace

bool windowSystemShowsTranslucency() {
#if defined(QUORVANE_HAS_XCB) && QT_CONFIG(xcb)
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    if (const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
      if (xcb_connection_t* connection = x11->connection()) return compositingManagerRunning(connection);
    }
  }
#endif
  return true;
}
