// The Qt windows as built: layout, texts and hints, the dialogs' settings,
// coding through the real widgets, dropped files, the about box, and
// screenshots of both windows.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QHeaderView>
#include <QTreeView>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <QtTest/QTest>
#include <filesystem>
#include <functional>
#include <unistd.h>

#include "app/about_box.h"
#include "app/look.h"
#include "app/qt_main_window.h"
#include "managers/cipher_manager.h"
#include "managers/frameworks.h"
#include "support/temp_dir.h"

// Failures show texts as texts.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace vexo {
namespace {

using testing::Pattern;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Acts on the next modal window of class W as soon as it is up; modal
// windows run their own event loop, so this polls from a timer.
template <class W>
class TWhenModal {
 public:
  explicit TWhenModal(std::function<void(W*)> act) {
    QObject::connect(&timer_, &QTimer::timeout, [this, act = std::move(act)] {
      auto* window = qobject_cast<W*>(QApplication::activeModalWidget());
      if (window == nullptr) return;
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

// Types a file name into a file dialog and accepts it.
void ChooseIn(QFileDialog* dialog, const std::string& name) {
  auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(edit, nullptr);
  edit->setText(Q(name));
  static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept, through the public base
}

struct TBoxSeen {
  QString title, text, details;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
};

// Reads the next message box, runs WhileUp and presses the box's OK button.
class TBoxReader : public TWhenModal<QMessageBox> {
 public:
  explicit TBoxReader(std::function<void()> whileUp = {})
      : TWhenModal<QMessageBox>([this, whileUp](QMessageBox* box) {
          seen = {box->windowTitle(), box->text(), box->detailedText(), box->icon(), box->standardButtons()};
          if (whileUp) whileUp();
          box->button(QMessageBox::Ok)->click();
        }) {}
  TBoxSeen seen;
};

// Runs the application's message loop until it is told to end; false when
// that did not happen within a generous time.
bool RunUntilQuit() {
  bool timedOut = false;
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&] {
    timedOut = true;
    QCoreApplication::quit();
  });
  watchdog.start(20000);
  QApplication::exec();
  return !timedOut;
}

class WindowTest : public ::testing::Test {
 protected:
  WindowTest() {
    window.SetAboutBox(&about);
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  }

  template <class W>
  W* Find(const char* name) {
    auto* widget = window.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  template <class W>
  W* FindInAbout(const char* name) {
    return about.findChild<W*>(QString::fromLatin1(name));
  }
  QLineEdit* Edit(const char* name) { return Find<QLineEdit>(name); }
  QString Label(const char* name) { return Find<QLabel>(name)->text(); }

  // Types into a control as a person would, focus first.
  static void Type(QWidget* widget, const QString& text) {
    widget->setFocus();
    QTest::keyClicks(widget, text);
  }
  void Fill(const std::string& input, const std::string& output, const QString& key, const QString& algorithm) {
    Type(Edit("editInputFile"), Q(input));
    Type(Edit("editOutputFile"), Q(output));
    Type(Edit("editEncryptionKey"), key);
    Type(Find<QComboBox>("cbAlgorithm")->lineEdit(), algorithm);
  }

  TempDir dir;
  TVexoWindow window;
  TfrmAbout about;
};

TEST_F(WindowTest, ControlsSitAtTheirPlacesWithTheirTextsAndHints) {
  EXPECT_EQ(window.windowTitle(), "Vexo v1.1");
  EXPECT_EQ(window.minimumSize(), QSize(478, 165));
  EXPECT_EQ(window.maximumSize(), QSize(478, 165));
  EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_EQ(window.font().pixelSize(), 11);
  EXPECT_FALSE(QFontInfo(window.font()).fixedPitch());
  EXPECT_EQ(QToolTip::font().pixelSize(), 11);

  struct Control {
    const char* name;
    QRect geometry;
    QString text, hint;
    bool grows = false;  // may widen to show its whole text with a stand-in font or style
  };
  const Control controls[] = {
      {"lblInputFile", {8, 8, 0, 0}, "&Input File", "", true},
      {"lblOutputFile", {8, 32, 0, 0}, "&Output File", "", true},
      {"lblEncryptionKey", {8, 56, 0, 0}, "Encryption &Key", "", true},
      {"Label1", {8, 80, 0, 0}, "Al&gorithm", "", true},
      {"lblStatus", {8, 104, 0, 0}, "Status: Waiting...", "Program's status", true},
      {"lblDesc", {224, 80, 0, 0}, "Select any algorithm to view its description", "", true},
      {"editInputFile", {72, 4, 377, 21}, "", "Input file for en(de)cryption"},
      {"editOutputFile", {72, 28, 377, 21}, "", "Output file for en(de)cryption"},
      {"editEncryptionKey", {88, 52, 361, 21}, "", "String like passphrase"},
      {"sbtnBrowseInputFile", {452, 3, 23, 22}, "", "Browse input file"},
      {"sbtnBrowseOutputFile", {452, 27, 23, 22}, "", "Browse output file"},
      {"cbAlgorithm", {72, 75, 145, 21}, "", "Encryption algorithm"},
      {"rbEncrypt", {329, 108, 56, 20}, "E&ncrypt", "Encrypts input file", true},
      {"rbDecrypt", {393, 108, 56, 20}, "&Decrypt", "Decrypts input file", true},
      {"Line", {7, 128, 465, 2}, "", ""},
      {"kbtnProceed", {3, 136, 75, 25}, "&Proceed", "Proceeds en(de)cryption"},
      {"kbtnAbout", {299, 136, 75, 25}, "&About", "Shows box about this program"},
      {"kbtnExit", {400, 136, 75, 25}, "&Exit", "Exits program"},
  };
  for (const Control& c : controls) {
    SCOPED_TRACE(c.name);
    QWidget* widget = Find<QWidget>(c.name);
    ASSERT_NE(widget, nullptr);
    if (c.grows) {
      EXPECT_EQ(widget->pos(), c.geometry.topLeft());
      EXPECT_GE(widget->width(), c.geometry.width());
      EXPECT_GE(widget->width(), widget->sizeHint().width()) << "the whole text shows";
      EXPECT_LE(widget->geometry().right(), window.width()) << "within the window";
    } else {
      EXPECT_EQ(widget->geometry(), c.geometry);
    }
    EXPECT_EQ(widget->toolTip(), c.hint);
    QString text;
    if (auto* label = qobject_cast<QLabel*>(widget)) text = label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) text = edit->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) text = button->text();
    if (auto* combo = qobject_cast<QComboBox*>(widget)) text = combo->currentText();
    EXPECT_EQ(text, c.text);
  }

  EXPECT_LT(Find<QWidget>("rbEncrypt")->geometry().right(), Find<QWidget>("rbDecrypt")->x());
  EXPECT_LE(Find<QWidget>("rbDecrypt")->geometry().right(), window.width());

  auto* combo = Find<QComboBox>("cbAlgorithm");
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  EXPECT_EQ(items, QStringList({"3Way", "Blowfish", "Cast 128", "Cast 256", "Diamond II", "Gost", "IDEA", "Mars",
                                "Misty 1", "Q128", "RC2", "RC4", "RC5", "RC6", "Rijndael", "Sapphire II", "SCOP",
                                "Shark", "Square", "TEA", "Twofish"}));
  EXPECT_TRUE(combo->isEditable());
  EXPECT_TRUE(Find<QRadioButton>("rbEncrypt")->isChecked());
  EXPECT_FALSE(Find<QPushButton>("kbtnProceed")->isEnabled());
  EXPECT_FALSE(Find<QProgressBar>("pbProgress")->isVisible());
  EXPECT_FALSE(Find<QPushButton>("kbtnCancel")->isVisible());
  EXPECT_FALSE(Find<QToolButton>("sbtnBrowseInputFile")->icon().isNull());
  EXPECT_FALSE(Find<QToolButton>("sbtnBrowseOutputFile")->icon().isNull());
}

TEST_F(WindowTest, TypedPrefixCompletesFromTheItems) {
  auto* combo = Find<QComboBox>("cbAlgorithm");
  Type(combo->lineEdit(), "Tw");
  EXPECT_EQ(combo->currentText(), "Twofish");
  EXPECT_EQ(window.Form().cm.Algorithm(), "Twofish");
  EXPECT_EQ(Label("lblDesc"), "256bit Key");
}

TEST_F(WindowTest, PassphraseIsMaskedWithARevealToggle) {
  QLineEdit* key = Edit("editEncryptionKey");
  EXPECT_EQ(key->echoMode(), QLineEdit::Password);
  auto* reveal = window.findChild<QAction*>("actRevealKey");
  ASSERT_NE(reveal, nullptr);
  EXPECT_TRUE(key->actions().contains(reveal));
  reveal->trigger();
  EXPECT_EQ(key->echoMode(), QLineEdit::Normal);
  reveal->trigger();
  EXPECT_EQ(key->echoMode(), QLineEdit::Password);
}

// Tab goes through every control in reading order, each browse button right
// after its field, the passphrase's eye after the passphrase; Cancel shows
// only during a run and is skipped otherwise.
TEST_F(WindowTest, TabReachesEveryControlInReadingOrder) {
  Type(Edit("editInputFile"), "in");
  Type(Edit("editOutputFile"), "out");
  Type(Edit("editEncryptionKey"), "key");
  Type(Find<QComboBox>("cbAlgorithm")->lineEdit(), "Blowfish");  // Proceed takes the focus once enabled
  Edit("editInputFile")->setFocus();
  QStringList order;
  for (int i = 0; i < 13; ++i) {
    QWidget* focus = window.focusWidget();
    // The combo box's edit stands for the box.
    if (focus != nullptr && focus->parentWidget() == Find<QComboBox>("cbAlgorithm")) focus = focus->parentWidget();
    order << (focus != nullptr ? focus->objectName() : QStringLiteral("(none)"));
    QTest::keyClick(window.focusWidget(), Qt::Key_Tab);
  }
  EXPECT_EQ(order, QStringList({"editInputFile", "sbtnBrowseInputFile", "editOutputFile", "sbtnBrowseOutputFile",
                                "editEncryptionKey", "sbtnRevealKey", "cbAlgorithm", "rbEncrypt", "kbtnProceed",
                                "kbtnAbout", "kbtnExit", "editInputFile", "sbtnBrowseInputFile"}))
      << order.join(' ').toStdString();
}

// Each label's mnemonic moves to its field; no two controls share a letter,
// and none takes those of Proceed, About and Exit.
TEST_F(WindowTest, LabelMnemonicsMoveToTheirFields) {
  const std::pair<const char*, const char*> labels[] = {
      {"lblInputFile", "editInputFile"}, {"lblOutputFile", "editOutputFile"},
      {"lblEncryptionKey", "editEncryptionKey"}, {"Label1", "cbAlgorithm"}};
  QString letters;
  for (QAbstractButton* button : window.findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly)) {
    const QString text = button->text();
    if (const auto at = text.indexOf('&'); at >= 0) letters += text.at(at + 1).toLower();
  }
  for (const auto& [label, field] : labels) {
    SCOPED_TRACE(label);
    auto* text = Find<QLabel>(label);
    EXPECT_EQ(text->buddy(), Find<QWidget>(field));
    const auto at = text->text().indexOf('&');
    ASSERT_GE(at, 0);
    const QChar letter = text->text().at(at + 1).toLower();
    EXPECT_FALSE(letters.contains(letter)) << "clash on " << QString(letter).toStdString();
    letters += letter;
    Find<QPushButton>("kbtnExit")->setFocus();
    QTest::keyClick(&window, letter.toLatin1(), Qt::AltModifier);
    QWidget* focus = window.focusWidget();
    EXPECT_TRUE(focus == Find<QWidget>(field) || focus->parentWidget() == Find<QWidget>(field))
        << focus->objectName().toStdString();
  }
  for (const char* letter : {"p", "a", "e"}) EXPECT_TRUE(letters.contains(letter));
}

// Enter in a field starts Proceed once it is enabled, and does nothing
// before; on a button it presses that button.
TEST_F(WindowTest, EnterInAnyFieldProceeds) {
  const std::string plain = dir / "plain.bin";
  WriteFile(plain, Pattern(5000));
  QTest::keyClick(Edit("editInputFile"), Qt::Key_Return);
  EXPECT_EQ(Label("lblStatus"), "Status: Waiting...");
  Fill(plain, dir / "coded.bin", "key", "Blowfish");
  // Each field as its mnemonic or Tab leaves the focus there (the combo box
  // takes it itself, its edit gets the keys).
  for (const char* field : {"editInputFile", "editOutputFile", "editEncryptionKey", "cbAlgorithm", "rbDecrypt"}) {
    SCOPED_TRACE(field);
    Find<QWidget>(field)->setFocus(Qt::ShortcutFocusReason);
    TBoxReader box;
    QTest::keyClick(window.focusWidget(), Qt::Key_Enter);
    ASSERT_TRUE(box.done);
    EXPECT_TRUE(box.seen.text.endsWith("done.")) << box.seen.text.toStdString();
  }
  EXPECT_EQ(ReadFile(dir / "coded.bin").size(), 5000u);

  // On the browse button, Enter (as Space) opens its dialog; on About, the box.
  for (const auto key : {Qt::Key_Return, Qt::Key_Space}) {
    TWhenModal<QFileDialog> dialog([](QFileDialog* shown) { shown->reject(); });
    auto* browse = Find<QToolButton>("sbtnBrowseOutputFile");
    browse->setFocus();
    QTest::keyClick(browse, key);
    EXPECT_TRUE(dialog.done);
  }
  Find<QPushButton>("kbtnAbout")->setFocus();
  QTest::keyClick(Find<QPushButton>("kbtnAbout"), Qt::Key_Return);
  EXPECT_TRUE(about.isVisible());
}

TEST_F(WindowTest, DialogsCarryTheirTitlesFiltersAndButtonTexts) {
  struct Settings {
    TDialog dialog;
    QString title, accept, reject;
    QFileDialog::AcceptMode mode;
  };
  const Settings settings[] = {
      {TDialog::OpenDlg, "Open source (input) file", "&Open", "&Cancel", QFileDialog::AcceptOpen},
      {TDialog::SaveDlg, "Create output file", "&Create", "Cancel", QFileDialog::AcceptSave},
  };
  for (const Settings& s : settings) {
    QFileDialog& dialog = window.Dialog(s.dialog);
    SCOPED_TRACE(s.title.toStdString());
    EXPECT_EQ(dialog.windowTitle(), s.title);
    EXPECT_EQ(dialog.acceptMode(), s.mode);
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog.labelText(QFileDialog::Accept), s.accept);
    EXPECT_EQ(dialog.labelText(QFileDialog::Reject), s.reject);
    EXPECT_EQ(dialog.labelText(QFileDialog::LookIn), "Look &in");
    EXPECT_EQ(dialog.labelText(QFileDialog::FileName), "File &name");
    EXPECT_EQ(dialog.labelText(QFileDialog::FileType), "File &type");
    // The ampersands mark mnemonics: drawn as underlines, they take no room.
    for (const auto& [name, shown] : {std::pair{"lookInLabel", "Look in"}, std::pair{"fileNameLabel", "File name"},
                                      std::pair{"fileTypeLabel", "File type"}}) {
      SCOPED_TRACE(name);
      auto* label = dialog.findChild<QLabel*>(name);
      ASSERT_NE(label, nullptr);
      EXPECT_NE(label->buddy(), nullptr);
      QLabel plain(QString::fromLatin1(shown));
      plain.setFont(label->font());
      EXPECT_EQ(label->sizeHint().width(), plain.sizeHint().width());
    }
    auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types->currentText(), "All files (*.*)");
    // Names without a dot are listed too.
    auto* model = dialog.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->nameFilters(), QStringList("*"));
  }
  EXPECT_EQ(window.Dialog(TDialog::OpenDlg).fileMode(), QFileDialog::ExistingFile);
  EXPECT_TRUE(window.Dialog(TDialog::SaveDlg).testOption(QFileDialog::DontConfirmOverwrite));
}

