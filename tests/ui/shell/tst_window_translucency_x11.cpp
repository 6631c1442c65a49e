// Whether the window is made translucent, asked of a real X server: without
// a compositing manager it is not, and it is once a client owns the
// compositing manager's selection, as a compositor does.

#include "ui/shell/window_control.h"
#include "ui/shell/window_translucency.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#if QT_CONFIG(xcb) && __has_include(<xcb/xcb.h>)
#include <xcb/xcb.h>

#include <cstdlib>
#define HAVE_XCB 1
#endif

class TestWindowTranslucencyX11 : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void followsTheCompositingManager() {
#ifdef HAVE_XCB
    if (QGuiApplication::platformName() != QLatin1String("xcb")) QSKIP("needs an X server");
    xcb_connection_t* connection = qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    QVERIFY(connection);
    if (windowSystemShowsTranslucency()) QSKIP("a compositing manager already runs on this display");

    auto startsOpaque = [] {
      QWidget window;
      FramelessWindowControl control(&window);
      applyStartupWindowOptions(control);
      return !window.testAttribute(Qt::WA_TranslucentBackground);
    };
    QVERIFY(startsOpaque());

    // Take the selection of screen 0 the way a compositing manager does.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t owner = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, owner, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const char name[] = "_NET_WM_CM_S0";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    QVERIFY(atom);
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    xcb_set_selection_owner(connection, owner, selection, XCB_CURRENT_TIME);
    QVERIFY(windowSystemShowsTranslucency());
    QVERIFY(!startsOpaque());

    xcb_set_selection_owner(connection, XCB_WINDOW_NONE, selection, XCB_CURRENT_TIME);
    xcb_destroy_window(connection, owner);
    QVERIFY(!windowSystemShowsTranslucency());
#else
    QSKIP("built without X11");
#endif
  }
};

QTEST_MAIN(TestWindowTranslucencyX11)
#include "tst_window_translucency_x11.moc"
