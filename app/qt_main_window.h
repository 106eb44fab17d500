// The main window on Qt Widgets: the controls of the form frmVexo at their
// designed places, forwarding their events to the handlers of TfrmVexo.
#pragma once

#include <QFileDialog>
#include <QPointer>
#include <QWidget>
#include <exception>
#include <memory>

#include "app/unit_vexo.h"

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace vexo {

class TVexoWindow : public QWidget, public IVexoView {
  Q_OBJECT

 public:
  // Designed client size of the window (its outer size is 486 x 192 with a
  // classic frame).
  static constexpr int ClientWidth = 478;
  static constexpr int ClientHeight = 165;

  explicit TVexoWindow(QWidget* parent = nullptr);
  ~TVexoWindow() override;

  // The box that About shows; it lives as long as this window.
  void SetAboutBox(QWidget* about) { about_ = about; }
  TfrmVexo& Form() { return *form_; }
  QFileDialog& Dialog(TDialog dialog) { return dialog == TDialog::OpenDlg ? *OpenDlg : *SaveDlg; }

  std::string Text(TControl control) const override;
  void SetText(TControl control, const std::string& text) override;
  void SetEnabled(TControl control, bool enabled) override;
  void SetVisible(TControl control, bool visible) override;
  bool Checked(TControl radio) const override;
  void ShowMessage(const std::string& text, TMsgKind kind, const std::string& details = {}) override;
  void SetDialogFileName(TDialog dialog, const std::string& name) override;
  void SetDialogInitialDir(TDialog dialog, const std::string& folder) override;
  void ExecuteDialog(TDialog dialog) override;
  std::string DialogFileName(TDialog dialog) const override;
  TCursor Cursor() const override;
  void SetCursor(TCursor cursor) override;
  void SetRunning(bool running) override;
  void ProcessEvents() override;
  void ShowProgress(std::int64_t current, std::int64_t maximal, const std::string& words) override;
  void HideProgress() override;
  void ShowAbout() override;
  void Terminate() override;
  void CloseWindow() override;
  bool FileExists(const std::string& name) const override;
  std::string ProgramFolder() const override;
  bool FolderWritable(const std::string& folder) const override;
  std::string HomeFolder() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void CreateControls();
  void CreateDialogs();
  void ConnectHandlers();
  void SetTabOrder();
  void DrawPictures();
  // During a run: whether Event, bound for Watched, may pass (it is no user
  // input, or it asks the run to stop).
  bool PassesDuringRun(QObject* watched, QEvent* event);
  // Enter in a field starts Proceed; on a button it presses the button.
  bool EnterPressed(QObject* watched);
  // Runs a handler; an error escaping it goes to the program's error box.
  void Run(void (TfrmVexo::*handler)());
  void ShowUnhandled(const std::exception& error);
  QWidget* Widget(TControl control) const;
  // Fills the edit that a file was dropped on (the input edit for any other
  // place on the window); false when the drop holds no local file.
  bool DropFile(const QDropEvent& event, QLineEdit* target);

  QLabel* lblInputFile = nullptr;
  QLabel* lblOutputFile = nullptr;
  QLabel* lblEncryptionKey = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* lblStatus = nullptr;
  QLabel* lblDesc = nullptr;
  QLineEdit* editInputFile = nullptr;
  QLineEdit* editOutputFile = nullptr;
  QLineEdit* editEncryptionKey = nullptr;
  QAction* actRevealKey = nullptr;
  QToolButton* sbtnBrowseInputFile = nullptr;
  QToolButton* sbtnBrowseOutputFile = nullptr;
  QComboBox* cbAlgorithm = nullptr;
  QRadioButton* rbEncrypt = nullptr;
  QRadioButton* rbDecrypt = nullptr;
  QFrame* Line = nullptr;
  QProgressBar* pbProgress = nullptr;
  QPushButton* kbtnProceed = nullptr;
  QPushButton* kbtnAbout = nullptr;
  QPushButton* kbtnExit = nullptr;
  QPushButton* kbtnCancel = nullptr;
  QFileDialog* OpenDlg = nullptr;
  QFileDialog* SaveDlg = nullptr;
  QString openFileName_;
  QString saveFileName_;
  QWidget* about_ = nullptr;
  bool running_ = false;
  QPointer<QWidget> focusBeforeRun_;
  std::unique_ptr<TfrmVexo> form_;
};

}  // namespace vexo