// At the dialogs' default size no column and no side-bar entry is cut off:
// sizes, kinds and dates of the folder shown fit whole.
TEST_F(WindowTest, DialogColumnsFitAtTheDefaultSize) {
  WriteFile(dir / "report.pdf", Pattern(31949));
  WriteFile(dir / "a file with a rather long name of its own.tar", Pattern(3 * 1024 * 1024 + 5));
  std::filesystem::create_directory(dir / "Documents");
  for (const TDialog which : {TDialog::OpenDlg, TDialog::SaveDlg}) {
    SCOPED_TRACE(static_cast<int>(which));
    bool checked = false;
    TWhenModal<QFileDialog> dialog([&](QFileDialog* shown) {
      auto* model = shown->findChild<QFileSystemModel*>();
      auto* view = shown->findChild<QTreeView*>("treeView");
      auto* sidebar = shown->findChild<QAbstractItemView*>("sidebar");
      ASSERT_TRUE(model && view && sidebar);
      // Listed, and the columns fitted to the listing.
      ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(view->rootIndex()) == 3; }));
      ASSERT_TRUE(QTest::qWaitFor([&] {
        return view->header()->sectionSize(1) >= static_cast<QAbstractItemView*>(view)->sizeHintForColumn(1);
      }));
      QTest::qWait(0);
      int total = 0;
      for (int column = 0; column < view->header()->count(); ++column) {
        if (view->header()->isSectionHidden(column)) continue;
        const int needs = std::max(static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column),
                                   view->header()->sectionSizeHint(column));
        EXPECT_GE(view->header()->sectionSize(column), needs) << "column " << column;
        total += view->header()->sectionSize(column);
      }
      EXPECT_LE(total, view->viewport()->width()) << "the columns fit the view";
      EXPECT_GE(sidebar->viewport()->width(), sidebar->sizeHintForColumn(0)) << "the side bar's entries fit";
      checked = true;
      shown->reject();
    });
    window.SetDialogFileName(which, "");
    window.SetDialogInitialDir(which, dir.path().string());
    window.ExecuteDialog(which);
    EXPECT_TRUE(dialog.done);
    EXPECT_TRUE(checked);
  }
}

