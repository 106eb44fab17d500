// The program: frameworks first, then the application titled "vexo", the
// main window and the hidden about box; the message loop runs until the main
// window closes or Exit is pressed, and everything goes in reverse order.
#include <QApplication>

#include "app/about_box.h"
#include "app/look.h"
#include "app/qt_main_window.h"
#include "managers/frameworks.h"

int main(int argc, char* argv[]) {
  vexo::TFrameworks frameworks;
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("vexo"));
  // Every window and message box carries the icon; Wayland desktops find the
  // entry (and so the icon) by the desktop file's name.
  QApplication::setWindowIcon(vexo::ProgramIcon());
  QGuiApplication::setDesktopFileName(QStringLiteral("vexo"));

  vexo::TVexoWindow frmVexo;
  vexo::TfrmAbout frmAbout;
  frmVexo.SetAboutBox(&frmAbout);

  frmVexo.show();
  return QApplication::exec();
}
