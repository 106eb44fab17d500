// Renders the window's states to PNG files, as a person sees them on an X
// display (tools/screenshots.sh gives it a virtual one): the screen around the
// program's windows is grabbed, so message boxes, the algorithm list and the
// dialogs show as they do on a desktop.
// Usage: vexo_screenshots OUTPUT_FOLDER
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest/QTest>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "app/about_box.h"
#include "app/look.h"
#include "app/qt_main_window.h"
#include "managers/cipher_manager.h"
#include "managers/frameworks.h"

namespace vexo {
namespace {

QString outputFolder;
int failures = 0;

void Fail(const QString& what) {
  std::fprintf(stderr, "vexo_screenshots: %s\n", what.toLocal8Bit().constData());
  ++failures;
}

// Paints every shown window now, so the screen holds what they show.
void PaintAll() {
  QCoreApplication::processEvents();
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible()) top->repaint();
  QCoreApplication::processEvents();
}

// The screen around the program's shown windows (popups and boxes included),
// with a margin of the desktop's ground.
void Shoot(const QString& name) {
  PaintAll();
  QRect area;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible()) area |= top->frameGeometry();
  QScreen* screen = QGuiApplication::primaryScreen();
  area = area.adjusted(-8, -8, 8, 8) & screen->geometry();
  const QPixmap shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
  const QString file = outputFolder + QLatin1Char('/') + name + QStringLiteral(".png");
  if (shot.isNull() || !shot.save(file)) Fail(QStringLiteral("cannot save ") + file);
  std::printf("%s\n", file.toLocal8Bit().constData());
}

// Only the main window, as the README shows it.
void ShootWindow(QWidget& window, const QString& name) {
  PaintAll();
  const QPixmap shot = window.screen()->grabWindow(window.winId());
  const QString file = outputFolder + QLatin1Char('/') + name + QStringLiteral(".png");
  if (shot.isNull() || !shot.save(file)) Fail(QStringLiteral("cannot save ") + file);
  std::printf("%s\n", file.toLocal8Bit().constData());
}

// Runs Act on the next modal window of class W once it is up and drawn;
// modal windows run their own event loop, so this polls from a timer.
template <class W>
class TWhenModal {
 public:
  explicit TWhenModal(std::function<void(W*)> act) {
    QObject::connect(&timer_, &QTimer::timeout, [this, act = std::move(act)] {
      auto* window = qobject_cast<W*>(QApplication::activeModalWidget());
      if (window == nullptr || !window->isVisible()) return;
      timer_.stop();
      done = true;
      act(window);
    });
    timer_.start(10);
  }
  bool done = false;

 private:
  QTimer timer_;
};

// Shoots the next message box as Name (after Prepare), then presses OK.
TWhenModal<QMessageBox>* ShootBox(const QString& name, std::function<void(QMessageBox*)> prepare = {}) {
  return new TWhenModal<QMessageBox>([name, prepare](QMessageBox* box) {
    if (!QTest::qWaitForWindowExposed(box)) Fail(QStringLiteral("the box did not show: ") + name);
    if (prepare) prepare(box);
    Shoot(name);
    box->button(QMessageBox::Ok)->click();
  });
}

void Type(QWidget* widget, const QString& text) {
  widget->setFocus();
  QTest::keyClicks(widget, text);
}

// The window with the sample files' folder as its program's folder, where
// the dialogs then start.
class TShotWindow : public TVexoWindow {
 public:
  std::string ProgramFolder() const override { return folder; }
  std::string folder;
};

