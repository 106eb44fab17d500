// The program: frameworks first, then the application titled "vexo", the
// main window and the hidden about box; the message loop runs until the main
// window closes or Exit is pressed, and everything goes in reverse order.
// --help and --version are answered, and a missing display is reported,
// before anything of the toolkit starts: they need no display.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/about_box.h"
#include "app/look.h"
#include "app/qt_main_window.h"
#include "managers/frameworks.h"

#ifndef VEXO_VERSION
#define VEXO_VERSION "unknown"
#endif

namespace {

constexpr const char* HelpText =
    "Usage: vexo [--help | --version]\n"
    "Opens the window \"Vexo v1.1\", which encrypts or decrypts one file into another\n"
    "with a passphrase and an algorithm name.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "The window needs a display (DISPLAY or WAYLAND_DISPLAY). Without one, vexo-cli\n"
    "codes files the same way from the command line: see vexo-cli --help.\n";

constexpr const char* CliHint = "; vexo-cli codes files without one";

bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// A display is named, or a platform chosen that may need none (offscreen,
// VNC, a framebuffer): the toolkit is left to try it.
bool DisplayNamed(int argc, char* argv[]) {
  if (IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM")) return true;
  for (int i = 1; i < argc; ++i)
    for (const char* option : {"-platform", "--platform", "-display", "--display"})
      if (std::strcmp(argv[i], option) == 0) return true;
  return false;
}

// The toolkit's messages while it opens the display are held back: should it
// fail (a display that cannot be reached), the program says so in one line,
// with the toolkit's reason, and ends with status 1 instead of the toolkit's
// abort; otherwise they are passed on as they came.
std::vector<std::pair<QtMsgType, std::string>> heldMessages;

void HoldStartMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
  const std::string message = text.toStdString();
  if (type != QtFatalMsg) {
    heldMessages.emplace_back(type, message);
    return;
  }
  // The first message is the reason ("could not connect to display :5"), the
  // fatal one only that no platform could be started.
  const std::string reason = heldMessages.empty() ? message.substr(0, message.find('\n')) : heldMessages.front().second;
  std::fprintf(stderr, "vexo: cannot open the window: %s%s\n", reason.c_str(), CliHint);
  std::_Exit(1);
}

}  // namespace

int main(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(HelpText, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::puts("vexo " VEXO_VERSION);
      return 0;
    }
  }
  if (!DisplayNamed(argc, argv)) {
    std::fprintf(stderr, "vexo: no display to show the window on (DISPLAY and WAYLAND_DISPLAY are unset)%s\n", CliHint);
    return 1;
  }

  vexo::TFrameworks frameworks;
  const QtMessageHandler passOn = qInstallMessageHandler(HoldStartMessage);
  QApplication application(argc, argv);
  qInstallMessageHandler(passOn);
  for (const auto& [type, message] : heldMessages) qt_message_output(type, QMessageLogContext(), QString::fromStdString(message));
  heldMessages.clear();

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
