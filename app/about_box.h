// The about box, form frmAbout: a small black window with its own caption,
// shown modeless by the main window and hidden again by Close.
#pragma once

#include <QDialog>
#include <QPoint>

class QLabel;
class QPushButton;

namespace vexo {

class TfrmAbout : public QDialog {
  Q_OBJECT

 public:
  static constexpr int OuterWidth = 271;
  static constexpr int OuterHeight = 127;
  // The caption band and frame drawn around the client area.
  static constexpr int FrameWidth = 4;
  static constexpr int CaptionHeight = 19;
  static inline const QString Caption = QStringLiteral("About Vexo v1.1");
  static inline const QString ContactAddress = QStringLiteral("vexo@example.org");

  explicit TfrmAbout(QWidget* parent = nullptr);

  void btnCloseClick();
  void lblContactClick();

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The caption band moves the window, as a title bar would.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLabel* lblTitle = nullptr;
  QLabel* lblAbout = nullptr;
  QLabel* lblContact = nullptr;
  QLabel* lblFreeware = nullptr;
  QPushButton* btnClose = nullptr;
  QPoint dragOffset_;
  bool dragging_ = false;
};

}  // namespace vexo