class TSession {
 public:
  explicit TSession(const QString& programFolder) {
    window.folder = programFolder.toStdString();
    window.SetAboutBox(&about);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) Fail(QStringLiteral("the window did not become active"));
  }

  template <class W>
  W* Find(const char* name) {
    auto* widget = window.findChild<W*>(QString::fromLatin1(name));
    if (widget == nullptr) Fail(QStringLiteral("no control ") + QLatin1String(name));
    return widget;
  }
  QLineEdit* Edit(const char* name) { return Find<QLineEdit>(name); }

  void Fill(const QString& input, const QString& output, const QString& key, const QString& algorithm) {
    for (const char* name : {"editInputFile", "editOutputFile", "editEncryptionKey"}) Edit(name)->clear();
    Find<QComboBox>("cbAlgorithm")->clearEditText();
    Type(Edit("editInputFile"), input);
    Type(Edit("editOutputFile"), output);
    Type(Edit("editEncryptionKey"), key);
    Type(Find<QComboBox>("cbAlgorithm")->lineEdit(), algorithm);
  }

  // A run under a clock that moves 30 ms per reading, so that what it shows
  // does not depend on the machine's speed; Watch sees every report.
  void Proceed(const std::function<void(std::int64_t, std::int64_t)>& watch) {
    TfrmVexo& form = window.Form();
    form.Clock = [now = std::chrono::steady_clock::time_point{}]() mutable {
      return now += std::chrono::milliseconds(30);
    };
    TCipherManager& cm = form.cm;
    const TProgressEvent plain = cm.OnProgress;
    cm.OnProgress = [plain, watch](TObject* sender, std::int64_t current, std::int64_t maximal) {
      plain(sender, current, maximal);
      if (watch) watch(current, maximal);
    };
    auto* proceed = Find<QPushButton>("kbtnProceed");
    proceed->setFocus();
    QTest::keyClick(proceed, Qt::Key_Return);
    cm.OnProgress = plain;
  }

  TShotWindow window;
  TfrmAbout about;
};

// A folder with files of several sizes and kinds, for the dialogs.
QString MakeFiles() {
  const QString folder = QDir::tempPath() + QStringLiteral("/vexo-screenshots-") + QString::number(QCoreApplication::applicationPid());
  QDir().mkpath(folder + QStringLiteral("/Documents"));
  QDir().mkpath(folder + QStringLiteral("/Pictures"));
  const std::pair<const char*, qint64> files[] = {
      {"report.pdf", 31949}, {"holiday photos.tar", 3 * 1024 * 1024 + 123456}, {"notes.txt", 912}, {"large.bin", 8 * 1024 * 1024}};
  for (const auto& [name, size] : files) {
    QFile file(folder + QLatin1Char('/') + QLatin1String(name));
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size)) Fail(QStringLiteral("cannot write ") + file.fileName());
  }
  return folder;
}

// Opens the file dialog of Button, waits until it lists the folder, shoots it
// and cancels it.
void ShootDialog(TSession& session, const char* button, const QString& name) {
  TWhenModal<QFileDialog> dialog([name](QFileDialog* shown) {
    auto* model = shown->findChild<QFileSystemModel*>();
    const bool listed = QTest::qWaitFor([&] {
      return model != nullptr && model->rowCount(model->index(shown->directory().absolutePath())) > 0;
    });
    if (!listed) Fail(QStringLiteral("the dialog lists nothing: ") + name);
    if (!QTest::qWaitForWindowExposed(shown)) Fail(QStringLiteral("the dialog did not show: ") + name);
    Shoot(name);
    shown->reject();
  });
  auto* browse = session.Find<QAbstractButton>(button);
  browse->setFocus();
  QTest::keyClick(browse, Qt::Key_Space);
  if (!dialog.done) Fail(QStringLiteral("no dialog: ") + name);
}

QPalette DarkPalette() {
  QPalette dark;
  const QColor window(0x2D, 0x2D, 0x2D), base(0x1E, 0x1E, 0x1E), text(0xE8, 0xE8, 0xE8);
  for (const auto& [role, colour] : {std::pair{QPalette::Window, window}, std::pair{QPalette::WindowText, text},
                                     std::pair{QPalette::Base, base}, std::pair{QPalette::AlternateBase, window},
                                     std::pair{QPalette::Text, text}, std::pair{QPalette::Button, window},
                                     std::pair{QPalette::ButtonText, text}, std::pair{QPalette::ToolTipBase, base},
                                     std::pair{QPalette::ToolTipText, text},
                                     std::pair{QPalette::Highlight, QColor(0x3D, 0x7A, 0xC0)},
                                     std::pair{QPalette::HighlightedText, QColor(Qt::white)},
                                     std::pair{QPalette::Link, QColor(0x2A, 0x82, 0xDA)}})
    dark.setColor(role, colour);
  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    dark.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
  return dark;
}

