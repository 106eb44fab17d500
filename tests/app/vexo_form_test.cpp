// The main window's handlers, driven through a fake of the toolkit.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/unit_vexo.h"
#include "ciphers/gost.h"
#include "ciphers/registrations.h"
#include "ciphers/tea.h"
#include "managers/check_record.h"
#include "managers/cipher_manager.h"
#include "protection/cancel.h"
#include "support/temp_dir.h"

namespace vexo {
namespace {

using testing::Pattern;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

struct TMessage {
  std::string text;
  TMsgKind kind;
  std::string details;
  TCursor cursor;       // the cursor while the box was up
  bool progressShown;   // whether the progress display was still up
};

// A toolkit that keeps the controls' state in memory. Like a real one, it
// runs an edit's change handler when the edit's text is set.
class TFakeView : public IVexoView {
 public:
  TfrmVexo* form = nullptr;
  std::map<TControl, std::string> texts;
  std::map<TControl, bool> enabled;
  bool encrypt = true;
  std::vector<TMessage> messages;
  // What the "user" picks in the next dialog run; nullopt cancels it.
  std::optional<std::string> dialogChoice;
  std::map<TDialog, std::string> fileNames, initialDirs, namesAtExecute;
  TCursor cursor = TCursor::crDefault;
  std::vector<std::pair<std::int64_t, std::int64_t>> progress;
  std::vector<std::string> words;  // beside each progress report shown
  bool progressShown = false;
  std::vector<TControl> enabledDuringRun;  // controls seen enabled while the progress was shown
  std::map<TControl, bool> visible;
  bool running = false;
  bool runningWithMessage = false;  // whether a box came up while the view was running
  int eventsProcessed = 0;
  // What the "person" does when the windows handle their events during a run.
  std::function<void()> duringRun;
  bool closed = false;
  std::string programFolder = "/opt/vexo";
  bool programFolderWritable = true;
  std::string homeFolder = "/home/person";

  // Types into a control as a user would.
  void Type(TControl control, const std::string& text) { SetText(control, text); }

  std::string Text(TControl control) const override {
    auto it = texts.find(control);
    return it == texts.end() ? std::string() : it->second;
  }
  void SetText(TControl control, const std::string& text) override {
    texts[control] = text;
    switch (control) {
      case TControl::editInputFile: form->editInputFileChange(); break;
      case TControl::editOutputFile: form->editOutputFileChange(); break;
      case TControl::editEncryptionKey: form->editEncryptionKeyChange(); break;
      case TControl::cbAlgorithm: form->cbAlgorithmChange(); break;
      default: break;
    }
  }
  void SetEnabled(TControl control, bool on) override { enabled[control] = on; }
  void SetVisible(TControl control, bool on) override { visible[control] = on; }
  bool Checked(TControl radio) const override { return (radio == TControl::rbEncrypt) == encrypt; }
  void ShowMessage(const std::string& text, TMsgKind kind, const std::string& details) override {
    messages.push_back({text, kind, details, cursor, progressShown});
    runningWithMessage = runningWithMessage || running;
  }
  void SetDialogFileName(TDialog dialog, const std::string& name) override { fileNames[dialog] = name; }
  void SetDialogInitialDir(TDialog dialog, const std::string& folder) override { initialDirs[dialog] = folder; }
  void ExecuteDialog(TDialog dialog) override {
    namesAtExecute[dialog] = fileNames[dialog];
    if (dialogChoice) fileNames[dialog] = *dialogChoice;
  }
  std::string DialogFileName(TDialog dialog) const override { return fileNames.at(dialog); }
  TCursor Cursor() const override { return cursor; }
  void SetCursor(TCursor c) override { cursor = c; }
  void SetRunning(bool on) override { running = on; }
  void ProcessEvents() override {
    ++eventsProcessed;
    if (duringRun) duringRun();
  }
  void ShowProgress(std::int64_t current, std::int64_t maximal, const std::string& shownWords) override {
    progress.emplace_back(current, maximal);
    words.push_back(shownWords);
    for (auto [control, on] : enabled)
      if (on) enabledDuringRun.push_back(control);
    progressShown = true;
  }
  void HideProgress() override { progressShown = false; }
  void ShowAbout() override {}
  void Terminate() override {}
  void CloseWindow() override { closed = true; }
  bool FileExists(const std::string& name) const override { return std::filesystem::is_regular_file(name); }
  std::string ProgramFolder() const override { return programFolder; }
  bool FolderWritable(const std::string& folder) const override {
    return folder == programFolder ? programFolderWritable : true;
  }
  std::string HomeFolder() const override { return homeFolder; }
};

class FormTest : public ::testing::Test {
 protected:
  FormTest() : form(view) {
    view.form = &form;
    form.FormCreate();
  }

