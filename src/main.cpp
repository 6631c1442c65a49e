#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quorvane"));
  QApplication::setOrganizationName(QStringLiteral("Quorvane"));
  QWidget window;
  window.setWindowTitle(QStringLiteral("Quorvane"));
  window.setMinimumSize(800, 600);
  window.show();
  return app.exec();
}