// The test of the user's right to write in the program's folder, the one
// that decides where the dialogs start.
TEST_F(WindowTest, ProgramFolderWritableIsTheUsersRight) {
  EXPECT_TRUE(window.FolderWritable(QCoreApplication::applicationDirPath().toStdString()));
  EXPECT_TRUE(window.FolderWritable(dir.path().string()));
  EXPECT_FALSE(window.FolderWritable((dir / "missing")));
  EXPECT_FALSE(window.FolderWritable(""));
  std::filesystem::create_directory(dir / "read-only");
  std::filesystem::permissions(dir / "read-only", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  // Root may write in any folder, and so the program's folder is its to use.
  EXPECT_EQ(window.FolderWritable(dir / "read-only"), ::geteuid() == 0);
  std::filesystem::permissions(dir / "read-only", std::filesystem::perms::owner_all);
  EXPECT_EQ(window.HomeFolder(), QDir::homePath().toStdString());
}

TEST_F(WindowTest, BrowseButtonsFillTheEditsAndRefuseAnExistingOutput) {
  const std::string chosen = dir / "chosen.bin", existing = dir / "existing.bin";
  WriteFile(chosen, {1});
  WriteFile(existing, {2});

  QString startFolder;
  TWhenModal<QFileDialog> open([&](QFileDialog* dialog) {
    startFolder = dialog->directory().absolutePath();
    ChooseIn(dialog, chosen);

  });
  QTest::mouseClick(Find<QToolButton>("sbtnBrowseInputFile"), Qt::LeftButton);
  ASSERT_TRUE(open.done);
  EXPECT_EQ(startFolder, QDir(QCoreApplication::applicationDirPath()).absolutePath());
  EXPECT_EQ(Edit("editInputFile")->text(), Q(chosen));

  Type(Edit("editOutputFile"), "previous");
  std::optional<TBoxReader> box;
  TWhenModal<QFileDialog> save([&](QFileDialog* dialog) {
    box.emplace();  // the box follows the dialog
    ChooseIn(dialog, existing);
  });
  QTest::mouseClick(Find<QToolButton>("sbtnBrowseOutputFile"), Qt::LeftButton);
  ASSERT_TRUE(save.done);
  ASSERT_TRUE(box && box->done);
  EXPECT_EQ(box->seen.text, "Output file exists! Type new filename.");
  EXPECT_EQ(box->seen.title, "Error");
  EXPECT_EQ(Edit("editOutputFile")->text(), "previous");
}

TEST_F(WindowTest, ProceedCodesTheFileWithProgressAndReports) {
  const std::string plain = dir / "plain.bin", coded = dir / "coded.bin";
  const auto data = Pattern(64 * 4096 + 5);
  WriteFile(plain, data);
  Fill(plain, coded, "secret words", "Blowfish");
  EXPECT_EQ(Label("lblDesc"), "448bit Key");
  auto* proceed = Find<QPushButton>("kbtnProceed");
  ASSERT_TRUE(proceed->isEnabled());

  // Watch the display between the manager and the window.
  auto* bar = Find<QProgressBar>("pbProgress");
  std::vector<bool> barShown;
  TCipherManager& cm = window.Form().cm;
  cm.OnProgress = [next = cm.OnProgress, &barShown, bar](TObject* sender, std::int64_t current, std::int64_t maximal) {
    next(sender, current, maximal);
    barShown.push_back(bar->isVisible());
  };
  bool barShownWithBox = true;
  QString statusWithBox;
  TBoxReader box([&] {
    barShownWithBox = bar->isVisible();
    statusWithBox = Label("lblStatus");
  });
  QTest::mouseClick(proceed, Qt::LeftButton);

  ASSERT_TRUE(box.done);
  EXPECT_EQ(box.seen.title, "Warning");
  EXPECT_EQ(box.seen.text, "Encryption done.");
  EXPECT_EQ(box.seen.icon, QMessageBox::Warning);
  EXPECT_EQ(box.seen.buttons, QMessageBox::Ok);
  EXPECT_TRUE(box.seen.details.isEmpty());
  EXPECT_EQ(statusWithBox, "Status: Working...");
  ASSERT_FALSE(barShown.empty());
  EXPECT_TRUE(barShown.front()) << "the first report shows the bar";
  EXPECT_FALSE(barShownWithBox);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_EQ(Label("lblStatus"), "Status: Waiting...");
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(ReadFile(coded).size(), data.size());
  EXPECT_NE(ReadFile(coded), data);
}

// A run under a clock that moves 30 ms per reading, so that the windows handle
// their events at every chunk; Act runs from the event loop after the third
// report, as a person's action during the run would.
class RunTest : public WindowTest {
 protected:
  void StartRunThenAct(const std::function<void()>& act, std::int64_t chunks = 64) {
    plain = dir / "plain.bin";
    coded = dir / "coded.bin";
    WriteFile(plain, Pattern(static_cast<std::size_t>(chunks) * 4096));
    WriteFile(coded, {9, 9, 9});
    for (const char* edit : {"editInputFile", "editOutputFile", "editEncryptionKey"}) Edit(edit)->clear();
    Find<QComboBox>("cbAlgorithm")->clearEditText();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    Fill(plain, coded, "key", "Blowfish");
    actedAt = -1;
    TfrmVexo& form = window.Form();
    form.Clock = [now = std::chrono::steady_clock::time_point{}]() mutable {
      return now += std::chrono::milliseconds(30);
    };
    TCipherManager& cm = form.cm;
    cm.OnProgress = [this, next = cm.OnProgress, act, reports = 0](TObject* sender, std::int64_t current,
                                                                  std::int64_t maximal) mutable {
      if (actedAt >= 0 && maximal > 0) ++reportsAfterAct;
      if (maximal > 0 && ++reports == 3) QTimer::singleShot(0, [this, act] {
          actedAt = reportsAfterAct = 0;
          ++acts;
          act();
        });
      next(sender, current, maximal);
    };
  }
  // The folder holds the two files, and the output its old bytes.
  void ExpectOutputUnchanged() {
    EXPECT_EQ(ReadFile(coded), std::vector<std::uint8_t>({9, 9, 9}));
    EXPECT_EQ(QDir(Q(dir.path().string())).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"coded.bin", "plain.bin"}));
  }
  std::string plain, coded;
  int actedAt = -1, reportsAfterAct = 0, acts = 0;
};