  bool ProceedEnabled() const { return view.enabled.at(TControl::kbtnProceed); }
  TCipherManager& cm() { return form.cm; }
  std::string Desc() const { return view.Text(TControl::lblDesc); }
  const TMessage& LastMessage() const { return view.messages.back(); }

  // Fills the window for coding Input into Output.
  void Fill(const std::string& input, const std::string& output, const std::string& key, const std::string& algorithm) {
    view.Type(TControl::editInputFile, input);
    view.Type(TControl::editOutputFile, output);
    view.Type(TControl::editEncryptionKey, key);
    view.Type(TControl::cbAlgorithm, algorithm);
  }

  TFakeView view;
  TfrmVexo form;
  TempDir dir;
};

TEST_F(FormTest, StartsWaitingWithProceedDisabled) {
  EXPECT_FALSE(ProceedEnabled());
  EXPECT_EQ(view.Text(TControl::lblStatus), "Status: Waiting...");
  EXPECT_EQ(Desc(), "Select any algorithm to view its description");
  EXPECT_TRUE(view.messages.empty());
}

// The window's stored settings choose GOST in cmCTS; files coded before any
// algorithm is chosen depend on it.
TEST_F(FormTest, ManagerStartsWithGostInCts) {
  EXPECT_EQ(form.cm.CipherClass(), &TCipher_Gost::StaticClass());
  EXPECT_EQ(form.cm.Mode(), cmCTS);
  EXPECT_EQ(form.cm.Algorithm(), "Gost");
  EXPECT_EQ(form.cm.Description(), "256bit Key");
}

TEST_F(FormTest, ProceedNeedsEveryFieldAndABlankCounts) {
  struct Case {
    const char *input, *output, *key, *algorithm;
    bool enabled;
  };
  const Case cases[] = {
      {"in", "out", "key", "Blowfish", true},
      {" ", " ", " ", " ", true},
      {"", "out", "key", "Blowfish", false},
      {"in", "", "key", "Blowfish", false},
      {"in", "out", "", "Blowfish", false},
      {"in", "out", "key", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << '"' << c.input << "\" \"" << c.output << "\" \"" << c.key << "\" \""
                                      << c.algorithm << '"');
    // Every field's own change handler applies the rule, whichever changes last.
    for (int last = 0; last < 4; ++last) {
      const std::pair<TControl, const char*> fields[] = {{TControl::editInputFile, c.input},
                                                         {TControl::editOutputFile, c.output},
                                                         {TControl::editEncryptionKey, c.key},
                                                         {TControl::cbAlgorithm, c.algorithm}};
      view.texts = {};
      for (int i = 0; i < 4; ++i)
        if (i != last) view.texts[fields[i].first] = fields[i].second;
      view.Type(fields[last].first, fields[last].second);
      EXPECT_EQ(ProceedEnabled(), c.enabled) << "changed last: field " << last;
    }
  }
}

TEST_F(FormTest, KnownNamesShowTheManagersDescription) {
  Fill("in", "out", "key", "IDEA");
  EXPECT_TRUE(ProceedEnabled());
  EXPECT_EQ(Desc(), form.cm.Description());
  EXPECT_EQ(Desc(), "free for non-commercial, 128bit Key");

  // "TEA" reaches its own class, not the one of "TEA extended".
  view.Type(TControl::cbAlgorithm, "TEA");
  EXPECT_EQ(form.cm.CipherClass(), &TCipher_TEA::StaticClass());
  EXPECT_EQ(form.cm.Algorithm(), "TEA");
  EXPECT_EQ(Desc(), "128bit Key");

  // An unregistered name of the list falls back to Blowfish.
  view.Type(TControl::cbAlgorithm, "Rijndael");
  EXPECT_EQ(Desc(), "448bit Key");
  EXPECT_EQ(form.cm.Algorithm(), "Blowfish");
  EXPECT_TRUE(view.messages.empty());
}

TEST_F(FormTest, ClearingTheAlgorithmAsksForOneAndDisablesProceed) {
  Fill("in", "out", "key", "Blowfish");
  ASSERT_TRUE(ProceedEnabled());
  view.Type(TControl::cbAlgorithm, "");
  EXPECT_EQ(Desc(), "Select any algorithm to view its description");
  EXPECT_FALSE(ProceedEnabled());
}

TEST_F(FormTest, CaseOnlyMismatchIsUnknownButCodesWithTheClassTheRegistryFinds) {
  const std::string plain = dir / "plain", coded = dir / "coded";
  WriteFile(plain, Pattern(5000));
  Fill(plain, coded, "pass", "Blowfish");
  const std::string before = form.cm.Algorithm();

  view.Type(TControl::cbAlgorithm, "gost");
  EXPECT_EQ(Desc(), "Unknown algorithm! Choose from box.");
  EXPECT_EQ(form.cm.Algorithm(), before) << "the manager is not touched";
  EXPECT_TRUE(ProceedEnabled());

  form.kbtnProceedClick();
  ASSERT_EQ(LastMessage().text, "Encryption done.");
  EXPECT_EQ(form.cm.CipherClass(), &TCipher_Gost::StaticClass());

  // The file decodes with that class and the same passphrase.
  TCipherManager reference;
  reference.SetCipherClass(form.cm.CipherClass());
  reference.InitKey("pass");
  reference.DecodeFile(coded, dir / "decoded");
  EXPECT_EQ(ReadFile(dir / "decoded"), Pattern(5000));
}

TEST_F(FormTest, BrowsingStartsInTheProgramFolderWithAClearedName) {
  view.fileNames[TDialog::OpenDlg] = "old";
  view.dialogChoice = "/data/chosen.bin";
  form.sbtnBrowseInputFileClick();
  EXPECT_EQ(view.namesAtExecute[TDialog::OpenDlg], "");
  EXPECT_EQ(view.initialDirs[TDialog::OpenDlg], "/opt/vexo");
  EXPECT_EQ(view.Text(TControl::editInputFile), "/data/chosen.bin");

  // A cancelled dialog changes nothing.
  view.dialogChoice.reset();
  form.sbtnBrowseInputFileClick();
  form.sbtnBrowseOutputFileClick();
  EXPECT_EQ(view.Text(TControl::editInputFile), "/data/chosen.bin");
  EXPECT_EQ(view.Text(TControl::editOutputFile), "");
  EXPECT_EQ(view.initialDirs[TDialog::SaveDlg], "/opt/vexo");
  EXPECT_TRUE(view.messages.empty());
}

// A program folder the user may write in (a build, a portable folder) is
// where both dialogs start; an installed program's is not: there each starts
// in the folder of the file its field names, else in the home folder.
TEST_F(FormTest, DialogsStartInTheProgramFolderOnlyWhereTheUserMayWrite) {
  std::filesystem::create_directory(dir / "files");
  const std::string cwd = std::filesystem::current_path().string();
  struct Case {
    bool writable;
    std::string field, folder;
  };
  const Case cases[] = {
      {true, dir / "files/report.pdf", "/opt/vexo"},
      {true, "", "/opt/vexo"},
      {false, dir / "files/report.pdf", dir / "files"},
      {false, dir / "files/not yet there.pdf", dir / "files"},
      {false, dir / "files", dir.path().string()},
      {false, dir / "missing/report.pdf", "/home/person"},
      {false, "", "/home/person"},
      {false, "report.pdf", cwd},
  };
  view.dialogChoice.reset();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.writable ? "writable " : "read-only ") << '"' << c.field << '"');
    view.programFolderWritable = c.writable;
    view.Type(TControl::editInputFile, c.field);
    view.Type(TControl::editOutputFile, c.field);
    view.initialDirs.clear();
    form.sbtnBrowseInputFileClick();
    form.sbtnBrowseOutputFileClick();
    EXPECT_EQ(view.initialDirs[TDialog::OpenDlg], c.folder);
    EXPECT_EQ(view.initialDirs[TDialog::SaveDlg], c.folder);
  }
  // Each dialog goes by its own field.
  view.programFolderWritable = false;
  view.Type(TControl::editInputFile, dir / "files/in.bin");
  view.Type(TControl::editOutputFile, "");
  form.sbtnBrowseInputFileClick();
  form.sbtnBrowseOutputFileClick();
  EXPECT_EQ(view.initialDirs[TDialog::OpenDlg], dir / "files");
  EXPECT_EQ(view.initialDirs[TDialog::SaveDlg], "/home/person");
}