void ShootAll(bool dark) {
  const QString prefix = dark ? QStringLiteral("dark-") : QString();
  const QString files = MakeFiles();
  TSession session(files);

  Shoot(prefix + QStringLiteral("01-start"));
  session.Fill(QStringLiteral("/home/user/report.pdf"), QStringLiteral("/home/user/report.pdf.idea"),
               QStringLiteral("secret words"), QStringLiteral("IDEA"));
  Shoot(prefix + QStringLiteral("02-filled"));
  if (!dark) ShootWindow(session.window, QStringLiteral("window"));

  auto* combo = session.Find<QComboBox>("cbAlgorithm");
  combo->showPopup();
  if (!QTest::qWaitFor([combo] { return combo->view()->isVisible(); })) Fail(QStringLiteral("the list did not open"));
  Shoot(prefix + QStringLiteral("03-list"));
  combo->hidePopup();

  // Progress at two fifths, then the box of the finished run.
  const QString input = files + QStringLiteral("/large.bin");
  session.Fill(input, files + QStringLiteral("/large.bin.idea"), QStringLiteral("secret words"), QStringLiteral("IDEA"));
  bool shot = false;
  std::unique_ptr<TWhenModal<QMessageBox>> done(ShootBox(prefix + QStringLiteral("05-done")));
  session.Proceed([&](std::int64_t current, std::int64_t maximal) {
    if (shot || maximal <= 0 || current * 5 < maximal * 2) return;
    shot = true;
    Shoot(prefix + QStringLiteral("04-progress"));
  });
  if (!shot || !done->done) Fail(QStringLiteral("no progress or no box"));

  // Cancelled at a fifth.
  QFile::remove(files + QStringLiteral("/large.bin.idea"));
  std::unique_ptr<TWhenModal<QMessageBox>> cancelled(ShootBox(prefix + QStringLiteral("06-cancelled")));
  session.Proceed([&](std::int64_t current, std::int64_t maximal) {
    if (maximal > 0 && current * 5 >= maximal) session.window.Form().kbtnCancelClick();
  });
  if (!cancelled->done) Fail(QStringLiteral("no box after the cancel"));

  // An error, its details shown.
  session.Fill(files + QStringLiteral("/missing.pdf"), files + QStringLiteral("/missing.pdf.idea"),
               QStringLiteral("secret words"), QStringLiteral("IDEA"));
  std::unique_ptr<TWhenModal<QMessageBox>> error(ShootBox(prefix + QStringLiteral("07-error"), [](QMessageBox* box) {
    for (QAbstractButton* button : box->buttons())
      if (box->buttonRole(button) == QMessageBox::ActionRole) button->click();
  }));
  session.Proceed({});
  if (!error->done) Fail(QStringLiteral("no error box"));

  session.window.ShowAbout();
  if (!QTest::qWaitForWindowExposed(&session.about)) Fail(QStringLiteral("the about box did not show"));
  Shoot(prefix + QStringLiteral("08-about"));
  session.about.hide();

  session.Fill(files + QStringLiteral("/report.pdf"), files + QStringLiteral("/report.pdf.idea"),
               QStringLiteral("secret words"), QStringLiteral("IDEA"));
  ShootDialog(session, "sbtnBrowseInputFile", prefix + QStringLiteral("09-open-dialog"));
  ShootDialog(session, "sbtnBrowseOutputFile", prefix + QStringLiteral("10-save-dialog"));
  QDir(files).removeRecursively();
}

}  // namespace
}  // namespace vexo

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: vexo_screenshots OUTPUT_FOLDER\n");
    return 2;
  }
  vexo::TFrameworks frameworks;
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("vexo"));
  QApplication::setWindowIcon(vexo::ProgramIcon());
  // A steady caret and the pointer away from the windows: the same state
  // gives the same picture.
  QApplication::setCursorFlashTime(0);
  QCursor::setPos(0, 0);
  vexo::outputFolder = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(vexo::outputFolder);

  vexo::ShootAll(false);
  QApplication::setPalette(vexo::DarkPalette());
  vexo::ShootAll(true);
  return vexo::failures == 0 ? 0 : 1;
}