// Esc, the Cancel control (by mouse or its mnemonic) stop the run at its next
// chunk; the box says so, and the window is as before.
TEST_F(RunTest, EscOrCancelStopsTheRunAndLeavesTheOutput) {
  const std::pair<const char*, std::function<void()>> stops[] = {
      {"Esc", [this] { QTest::keyClick(window.focusWidget(), Qt::Key_Escape); }},
      {"click", [this] { QTest::mouseClick(Find<QPushButton>("kbtnCancel"), Qt::LeftButton); }},
      {"Alt+C", [this] { QTest::keyClick(&window, Qt::Key_C, Qt::AltModifier); }},
      {"Space", [this] { QTest::keyClick(window.focusWidget(), Qt::Key_Space); }},
  };
  for (const auto& [name, stop] : stops) {
    SCOPED_TRACE(name);
    QWidget* focusDuringRun = nullptr;
    QString statusWithBox;
    bool cancelShown = false;
    StartRunThenAct([&, stop = stop] {
      focusDuringRun = window.focusWidget();
      cancelShown = Find<QPushButton>("kbtnCancel")->isVisible();
      stop();
    });
    auto* proceed = Find<QPushButton>("kbtnProceed");
    proceed->setFocus();
    TBoxReader box([&] { statusWithBox = Label("lblStatus"); });
    QTest::keyClick(proceed, Qt::Key_Return);
    ASSERT_TRUE(box.done);
    EXPECT_EQ(box.seen.title, "Warning");
    EXPECT_EQ(box.seen.text, "Cancelled. The output file was left unchanged.");
    EXPECT_EQ(statusWithBox, "Status: Cancelled.");
    EXPECT_EQ(reportsAfterAct, 0);
    EXPECT_TRUE(cancelShown);
    EXPECT_EQ(focusDuringRun, Find<QPushButton>("kbtnCancel")) << "the focus moves to Cancel";
    ExpectOutputUnchanged();
    EXPECT_EQ(Label("lblStatus"), "Status: Waiting...");
    EXPECT_FALSE(Find<QPushButton>("kbtnCancel")->isVisible());
    EXPECT_TRUE(proceed->isEnabled());
    EXPECT_EQ(window.focusWidget(), proceed) << "the focus returns";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  }
}