TEST_F(FormTest, SaveDialogRefusesAnExistingFile) {
  const std::string existing = dir / "existing";
  WriteFile(existing, {1, 2, 3});
  view.Type(TControl::editOutputFile, "previous");

  view.dialogChoice = existing;
  form.sbtnBrowseOutputFileClick();
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(LastMessage().text, "Output file exists! Type new filename.");
  EXPECT_EQ(LastMessage().kind, TMsgKind::mtError);
  EXPECT_EQ(view.Text(TControl::editOutputFile), "previous");

  view.dialogChoice = dir / "new";
  form.sbtnBrowseOutputFileClick();
  EXPECT_EQ(view.Text(TControl::editOutputFile), dir / "new");
  EXPECT_EQ(view.messages.size(), 1u);
}

TEST_F(FormTest, EncryptThenDecryptRestoresTheFile) {
  const std::string plain = dir / "plain", coded = dir / "coded", decoded = dir / "decoded";
  const auto data = Pattern(3 * 4096 + 123);
  WriteFile(plain, data);

  // A passphrase of one blank is a passphrase.
  Fill(plain, coded, " ", "Blowfish");
  ASSERT_TRUE(ProceedEnabled());
  form.kbtnProceedClick();
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(LastMessage().text, "Encryption done.");
  EXPECT_EQ(LastMessage().kind, TMsgKind::mtWarning);
  EXPECT_EQ(LastMessage().cursor, TCursor::crHourGlass) << "the box comes before the cursor is restored";
  EXPECT_FALSE(LastMessage().progressShown);
  EXPECT_EQ(view.cursor, TCursor::crDefault);
  EXPECT_EQ(view.Text(TControl::lblStatus), "Status: Waiting...");

  const auto ciphertext = ReadFile(coded);
  EXPECT_EQ(ciphertext.size(), data.size());
  EXPECT_NE(ciphertext, data);
  // The key text is the blank itself.
  TCipherManager reference;
  reference.SetAlgorithm("Blowfish");
  reference.InitKey(" ");
  reference.EncodeFile(plain, dir / "reference");
  EXPECT_EQ(ReadFile(dir / "reference"), ciphertext);

  view.encrypt = false;
  view.Type(TControl::editInputFile, coded);
  view.Type(TControl::editOutputFile, decoded);
  form.kbtnProceedClick();
  EXPECT_EQ(LastMessage().text, "Decryption done.");
  EXPECT_EQ(LastMessage().kind, TMsgKind::mtWarning);
  EXPECT_EQ(ReadFile(decoded), data);
}

