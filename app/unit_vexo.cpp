#include "app/unit_vexo.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>

#include "managers/check_record.h"
#include "managers/cipher_manager.h"
#include "protection/cancel.h"

namespace vexo {

namespace {

// The manager's settings as the window's stored form holds them.
constexpr std::string_view StoredManager = "Cipher=TCipher_Gost\nMode=cmCTS\n";

}  // namespace

TfrmVexo::TfrmVexo(IVexoView& view) : cm(*new TCipherManager(this)), view_(view) {
  cm.SetName("cm");
  cm.LoadProperties(StoredManager);
  cm.OnProgress = [this](TObject* sender, std::int64_t current, std::int64_t maximal) {
    cmProgress(sender, current, maximal);
  };
}

// The owned manager goes with the component base.
TfrmVexo::~TfrmVexo() = default;

void TfrmVexo::SetText(TControl control, std::string_view text) { view_.SetText(control, std::string(text)); }

void TfrmVexo::ReportUnexpected(const std::exception& error) {
  view_.ShowMessage(std::string(UnexpectedError), TMsgKind::mtError, error.what());
}

// Proceed is possible once every field holds something; a blank counts.
void TfrmVexo::ApplyProceedRule() {
  using enum TControl;
  const bool filled = !view_.Text(editInputFile).empty() && !view_.Text(editOutputFile).empty() &&
                      !view_.Text(editEncryptionKey).empty() && !view_.Text(cbAlgorithm).empty();
  view_.SetEnabled(kbtnProceed, filled);
}

void TfrmVexo::FormCreate() {
  view_.SetEnabled(TControl::kbtnProceed, false);
  SetText(TControl::lblStatus, StatusWaiting);
  SetText(TControl::lblDesc, DescSelect);
}

void TfrmVexo::editInputFileChange() { ApplyProceedRule(); }
void TfrmVexo::editOutputFileChange() { ApplyProceedRule(); }
void TfrmVexo::editEncryptionKeyChange() { ApplyProceedRule(); }

void TfrmVexo::cbAlgorithmChange() {
  ApplyProceedRule();
  const std::string name = view_.Text(TControl::cbAlgorithm);
  if (name.empty()) {
    SetText(TControl::lblDesc, DescSelect);
    return;
  }
  try {
    // Only a name of the list, letter case included, reaches the manager here.
    if (std::find(AlgorithmNames.begin(), AlgorithmNames.end(), name) != AlgorithmNames.end()) {
      cm.SetAlgorithm(name);
      SetText(TControl::lblDesc, cm.Description());
    } else {
      SetText(TControl::lblDesc, DescUnknown);
    }
  } catch (const std::exception& error) {
    ReportUnexpected(error);
  }
}

// The program's folder where the user may write in it (a program run from its
// build or from a portable folder keeps its files beside it). An installed
// program's folder holds no files of the user's: there the dialog starts
// where the file named in Field is, else in the home folder.
std::string TfrmVexo::StartFolder(TControl field) const {
  std::string program = view_.ProgramFolder();
  if (view_.FolderWritable(program)) return program;
  if (const std::string named = view_.Text(field); !named.empty()) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::absolute(named, error).parent_path();
    if (!error && std::filesystem::is_directory(folder, error)) return folder.string();
  }
  return view_.HomeFolder();
}

// Clears the dialog's file name, sets its start folder and runs it; the name
// stays empty when the dialog is cancelled.
void TfrmVexo::ChooseFile(TDialog dialog, TControl field) {
  view_.SetDialogFileName(dialog, "");
  view_.SetDialogInitialDir(dialog, StartFolder(field));
  view_.ExecuteDialog(dialog);
}

void TfrmVexo::sbtnBrowseInputFileClick() {
  ChooseFile(TDialog::OpenDlg, TControl::editInputFile);
  const std::string name = view_.DialogFileName(TDialog::OpenDlg);
  if (!name.empty()) view_.SetText(TControl::editInputFile, name);
}

void TfrmVexo::sbtnBrowseOutputFileClick() {
  ChooseFile(TDialog::SaveDlg, TControl::editOutputFile);
  const std::string name = view_.DialogFileName(TDialog::SaveDlg);
  if (name.empty()) return;
  if (view_.FileExists(name))
    view_.ShowMessage(std::string(OutputExists), TMsgKind::mtError);
  else
    view_.SetText(TControl::editOutputFile, name);
}

void TfrmVexo::kbtnProceedClick() {
  using enum TControl;
  if (running_) return;  // a run never starts within another
  TCursor saved = TCursor::crDefault;
  try {
    saved = view_.Cursor();
    view_.SetCursor(TCursor::crHourGlass);
    SetText(lblStatus, StatusWorking);
    cm.SetAlgorithm(view_.Text(cbAlgorithm));
    const std::string passphrase = view_.Text(editEncryptionKey);
    cm.InitKey(passphrase);
    if (view_.Checked(rbEncrypt)) {
      CodeFiles(&TCipherManager::EncodeFile);
      view_.ShowMessage(std::string(EncryptionDone), TMsgKind::mtWarning);
    } else if (view_.Checked(rbDecrypt)) {
      Decrypt(passphrase);
      view_.ShowMessage(std::string(DecryptionDone), TMsgKind::mtWarning);
    }
  } catch (const ECancelled& stop) {
    ReportCancelled(stop, stop.OutputUnchanged);
  } catch (const std::exception& error) {
    ReportUnexpected(error);
  }
  view_.SetCursor(saved);
  SetText(lblStatus, StatusWaiting);
  if (closeRequested_) view_.CloseWindow();
}