// During a run nothing but the stop request takes input: not the fields, the
// buttons, the about box nor a dropped file.
TEST_F(RunTest, NothingElseTakesInputDuringARun) {
  window.ShowAbout();
  std::vector<bool> enabledDuringRun;
  QString inputDuringRun, keyDuringRun;
  bool aboutShownAfterItsClose = false;
  StartRunThenAct([&] {
    for (const char* name : {"editInputFile", "sbtnBrowseInputFile", "editOutputFile", "sbtnBrowseOutputFile",
                             "editEncryptionKey", "cbAlgorithm", "rbEncrypt", "rbDecrypt", "kbtnProceed",
                             "kbtnAbout", "kbtnExit"})
      enabledDuringRun.push_back(Find<QWidget>(name)->isEnabled());
    // Typed, even into a field that took input, pressed and dropped.
    Edit("editEncryptionKey")->setEnabled(true);
    QTest::keyClicks(Edit("editEncryptionKey"), "more");
    keyDuringRun = Edit("editEncryptionKey")->text();
    Edit("editEncryptionKey")->setEnabled(false);
    QTest::mouseClick(FindInAbout<QPushButton>("btnClose"), Qt::LeftButton);
    aboutShownAfterItsClose = about.isVisible();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/tmp/dropped.bin")});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    inputDuringRun = Edit("editInputFile")->text();
    QTest::keyClick(window.focusWidget(), Qt::Key_Escape);
  });
  TBoxReader box;
  // Started from the keyboard: a click would leave its button held for the
  // clicks during the run.
  QTest::keyClick(Edit("editInputFile"), Qt::Key_Enter);
  ASSERT_TRUE(box.done);
  EXPECT_EQ(acts, 1);
  EXPECT_EQ(enabledDuringRun, std::vector<bool>(11, false));
  EXPECT_EQ(keyDuringRun, "key");
  EXPECT_TRUE(aboutShownAfterItsClose);
  EXPECT_EQ(inputDuringRun, Q(plain));
  EXPECT_EQ(box.seen.text, "Cancelled. The output file was left unchanged.");
  // Afterwards the about box takes its Close again.
  QTest::mouseClick(FindInAbout<QPushButton>("btnClose"), Qt::LeftButton);
  EXPECT_FALSE(about.isVisible());
}