// A check record beside the input, as vexo-cli writes it, refuses a wrong
// passphrase, another algorithm and a changed file, each in the error box
// with its reason, before the output is written.
TEST_F(FormTest, DecryptionUsesACheckRecordBesideTheInput) {
  const std::string plain = dir / "plain", coded = dir / "coded", decoded = dir / "decoded";
  const auto data = Pattern(3 * 4096 + 123);
  WriteFile(plain, data);
  {
    TCipherManager writer;
    writer.SetAlgorithm("Blowfish");
    writer.InitKey("open sesame");
    TCheckRecordWriter record(NewCheckRecord("Blowfish", cmCTS, "RipeMD256", 1000), "open sesame",
                              coded + std::string(CheckRecordSuffix));
    writer.EncodeFile(plain, coded, &record);
  }
  view.encrypt = false;
  const auto refused = [&](const std::string& key, const std::string& algorithm, const std::string& reason) {
    SCOPED_TRACE(reason);
    Fill(coded, decoded, key, algorithm);
    form.kbtnProceedClick();
    EXPECT_EQ(LastMessage().text, "Unexpected error!");
    EXPECT_EQ(LastMessage().kind, TMsgKind::mtError);
    EXPECT_EQ(LastMessage().details, reason);
    EXPECT_FALSE(std::filesystem::exists(decoded));
  };
  refused("open sesame!", "Blowfish", "wrong passphrase for " + coded + " (its check record says so)");
  refused("open sesame", "Twofish",
          coded + " was encrypted with Blowfish (its check record says so), not with Twofish");
  auto changed = ReadFile(coded);
  changed[4096] ^= 1;
  WriteFile(coded + ".changed", changed);
  std::filesystem::copy_file(coded + ".vxcheck", coded + ".changed.vxcheck");
  Fill(coded + ".changed", decoded, "open sesame", "Blowfish");
  form.kbtnProceedClick();
  EXPECT_EQ(LastMessage().details, coded + ".changed has changed since it was encrypted; " + decoded + " left unchanged");
  EXPECT_FALSE(std::filesystem::exists(decoded));

  Fill(coded, decoded, "open sesame", "Blowfish");
  form.kbtnProceedClick();
  EXPECT_EQ(LastMessage().text, "Decryption done.");
  EXPECT_EQ(ReadFile(decoded), data);
  EXPECT_TRUE(std::filesystem::exists(coded + ".vxcheck")) << "the window removes no record";
}