// A stop that left the output as it was needs no box when the window is
// closing: that is what the person asked for. A stop after part of the
// output was written in place is always reported, with how far it got.
void TfrmVexo::ReportCancelled(const std::exception& stop, bool outputUnchanged) {
  SetText(TControl::lblStatus, StatusCancelled);
  if (outputUnchanged) {
    if (!closeRequested_) view_.ShowMessage(std::string(CancelledUnchanged), TMsgKind::mtWarning);
  } else {
    view_.ShowMessage(std::string(CancelledPartly), TMsgKind::mtError, stop.what());
  }
}

// Codes the input file into the output file. The run is synchronous, on the
// one thread that serves the windows too, as everything else in the
// program: the cipher manager, the framework's progress slot and the
// windows are used from that thread alone, and a failure surfaces where the
// run was started. To stay responsive to a stop request, the progress
// reports hand the windows their pending events now and then; meanwhile
// the windows take no input but that request, and the controls that would
// change the run or start another show that they cannot be used. The
// framework honours the request at its next chunk. The cancellation flag is
// process-wide: a request left over from an earlier run must not stop this
// one, and this run's must not outlive it.
void TfrmVexo::CodeFiles(void (TCipherManager::*code)(const std::string&, const std::string&, TRunWatch*),
                         TRunWatch* watch) {
  ClearCancel();
  progressShown_ = false;
  runStart_ = lastEvents_ = Clock();
  SetRunning(true);
  try {
    (cm.*code)(view_.Text(TControl::editInputFile), view_.Text(TControl::editOutputFile), watch);
  } catch (...) {
    SetRunning(false);
    throw;
  }
  SetRunning(false);
}

// A check record beside the input (as vexo-cli writes it) is used as
// vexo-cli uses it: a cipher, mode or passphrase other than the record's is
// refused before anything is written, and an input that is not the file the
// record was made for leaves the output as it was. The window writes and
// removes no record.
void TfrmVexo::Decrypt(const std::string& passphrase) {
  const std::string input = view_.Text(TControl::editInputFile);
  std::unique_ptr<TCheckRecordCheck> check;
  if (const auto record = ReadRecordBeside(input)) {
    RequireRecordedCoding(*record, *cm.CipherObject(), input, CheckRecordBeside(input));
    check = std::make_unique<TCheckRecordCheck>(*record, passphrase, input, view_.Text(TControl::editOutputFile));
  }
  CodeFiles(&TCipherManager::DecodeFile, check.get());
}

void TfrmVexo::SetRunning(bool running) {
  using enum TControl;
  running_ = running;
  if (running) {
    // The view notes where the focus is before the controls give it up;
    // Cancel is shown first, so the focus can move to it.
    view_.SetRunning(true);
    view_.SetVisible(kbtnCancel, true);
    view_.SetEnabled(kbtnCancel, true);
  } else {
    view_.HideProgress();
    ClearCancel();
  }
  for (TControl control : {editInputFile, sbtnBrowseInputFile, editOutputFile, sbtnBrowseOutputFile,
                           editEncryptionKey, cbAlgorithm, rbEncrypt, rbDecrypt, kbtnAbout, kbtnExit})
    view_.SetEnabled(control, !running);
  if (running) {
    view_.SetEnabled(kbtnProceed, false);
  } else {
    ApplyProceedRule();
    view_.SetEnabled(kbtnCancel, false);
    view_.SetVisible(kbtnCancel, false);
    view_.SetRunning(false);
  }
}

void TfrmVexo::cmProgress(TObject*, std::int64_t current, std::int64_t maximal) {
  const auto now = Clock();
  // The closing (0, 0) report carries nothing to show; the display goes with
  // the run. A negative maximum: the input's size is not known.
  if (maximal != 0 && (!progressShown_ || now - lastProgress_ >= ProgressInterval)) {
    progressShown_ = true;
    lastProgress_ = now;
    view_.ShowProgress(current, maximal, ProgressWords(current, maximal, now - runStart_));
  }
  if (now - lastEvents_ >= ResponseInterval) {
    lastEvents_ = now;
    view_.ProcessEvents();
  }
}

std::string TfrmVexo::ProgressWords(std::int64_t current, std::int64_t maximal, std::chrono::nanoseconds elapsed) {
  using namespace std::chrono;
  if (maximal <= 0 || current <= 0 || elapsed < WordsAfter) return {};
  current = std::min(current, maximal);
  const auto percent = current * 100 / maximal;
  // The rest at the rate so far, to the next whole second.
  const auto rest = static_cast<long double>(maximal - current) / static_cast<long double>(current);
  const auto left = static_cast<std::int64_t>(std::ceil(rest * duration<long double>(elapsed).count()));
  std::string words = std::to_string(percent) + "%";
  if (left <= 0) return words;
  if (left < 60) return words + ", " + std::to_string(left) + " s left";
  const std::int64_t minutes = (left + 59) / 60;
  if (minutes < 60) return words + ", " + std::to_string(minutes) + " min left";
  return words + ", " + std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min left";
}

void TfrmVexo::kbtnAboutClick() { view_.ShowAbout(); }

void TfrmVexo::kbtnExitClick() { view_.Terminate(); }

void TfrmVexo::kbtnCancelClick() {
  if (running_) RequestCancel(StopRequest);
}

bool TfrmVexo::FormCloseQuery() {
  if (!running_) return true;
  closeRequested_ = true;
  RequestCancel(StopRequest);
  return false;
}

}  // namespace vexo
