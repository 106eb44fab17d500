#include "app/unit_vexo.h"

#include <algorithm>
#include <exception>

#include "managers/cipher_manager.h"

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

// Clears the dialog's file name, starts it in the program's folder and runs
// it; the name stays empty when the dialog is cancelled.
void TfrmVexo::ChooseFile(TDialog dialog) {
  view_.SetDialogFileName(dialog, "");
  view_.SetDialogInitialDir(dialog, view_.ProgramFolder());
  view_.ExecuteDialog(dialog);
}

void TfrmVexo::sbtnBrowseInputFileClick() {
  ChooseFile(TDialog::OpenDlg);
  const std::string name = view_.DialogFileName(TDialog::OpenDlg);
  if (!name.empty()) view_.SetText(TControl::editInputFile, name);
}

void TfrmVexo::sbtnBrowseOutputFileClick() {
  ChooseFile(TDialog::SaveDlg);
  const std::string name = view_.DialogFileName(TDialog::SaveDlg);
  if (name.empty()) return;
  if (view_.FileExists(name))
    view_.ShowMessage(std::string(OutputExists), TMsgKind::mtError);
  else
    view_.SetText(TControl::editOutputFile, name);
}

void TfrmVexo::kbtnProceedClick() {
  using enum TControl;
  TCursor saved = TCursor::crDefault;
  try {
    saved = view_.Cursor();
    view_.SetCursor(TCursor::crHourGlass);
    SetText(lblStatus, StatusWorking);
    cm.SetAlgorithm(view_.Text(cbAlgorithm));
    cm.InitKey(view_.Text(editEncryptionKey));
    if (view_.Checked(rbEncrypt)) {
      CodeFiles(&TCipherManager::EncodeFile);
      view_.ShowMessage(std::string(EncryptionDone), TMsgKind::mtWarning);
    } else if (view_.Checked(rbDecrypt)) {
      CodeFiles(&TCipherManager::DecodeFile);
      view_.ShowMessage(std::string(DecryptionDone), TMsgKind::mtWarning);
    }
  } catch (const std::exception& error) {
    ReportUnexpected(error);
  }
  view_.SetCursor(saved);
  SetText(lblStatus, StatusWaiting);
}

// Codes the input file into the output file; the progress display lasts as
// long as the run, whatever its outcome. The progress display repaints the
// window during the run, so the buttons that would start another run, open
// the about box or end the program show that they cannot be used meanwhile.
void TfrmVexo::CodeFiles(void (TCipherManager::*code)(const std::string&, const std::string&)) {
  progressShown_ = false;
  SetRunButtonsEnabled(false);
  try {
    (cm.*code)(view_.Text(TControl::editInputFile), view_.Text(TControl::editOutputFile));
  } catch (...) {
    view_.HideProgress();
    SetRunButtonsEnabled(true);
    throw;
  }
  view_.HideProgress();
  SetRunButtonsEnabled(true);
}

void TfrmVexo::SetRunButtonsEnabled(bool enabled) {
  view_.SetEnabled(TControl::kbtnAbout, enabled);
  view_.SetEnabled(TControl::kbtnExit, enabled);
  if (enabled)
    ApplyProceedRule();
  else
    view_.SetEnabled(TControl::kbtnProceed, false);
}

void TfrmVexo::cmProgress(TObject*, std::int64_t current, std::int64_t maximal) {
  // The closing (0, 0) report carries nothing to show; the display goes with
  // the run. A negative maximum: the input's size is not known.
  if (maximal == 0) return;
  const auto now = Clock();
  if (progressShown_ && now - lastProgress_ < ProgressInterval) return;
  progressShown_ = true;
  lastProgress_ = now;
  view_.ShowProgress(current, maximal);
}

void TfrmVexo::kbtnAboutClick() { view_.ShowAbout(); }

void TfrmVexo::kbtnExitClick() { view_.Terminate(); }

}  // namespace vexo