TEST_F(FormTest, MissingInputIsAnUnexpectedErrorWithItsReason) {
  view.cursor = TCursor::crDefault;
  Fill(dir / "missing", dir / "out", "key", "Blowfish");
  form.kbtnProceedClick();
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(LastMessage().text, "Unexpected error!");
  EXPECT_EQ(LastMessage().kind, TMsgKind::mtError);
  EXPECT_NE(LastMessage().details.find("missing"), std::string::npos) << LastMessage().details;
  EXPECT_FALSE(LastMessage().progressShown);
  EXPECT_EQ(view.cursor, TCursor::crDefault);
  EXPECT_EQ(view.Text(TControl::lblStatus), "Status: Waiting...");
}

TEST_F(FormTest, ProgressIsShownWhileCodingAndPacedByTheClock) {
  const std::string plain = dir / "plain";
  const std::int64_t size = 10 * 4096;
  WriteFile(plain, Pattern(size));
  // A clock that moves 100 ms per reading: every third chunk report is shown.
  auto now = std::chrono::steady_clock::time_point{};
  form.Clock = [&now] { return now += std::chrono::milliseconds(100); };
  Fill(plain, dir / "coded", "key", "Blowfish");
  form.kbtnProceedClick();
  ASSERT_EQ(LastMessage().text, "Encryption done.");

  const std::vector<std::pair<std::int64_t, std::int64_t>> expected = {
      {0, size}, {3 * 4096, size}, {6 * 4096, size}, {9 * 4096, size}};
  EXPECT_EQ(view.progress, expected);
  EXPECT_FALSE(view.progressShown);
}

// Every control that takes input is disabled while a run is on, but the one
// that stops it, which is shown only then; afterwards all is as before.
TEST_F(FormTest, OnlyCancelTakesInputWhileARunIsInProgress) {
  const std::string plain = dir / "plain";
  WriteFile(plain, Pattern(5 * 4096));
  auto now = std::chrono::steady_clock::time_point{};
  form.Clock = [&now] { return now += std::chrono::milliseconds(30); };
  bool runningDuringEvents = false, cancelShown = false;
  view.duringRun = [&] {
    runningDuringEvents = view.running && form.Running();
    cancelShown = view.visible[TControl::kbtnCancel];
  };
  for (const std::string& input : {plain, dir / "missing"}) {
    SCOPED_TRACE(input);
    Fill(input, dir / "coded", "key", "Blowfish");
    form.kbtnProceedClick();
    for (TControl control : view.enabledDuringRun) EXPECT_EQ(control, TControl::kbtnCancel);
    EXPECT_FALSE(view.running);
    EXPECT_FALSE(form.Running());
    EXPECT_FALSE(view.runningWithMessage) << "the box comes after the run";
    EXPECT_TRUE(ProceedEnabled());
    for (TControl control : {TControl::editInputFile, TControl::sbtnBrowseInputFile, TControl::editOutputFile,
                             TControl::sbtnBrowseOutputFile, TControl::editEncryptionKey, TControl::cbAlgorithm,
                             TControl::rbEncrypt, TControl::rbDecrypt, TControl::kbtnAbout, TControl::kbtnExit})
      EXPECT_TRUE(view.enabled.at(control)) << static_cast<int>(control);
    EXPECT_FALSE(view.enabled.at(TControl::kbtnCancel));
    EXPECT_FALSE(view.visible.at(TControl::kbtnCancel));
  }
  EXPECT_FALSE(view.progress.empty());
  EXPECT_TRUE(runningDuringEvents);
  EXPECT_TRUE(cancelShown);
  EXPECT_FALSE(view.enabledDuringRun.empty());
}

