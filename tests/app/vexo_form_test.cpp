// The main window's handlers, driven through a fake of the toolkit.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/unit_vexo.h"
#include "ciphers/gost.h"
#include "ciphers/registrations.h"
#include "ciphers/tea.h"
#include "managers/cipher_manager.h"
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
  bool progressShown = false;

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
  void SetEnabled(TControl button, bool on) override { enabled[button] = on; }
  bool Checked(TControl radio) const override { return (radio == TControl::rbEncrypt) == encrypt; }
  void ShowMessage(const std::string& text, TMsgKind kind, const std::string& details) override {
    messages.push_back({text, kind, details, cursor, progressShown});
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
  void ShowProgress(std::int64_t current, std::int64_t maximal) override {
    progress.emplace_back(current, maximal);
    progressShown = true;
  }
  void HideProgress() override { progressShown = false; }
  void ShowAbout() override {}
  void Terminate() override {}
  bool FileExists(const std::string& name) const override { return std::filesystem::is_regular_file(name); }
  std::string ProgramFolder() const override { return "/opt/vexo"; }
};

class FormTest : public ::testing::Test {
 protected:
  FormTest() : form(view) {
    view.form = &form;
    form.FormCreate();
  }

  bool ProceedEnabled() const { return view.enabled.at(TControl::kbtnProceed); }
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

}  // namespace
}  // namespace vexo
