"""How the Windows checks (scripts/check-windows, scripts/check-coawait) see
the tree's headers on Linux.

The Linux Qt headers serve: under mingw-w64 they define Q_OS_WIN. nlohmann,
libmpv, qtkeychain and OpenSSL come through a folder that holds only links to
their headers, as /usr/include's glibc headers clash with mingw's.
"""
import glob
import os
import sys

DEFINES = ["-DUNICODE", "-D_UNICODE", "-DQT_NO_KEYWORDS", "-DQT_USE_QSTRINGBUILDER",
           '-DQUORVANE_VERSION="0"', "-DQUORVANE_BUILD_NUMBER=0"]


def link_headers(include):
    for name in ("nlohmann", "mpv", "qt6keychain"):
        os.symlink(os.path.join("/usr/include", name), os.path.join(include, name))
    # OpenSSL's headers live in two folders (the configuration is per
    # architecture); one folder of links joins them.
    ssl = os.path.join(include, "openssl")
    os.makedirs(ssl)
    for folder in ("/usr/include/openssl", "/usr/include/x86_64-linux-gnu/openssl"):
        for header in glob.glob(os.path.join(folder, "*.h")):
            target = os.path.join(ssl, os.path.basename(header))
            if not os.path.exists(target):
                os.symlink(header, target)


def qt_includes():
    found = sorted(glob.glob("/usr/include/*/qt6/QtCore") + glob.glob("/usr/include/qt6/QtCore"))
    if not found:
        sys.exit(f"{os.path.basename(sys.argv[0])}: Qt 6 headers not found")
    qt = os.path.dirname(found[0])
    out = ["-isystem", qt]
    for module in ("QtCore", "QtGui", "QtWidgets", "QtNetwork", "QtConcurrent", "QtSvg", "QtOpenGL",
                   "QtOpenGLWidgets", "QtMultimedia"):
        if os.path.isdir(os.path.join(qt, module)):
            out += ["-isystem", os.path.join(qt, module)]
    for folder in ("qcoro6", "qcoro6/QCoro", "qcoro6/qcoro"):
        out += ["-isystem", os.path.join("/usr/include", folder)]
    return out


def include_flags(root, work):
    """The tree's src/, the folder of links (made in work) and Qt's and
    QCoro's headers. A cache key names work by a placeholder, so that every
    run's temporary folder gives the same key."""
    include = os.path.join(work, "include")
    os.makedirs(include)
    link_headers(include)
    return ["-I", os.path.join(root, "src"), "-isystem", include] + qt_includes()