// A stop request during the run (Cancel, or Esc, which the view turns into
// the same click) ends it at the next chunk: the output stays as it was, no
// temporary file is left, the status and a box say so, and the window is as
// usable as before; the next run is not stopped by the old request.
TEST_F(FormTest, CancelLeavesTheOutputUnchanged) {
  const std::string plain = dir / "plain", coded = dir / "coded";
  WriteFile(plain, Pattern(64 * 4096));
  WriteFile(coded, {7, 7, 7});
  auto now = std::chrono::steady_clock::time_point{};
  form.Clock = [&now] { return now += std::chrono::milliseconds(30); };
  // Counts the chunks reported after the request.
  int chunksAfterCancel = -1;
  cm().OnProgress = [next = cm().OnProgress, &chunksAfterCancel](TObject* sender, std::int64_t current,
                                                                 std::int64_t maximal) {
    if (chunksAfterCancel >= 0 && maximal > 0) ++chunksAfterCancel;
    next(sender, current, maximal);
  };
  view.duringRun = [&] {
    if (chunksAfterCancel < 0 && view.progress.size() >= 3) {
      form.kbtnCancelClick();
      chunksAfterCancel = 0;
    }
  };
  Fill(plain, coded, "key", "Blowfish");
  form.kbtnProceedClick();
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(LastMessage().text, "Cancelled. The output file was left unchanged.");
  EXPECT_EQ(LastMessage().kind, TMsgKind::mtWarning);
  EXPECT_EQ(LastMessage().cursor, TCursor::crHourGlass);
  EXPECT_FALSE(LastMessage().progressShown);
  EXPECT_EQ(chunksAfterCancel, 0) << "the run stops at the next chunk";
  EXPECT_EQ(ReadFile(coded), std::vector<std::uint8_t>({7, 7, 7}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2) << "no temporary left";
  EXPECT_EQ(view.Text(TControl::lblStatus), "Status: Waiting...");
  EXPECT_FALSE(view.closed);
  EXPECT_EQ(CancelRequest(), 0) << "the request goes with its run";

  // The window is usable again, and an old request does not stop a new run.
  view.duringRun = nullptr;
  RequestCancel(TfrmVexo::StopRequest);
  EXPECT_TRUE(ProceedEnabled());
  form.kbtnProceedClick();
  EXPECT_EQ(LastMessage().text, "Encryption done.");
  EXPECT_EQ(ReadFile(coded).size(), 64u * 4096);
}

// The status line says that the run was cancelled while its box is up.
TEST_F(FormTest, StatusSaysCancelledWhileTheBoxIsUp) {
  struct TStatusView : TFakeView {
    std::string statusWithBox;
    void ShowMessage(const std::string& text, TMsgKind kind, const std::string& details) override {
      statusWithBox = Text(TControl::lblStatus);
      TFakeView::ShowMessage(text, kind, details);
    }
  } statusView;
  TfrmVexo statusForm(statusView);
  statusView.form = &statusForm;
  statusForm.FormCreate();
  WriteFile(dir / "plain", Pattern(8 * 4096));
  statusView.duringRun = [&] { statusForm.kbtnCancelClick(); };
  statusForm.Clock = [now = std::chrono::steady_clock::time_point{}]() mutable {
    return now += std::chrono::milliseconds(30);
  };
  statusView.Type(TControl::editInputFile, dir / "plain");
  statusView.Type(TControl::editOutputFile, dir / "coded");
  statusView.Type(TControl::editEncryptionKey, "key");
  statusView.Type(TControl::cbAlgorithm, "TEA");
  statusForm.kbtnProceedClick();
  ASSERT_EQ(statusView.messages.size(), 1u);
  EXPECT_EQ(statusView.statusWithBox, "Status: Cancelled.");
  EXPECT_FALSE(std::filesystem::exists(dir / "coded"));
}

// Closing the window during a run stops it and closes the window once it
// has: no box for a stop that changed nothing. Outside a run the window
// closes at once.
TEST_F(FormTest, ClosingDuringARunCancelsItThenCloses) {
  EXPECT_TRUE(form.FormCloseQuery());
  EXPECT_EQ(CancelRequest(), 0);

  const std::string plain = dir / "plain", coded = dir / "coded";
  WriteFile(plain, Pattern(64 * 4096));
  WriteFile(coded, {1, 2});
  form.Clock = [now = std::chrono::steady_clock::time_point{}]() mutable { return now += std::chrono::milliseconds(30); };
  bool refused = false;
  view.duringRun = [&] {
    if (!refused) refused = !form.FormCloseQuery();
  };
  Fill(plain, coded, "key", "Blowfish");
  form.kbtnProceedClick();
  EXPECT_TRUE(refused);
  EXPECT_TRUE(view.closed);
  EXPECT_TRUE(view.messages.empty());
  EXPECT_EQ(ReadFile(coded), std::vector<std::uint8_t>({1, 2}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

// A file that another hard link names is coded where it is: a stop then
// leaves the chunks coded so far, and the box says so, with how far it got,
// even when the window is closing.
TEST_F(FormTest, CancelAfterCodingInPlaceSaysThePartWritten) {
  const std::string file = dir / "file";
  const auto data = Pattern(64 * 4096);
  WriteFile(file, data);
  std::filesystem::create_hard_link(file, dir / "link");
  form.Clock = [now = std::chrono::steady_clock::time_point{}]() mutable { return now += std::chrono::milliseconds(30); };
  view.duringRun = [&] {
    if (view.progress.size() >= 3) form.FormCloseQuery();
  };
  Fill(file, file, "key", "Blowfish");
  form.kbtnProceedClick();
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(LastMessage().text, "Cancelled. The output file holds only the part coded before the stop.");
  EXPECT_EQ(LastMessage().kind, TMsgKind::mtError);
  EXPECT_NE(LastMessage().details.find("coded in place up to byte"), std::string::npos) << LastMessage().details;
  EXPECT_NE(ReadFile(file), data);
  EXPECT_TRUE(view.closed);
}

TEST_F(FormTest, CancelOutsideARunRequestsNothing) {
  form.kbtnCancelClick();
  EXPECT_EQ(CancelRequest(), 0);
}

// Runs over a second show their percentage and the time left at the rate so
// far; the windows handle their events every ResponseInterval meanwhile.
TEST_F(FormTest, ProgressWordsAfterASecond) {
  using std::chrono::milliseconds;
  using std::chrono::seconds;
  struct Case {
    std::int64_t current, maximal;
    std::chrono::nanoseconds elapsed;
    const char* words;
  };
  const Case cases[] = {
      {50, 100, milliseconds(999), ""},
      {50, 100, seconds(1), "50%, 1 s left"},
      {1, 3, seconds(2), "33%, 4 s left"},
      {10, 100, milliseconds(1100), "10%, 10 s left"},
      {1, 100, seconds(1), "1%, 2 min left"},
      {59, 100, seconds(59), "59%, 41 s left"},
      {1, 1000, seconds(1), "0%, 17 min left"},
      {1, 10000, seconds(1), "0%, 2 h 47 min left"},
      {100, 100, seconds(5), "100%"},
      {0, 100, seconds(5), ""},
      {5, -1, seconds(5), ""},
      {150, 100, seconds(5), "100%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.current << " of " << c.maximal);
    EXPECT_EQ(TfrmVexo::ProgressWords(c.current, c.maximal, c.elapsed), c.words);
  }

  // Through a run: a clock moving 400 ms per reading.
  WriteFile(dir / "plain", Pattern(8 * 4096));
  form.Clock = [now = std::chrono::steady_clock::time_point{}]() mutable { return now += milliseconds(400); };
  Fill(dir / "plain", dir / "coded", "key", "Blowfish");
  form.kbtnProceedClick();
  ASSERT_GE(view.words.size(), 4u);
  EXPECT_EQ(view.words[0], "") << "the first report comes at once";
  EXPECT_EQ(view.words[1], "") << "0.4 s";
  EXPECT_EQ(view.words[2], "25%, 4 s left") << "2 of 8 chunks in 1.2 s: 6 more take 3.6 s";
  EXPECT_EQ(view.eventsProcessed, static_cast<int>(view.progress.size()) + 1) << "every reading is past the interval";
}

}  // namespace
}  // namespace vexo