// Closing the main window during a run stops it, then closes the window (and
// so ends the program) without a box: the output is as it was.
TEST_F(RunTest, ClosingDuringARunCancelsItThenEndsTheProgram) {
  bool visibleAfterClose = false;
  StartRunThenAct([&] {
    window.close();
    visibleAfterClose = window.isVisible();
  });
  TBoxReader box;
  QTimer::singleShot(0, [&] { QTest::mouseClick(Find<QPushButton>("kbtnProceed"), Qt::LeftButton); });
  EXPECT_TRUE(RunUntilQuit());
  EXPECT_TRUE(visibleAfterClose) << "the window waits for the run to stop";
  EXPECT_FALSE(window.isVisible());
  EXPECT_FALSE(box.done);
  EXPECT_EQ(reportsAfterAct, 0);
  ExpectOutputUnchanged();
}

// Runs over a second show the percentage and the time left in the bar.
TEST_F(RunTest, ProgressInWordsAfterASecond) {
  QStringList texts;
  auto* bar = Find<QProgressBar>("pbProgress");
  StartRunThenAct([] {}, 200);
  TCipherManager& cm = window.Form().cm;
  cm.OnProgress = [next = cm.OnProgress, bar, &texts](TObject* sender, std::int64_t current, std::int64_t maximal) {
    next(sender, current, maximal);
    if (bar->isVisible() && bar->isTextVisible() && (texts.isEmpty() || texts.back() != bar->text())) texts << bar->text();
  };
  TBoxReader box;
  QTest::mouseClick(Find<QPushButton>("kbtnProceed"), Qt::LeftButton);
  ASSERT_TRUE(box.done);
  EXPECT_EQ(box.seen.text, "Encryption done.");
  // A report every 30 ms, shown every 9th (270 ms): the first shown past a
  // second is that of chunk 36 (1.11 s): 18%, and 164 chunks more at that
  // rate take 5.06 s.
  ASSERT_FALSE(texts.isEmpty());
  EXPECT_EQ(texts.front(), "18%, 6 s left") << texts.join(" | ").toStdString();
  EXPECT_TRUE(texts.back().startsWith("9")) << texts.back().toStdString();
}

TEST_F(WindowTest, FailureOffersItsReasonAsDetails) {
  Fill(dir / "missing.bin", dir / "out.bin", "key", "Blowfish");
  TBoxReader box;
  QTest::mouseClick(Find<QPushButton>("kbtnProceed"), Qt::LeftButton);
  ASSERT_TRUE(box.done);
  EXPECT_EQ(box.seen.title, "Error");
  EXPECT_EQ(box.seen.text, "Unexpected error!");
  EXPECT_EQ(box.seen.icon, QMessageBox::Critical);
  EXPECT_EQ(box.seen.buttons, QMessageBox::Ok);
  EXPECT_TRUE(box.seen.details.contains("missing.bin")) << box.seen.details.toStdString();
  EXPECT_EQ(Label("lblStatus"), "Status: Waiting...");
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(WindowTest, DroppedFilesFillTheInputOrTheOutputEdit) {
  // A drag enters a widget, which takes it, and is dropped there.
  auto drop = [](QWidget* target, const QString& file) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(file)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
  };
  drop(Edit("editOutputFile"), "/tmp/out.bin");
  EXPECT_EQ(Edit("editOutputFile")->text(), "/tmp/out.bin");
  drop(&window, "/tmp/in.bin");
  EXPECT_EQ(Edit("editInputFile")->text(), "/tmp/in.bin");
  drop(Edit("editEncryptionKey"), "/tmp/other.bin");
  EXPECT_EQ(Edit("editInputFile")->text(), "/tmp/other.bin");
  EXPECT_EQ(Edit("editEncryptionKey")->text(), "");
}

