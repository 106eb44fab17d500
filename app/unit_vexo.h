// The main window's logic: its event handlers over a small set of
// user-interface operations, so that any toolkit can show the window. The
// toolkit's window implements IVexoView and forwards its widgets' events to
// the handlers of TfrmVexo.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "managers/algorithm_names.h"
#include "managers/component.h"

namespace vexo {

class TCipherManager;
class TObject;

// The controls the handlers read or write.
enum class TControl : std::uint8_t {
  editInputFile,
  editOutputFile,
  editEncryptionKey,
  cbAlgorithm,
  lblStatus,
  lblDesc,
  kbtnProceed,
  kbtnAbout,
  kbtnExit,
  rbEncrypt,
  rbDecrypt,
};

enum class TDialog : std::uint8_t { OpenDlg, SaveDlg };

// The two kinds of message box: symbol and title "Warning" or "Error".
enum class TMsgKind : std::uint8_t { mtWarning, mtError };

enum class TCursor : std::uint8_t { crDefault, crHourGlass };

// What the window needs from the toolkit.
class IVexoView {
 public:
  virtual ~IVexoView() = default;

  // Edits, labels and the combo box. Setting an edit's or the combo box's
  // text runs its change handler, as a user's change would.
  virtual std::string Text(TControl control) const = 0;
  virtual void SetText(TControl control, const std::string& text) = 0;
  virtual void SetEnabled(TControl button, bool enabled) = 0;
  virtual bool Checked(TControl radio) const = 0;

  // A modal box with one "OK" button. Details, when given, are offered on
  // request beside the text.
  virtual void ShowMessage(const std::string& text, TMsgKind kind, const std::string& details = {}) = 0;

  // File dialogs: the file name is set before and read after Execute; a
  // cancelled dialog leaves it as it was.
  virtual void SetDialogFileName(TDialog dialog, const std::string& name) = 0;
  virtual void SetDialogInitialDir(TDialog dialog, const std::string& folder) = 0;
  virtual void ExecuteDialog(TDialog dialog) = 0;
  virtual std::string DialogFileName(TDialog dialog) const = 0;

  // The mouse cursor shown over all of the program's windows.
  virtual TCursor Cursor() const = 0;
  virtual void SetCursor(TCursor cursor) = 0;

  // Shows how far a coding run is and repaints the windows, user input still
  // excluded; HideProgress takes the display away again.
  virtual void ShowProgress(std::int64_t current, std::int64_t maximal) = 0;
  virtual void HideProgress() = 0;

  virtual void ShowAbout() = 0;  // modeless; brought to the front when shown
  virtual void Terminate() = 0;  // ends the application

  virtual bool FileExists(const std::string& name) const = 0;
  virtual std::string ProgramFolder() const = 0;
};

// The window's form: it owns the cipher manager `cm` and holds the handlers.
class TfrmVexo : public TComponent {
 public:
  // The algorithm names offered in the combo box, in their (sorted) order.
  static constexpr const auto& AlgorithmNames = KnownAlgorithmNames;

  static constexpr std::string_view StatusWaiting = "Status: Waiting...";
  static constexpr std::string_view StatusWorking = "Status: Working...";
  static constexpr std::string_view DescSelect = "Select any algorithm to view its description";
  static constexpr std::string_view DescUnknown = "Unknown algorithm! Choose from box.";
  static constexpr std::string_view OutputExists = "Output file exists! Type new filename.";
  static constexpr std::string_view EncryptionDone = "Encryption done.";
  static constexpr std::string_view DecryptionDone = "Decryption done.";
  static constexpr std::string_view UnexpectedError = "Unexpected error!";

  // Progress is shown at most this often during a coding run.
  static constexpr std::chrono::milliseconds ProgressInterval{250};

  explicit TfrmVexo(IVexoView& view);
  ~TfrmVexo() override;

  TCipherManager& cm;

  // The clock that paces the progress display; replaceable for tests.
  std::function<std::chrono::steady_clock::time_point()> Clock = std::chrono::steady_clock::now;

  void FormCreate();
  void editInputFileChange();
  void editOutputFileChange();
  void editEncryptionKeyChange();
  void cbAlgorithmChange();
  void sbtnBrowseInputFileClick();
  void sbtnBrowseOutputFileClick();
  void kbtnProceedClick();
  void kbtnAboutClick();
  void kbtnExitClick();
  // The cipher manager's progress reports during Proceed.
  void cmProgress(TObject* sender, std::int64_t current, std::int64_t maximal);

 private:
  void ApplyProceedRule();
  void SetRunButtonsEnabled(bool enabled);
  void SetText(TControl control, std::string_view text);
  void ReportUnexpected(const std::exception& error);
  void ChooseFile(TDialog dialog);
  void CodeFiles(void (TCipherManager::*code)(const std::string&, const std::string&));

  IVexoView& view_;
  std::chrono::steady_clock::time_point lastProgress_{};
  bool progressShown_ = false;
};

}  // namespace vexo
