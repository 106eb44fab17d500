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
class TRunWatch;
class TObject;

// The controls the handlers read or write.
enum class TControl : std::uint8_t {
  editInputFile,
  editOutputFile,
  editEncryptionKey,
  cbAlgorithm,
  lblStatus,
  lblDesc,
  sbtnBrowseInputFile,
  sbtnBrowseOutputFile,
  kbtnProceed,
  kbtnAbout,
  kbtnExit,
  rbEncrypt,
  rbDecrypt,
  kbtnCancel,  // shown in the status row only while a run is on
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
  virtual void SetEnabled(TControl control, bool enabled) = 0;
  virtual void SetVisible(TControl control, bool visible) = 0;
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

  // While a run is on, the program's windows take no input but a request to
  // stop it: the Cancel control, Esc, and closing the main window, which
  // reach kbtnCancelClick and FormCloseQuery.
  virtual void SetRunning(bool running) = 0;
  // Handles what is pending for the windows (painting, stop requests) and
  // returns; called during a run, from the progress reports.
  virtual void ProcessEvents() = 0;
  // Shows how far a coding run is, with Words (percentage and time left)
  // when there are any; HideProgress takes the display away again.
  virtual void ShowProgress(std::int64_t current, std::int64_t maximal, const std::string& words) = 0;
  virtual void HideProgress() = 0;

  virtual void ShowAbout() = 0;  // modeless; brought to the front when shown
  virtual void Terminate() = 0;  // ends the application
  virtual void CloseWindow() = 0;  // closes the main window, which ends the application

  virtual bool FileExists(const std::string& name) const = 0;
  virtual std::string ProgramFolder() const = 0;
  // Whether the user may create files in Folder.
  virtual bool FolderWritable(const std::string& folder) const = 0;
  virtual std::string HomeFolder() const = 0;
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
  static constexpr std::string_view StatusCancelled = "Status: Cancelled.";
  static constexpr std::string_view CancelledUnchanged = "Cancelled. The output file was left unchanged.";
  static constexpr std::string_view CancelledPartly = "Cancelled. The output file holds only the part coded before the stop.";

  // During a coding run, progress is shown at most every ProgressInterval,
  // and the windows handle their events at most every ResponseInterval:
  // often enough that a stop request or a repaint never waits noticeably, rarely
  // enough that the coding hardly pays for it. Runs longer than WordsAfter
  // show their percentage and the time left in words.
  static constexpr std::chrono::milliseconds ProgressInterval{250};
  static constexpr std::chrono::milliseconds ResponseInterval{20};
  static constexpr std::chrono::milliseconds WordsAfter{1000};
  // What the window's stop requests carry to the framework's cancellation
  // (a signal number there; no signal here).
  static constexpr int StopRequest = -1;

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
  // Asks a coding run to stop at its next chunk; nothing when none is on.
  void kbtnCancelClick();
  // The main window is asked to close: false during a run, which is then
  // asked to stop and the window closed once it has.
  bool FormCloseQuery();
  // The cipher manager's progress reports during Proceed.
  void cmProgress(TObject* sender, std::int64_t current, std::int64_t maximal);

  bool Running() const noexcept { return running_; }

  // "42%, 12 s left" for Current of Maximal bytes coded in Elapsed; empty
  // where nothing can be said yet.
  static std::string ProgressWords(std::int64_t current, std::int64_t maximal, std::chrono::nanoseconds elapsed);

 private:
  void ApplyProceedRule();
  void SetRunning(bool running);
  void SetText(TControl control, std::string_view text);
  void ReportUnexpected(const std::exception& error);
  void ReportCancelled(const std::exception& stop, bool outputUnchanged);
  std::string StartFolder(TControl field) const;
  void ChooseFile(TDialog dialog, TControl field);
  // Watch, when given, follows the run (a check record's).
  void CodeFiles(void (TCipherManager::*code)(const std::string&, const std::string&, TRunWatch*),
                 TRunWatch* watch = nullptr);
  void Decrypt(const std::string& passphrase);

  IVexoView& view_;
  std::chrono::steady_clock::time_point runStart_{};
  std::chrono::steady_clock::time_point lastProgress_{};
  std::chrono::steady_clock::time_point lastEvents_{};
  bool progressShown_ = false;
  bool running_ = false;
  bool closeRequested_ = false;
};

}  // namespace vexo