// Receives the "mailto:" links the program asks the desktop to open.
class TMailCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  void open(const QUrl& url) { urls << url; }
};

TEST_F(WindowTest, AboutBoxIsOneModelessBlackWindow) {
  auto* aboutButton = Find<QPushButton>("kbtnAbout");
  QTest::mouseClick(aboutButton, Qt::LeftButton);
  QTest::mouseClick(aboutButton, Qt::LeftButton);
  int boxes = 0;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (qobject_cast<TfrmAbout*>(top) && top->isVisible()) ++boxes;
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(window.isEnabled());

  EXPECT_EQ(about.size(), QSize(271, 127));
  EXPECT_EQ(about.minimumSize(), about.maximumSize());
  EXPECT_LE((about.frameGeometry().center() - window.frameGeometry().center()).manhattanLength(), 1)
      << "centred over the main window";
  EXPECT_TRUE(about.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(about.palette().color(QPalette::Window), QColor(Qt::black));

  struct Item {
    const char* name;
    QRect geometry;  // in the client area
    QString text;
    int pixelSize;
    QColor colour;  // invalid: a readable link colour
  };
  const Item items[] = {
      {"lblTitle", {53, 8, 158, 19}, "Vexo v1.1", 16, QColor(0, 0x80, 0)},
      {"lblAbout", {9, 40, 85, 13}, "", 11, Qt::white},
      {"lblContact", {8, 56, 115, 13}, TfrmAbout::ContactAddress, 11, QColor()},
      {"lblFreeware", {8, 80, 126, 13}, "This program is freeware !", 11, Qt::white},
  };
  const QPoint client(TfrmAbout::FrameWidth, TfrmAbout::FrameWidth + TfrmAbout::CaptionHeight);
  for (const Item& item : items) {
    SCOPED_TRACE(item.name);
    auto* label = FindInAbout<QLabel>(item.name);
    ASSERT_NE(label, nullptr);
    // A label may grow to its text where a stand-in font is wider.
    const QRect designed = item.geometry.translated(client);
    EXPECT_EQ(label->pos(), designed.topLeft());
    EXPECT_EQ(label->height(), designed.height());
    EXPECT_GE(label->width(), designed.width());
    EXPECT_GE(label->width(), label->sizeHint().width());
    if (!item.text.isEmpty()) {
      EXPECT_EQ(label->text(), item.text);
    }
    EXPECT_EQ(label->font().pixelSize(), item.pixelSize);
    const QColor colour = label->palette().color(QPalette::WindowText);
    if (item.colour.isValid()) {
      EXPECT_EQ(colour, item.colour);
    } else {
      // A link colour, blue as links are, that reads well on black.
      EXPECT_GE(ContrastRatio(colour, Qt::black), 4.5) << colour.name().toStdString();
      EXPECT_GT(colour.blue(), colour.red()) << colour.name().toStdString();
    }
  }
  EXPECT_TRUE(FindInAbout<QLabel>("lblTitle")->font().bold());
  EXPECT_TRUE(FindInAbout<QLabel>("lblContact")->font().underline());
  auto* close = FindInAbout<QPushButton>("btnClose");
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->geometry(), QRect(184, 72, 75, 25).translated(client));
  EXPECT_EQ(close->text(), "&Close");

  TMailCatcher catcher;
  QDesktopServices::setUrlHandler("mailto", &catcher, "open");
  QTest::mouseClick(FindInAbout<QLabel>("lblContact"), Qt::LeftButton);
  QDesktopServices::unsetUrlHandler("mailto");
  EXPECT_EQ(catcher.urls, QList<QUrl>({QUrl("mailto:" + TfrmAbout::ContactAddress)}));

  QTest::mouseClick(close, Qt::LeftButton);
  EXPECT_FALSE(about.isVisible());
  QTest::mouseClick(aboutButton, Qt::LeftButton);
  EXPECT_TRUE(about.isVisible());
}

bool HasYellow(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 200 && c.green() > 200 && c.blue() < 80) return true;
    }
  return false;
}

TEST_F(WindowTest, CloseButtonTurnsYellowUnderTheMouse) {
  // Clear of the main window, which would take the mouse where they overlap.
  about.move(window.frameGeometry().topLeft() - QPoint(0, about.height() + 20));
  about.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
  auto* close = FindInAbout<QPushButton>("btnClose");
  ASSERT_NE(close, nullptr);
  QTest::mouseMove(&about, QPoint(5, 60));
  EXPECT_FALSE(HasYellow(close->grab().toImage()));
  QTest::mouseMove(close, close->rect().center());
  EXPECT_TRUE(HasYellow(close->grab().toImage()));
  QTest::mouseMove(&about, QPoint(5, 60));
  EXPECT_FALSE(HasYellow(close->grab().toImage()));
}

TEST_F(WindowTest, ExitEndsTheProgramWhileTheAboutBoxIsShown) {
  bool aboutShown = false;
  QTimer::singleShot(0, [&] {
    QTest::mouseClick(Find<QPushButton>("kbtnAbout"), Qt::LeftButton);
    aboutShown = about.isVisible();
    QTest::mouseClick(Find<QPushButton>("kbtnExit"), Qt::LeftButton);
  });
  EXPECT_TRUE(RunUntilQuit());
  EXPECT_TRUE(aboutShown);
}

