// The main window on Qt Widgets: the controls of the form frmVexo at their
// designed places, forwarding their events to the handlers of TfrmVexo.
#pragma once

#include <QFileDialog>
#include <QWidget>
#include <exception>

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
  void SetEnabled(TControl button, bool enabled) override;
  bool Checked(TControl radio) const override;
  void ShowMessage(const std::string& text, TMsgKind kind, const std::string& details = {}) override;
  void SetDialogFileName(TDialog dialog, const std::string& name) override;
  void SetDialogInitialDir(TDialog dialog, const std::string& folder) override;
  void ExecuteDialog(TDialog dialog) override;
  std::string DialogFileName(TDialog dialog) const override;
  TCursor Cursor() const override;
  void SetCursor(TCursor cursor) override;
  void ShowProgress(std::int64_t current, std::int64_t maximal) override;
  void HideProgress() override;
  void ShowAbout() override;
  void Terminate() override;
  bool FileExists(const std::string& name) const override;
  std::string ProgramFolder() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void CreateControls();
  void CreateDialogs();
  void ConnectHandlers();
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
  QFileDialog* OpenDlg = nullptr;
  QFileDialog* SaveDlg = nullptr;
  QString openFileName_;
  QString saveFileName_;
  QWidget* about_ = nullptr;
  std::unique_ptr<TfrmVexo> form_;
};

}  // namespace vexo