TEST_F(WindowTest, ClosingTheMainWindowEndsTheProgramWhileTheAboutBoxIsShown) {
  QTimer::singleShot(0, [&] {
    QTest::mouseClick(Find<QPushButton>("kbtnAbout"), Qt::LeftButton);
    window.close();
  });
  EXPECT_TRUE(RunUntilQuit());
}

TEST_F(WindowTest, ScreenshotsOfBothWindows) {
  Fill("/home/user/report.pdf", "/home/user/report.pdf.vexo", "secret words", "IDEA");
  const QImage main = window.grab().toImage();
  EXPECT_EQ(main.size(), QSize(478, 165));
  ASSERT_TRUE(main.save(QStringLiteral(VEXO_SCREENSHOT_DIR "/vexo_main_window.png")));

  about.show();
  const QImage box = about.grab().toImage();
  EXPECT_EQ(box.size(), QSize(271, 127));
  // The caption is drawn: white text on black across the top.
  bool white = false;
  for (int x = 0; x < box.width(); ++x)
    for (int y = TfrmAbout::FrameWidth; y < TfrmAbout::FrameWidth + TfrmAbout::CaptionHeight; ++y)
      white = white || box.pixelColor(x, y) == QColor(Qt::white);
  EXPECT_TRUE(white);
  EXPECT_EQ(box.pixelColor(box.width() / 2, box.height() - 8), QColor(Qt::black));
  ASSERT_TRUE(box.save(QStringLiteral(VEXO_SCREENSHOT_DIR "/vexo_about_box.png")));
}

QPalette DarkPalette() {
  QPalette dark;
  const QColor window(0x2D, 0x2D, 0x2D), base(0x1E, 0x1E, 0x1E), text(0xE8, 0xE8, 0xE8);
  for (const auto& [role, colour] :
       {std::pair{QPalette::Window, window}, std::pair{QPalette::WindowText, text}, std::pair{QPalette::Base, base},
        std::pair{QPalette::Text, text}, std::pair{QPalette::Button, window}, std::pair{QPalette::ButtonText, text}})
    dark.setColor(role, colour);
  return dark;
}

// The strongest contrast of any pixel of Image, laid over Ground, against it.
double BestContrast(const QImage& image, const QColor& ground) {
  double best = 1;
  const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < pixels.height(); ++y)
    for (int x = 0; x < pixels.width(); ++x) {
      const QColor c = pixels.pixelColor(x, y);
      const double a = c.alphaF();
      const QColor over(qRound(c.red() * a + ground.red() * (1 - a)), qRound(c.green() * a + ground.green() * (1 - a)),
                        qRound(c.blue() * a + ground.blue() * (1 - a)));
      best = std::max(best, ContrastRatio(over, ground));
    }
  return best;
}

// In a light and in a dark palette, the pictures and the radio buttons'
// circles stand out from what they are drawn on (3:1, as guidelines ask of
// the parts of controls); the pictures follow a change of palette.
TEST_F(WindowTest, PicturesAndRadioCirclesShowInLightAndDarkPalettes) {
  const QPalette light = QApplication::style()->standardPalette();
  for (const auto& [name, palette] : {std::pair{"light", light}, std::pair{"dark", DarkPalette()}}) {
    SCOPED_TRACE(name);
    window.setPalette(palette);
    const QColor ground = palette.color(QPalette::Window), base = palette.color(QPalette::Base);
    auto* eye = window.findChild<QAction*>("actRevealKey");
    ASSERT_NE(eye, nullptr);
    for (const bool revealed : {false, true}) {
      eye->setChecked(revealed);
      EXPECT_GE(BestContrast(eye->icon().pixmap(16, 16).toImage(), base), 3.0) << "the eye, revealed " << revealed;
    }
    eye->setChecked(false);
    for (const char* button : {"sbtnBrowseInputFile", "sbtnBrowseOutputFile"})
      EXPECT_GE(BestContrast(Find<QToolButton>(button)->icon().pixmap(16, 16).toImage(), ground), 3.0) << button;
    for (const char* radio : {"rbEncrypt", "rbDecrypt"}) {
      auto* button = Find<QRadioButton>(radio);
      QStyleOptionButton option;
      option.initFrom(button);
      const QRect circle = button->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button);
      const QImage shot = button->grab(circle).toImage();
      // The circle's outline, not the mark: the unchecked button counts too.
      EXPECT_GE(BestContrast(shot, ground), 3.0) << radio;
    }
  }
}

// The icon is the built-in SVG, drawn by Qt's SVG plugin: a green padlock on a
// dark rounded square, transparent outside its corners.
TEST_F(WindowTest, WindowCarriesTheProgramIcon) {
  const QImage icon = window.windowIcon().pixmap(64, 64).toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(icon.size(), QSize(64, 64));
  EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0);
  const QColor body = icon.pixelColor(16, 48);
  EXPECT_GT(body.green(), body.red() + 60);
  EXPECT_GT(body.green(), body.blue() + 60);
  const QColor ground = icon.pixelColor(6, 32);
  EXPECT_EQ(ground.alpha(), 255);
  EXPECT_LT(ground.lightness(), 64);
  ASSERT_TRUE(icon.save(QStringLiteral(VEXO_SCREENSHOT_DIR "/vexo_icon.png")));
}

}  // namespace
}  // namespace vexo

int main(int argc, char* argv[]) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no display.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  vexo::TFrameworks frameworks;
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("vexo"));
  return RUN_ALL_TESTS();
}

#include "vexo_window_test.moc"
