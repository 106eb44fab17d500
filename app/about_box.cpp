/*
 * Builds and runs a frameless black dialog that has to paint its own border and caption band. The
 * constructor places the labels and the button at client coordinates, shifted past that border and
 * band, and paintEvent draws both from the same constants. Mouse presses on the band start a drag
 * that mouseMoveEvent carries out through dragging_ and dragOffset_. Presses on the contact label
 * are caught by eventFilter and open a mailto link.
 */
#include "app/about_box.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QUrl>

#include "app/look.h"

namespace vexo {

namespace {

constexpr int ClientLeft = TfrmAbout::FrameWidth;
// With a 4 pixel frame and a 19 pixel caption the client area starts at (4, 23), so a label placed
// at (53, 8) lands at (57, 31) in the window.
constexpr int ClientTop = TfrmAbout::FrameWidth + TfrmAbout::CaptionHeight;

QLabel* PlaceLabel(QWidget* parent, const char* name, int left, int top, int width, int height, const QString& text,
                   const QFont& font, const QColor& colour) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(ClientLeft + left, ClientTop + top, width, height);
  // The font has to be set before this, because sizeHint measures the text in the label's current
  // font. Only the width grows; the height stays as given.
  label->setFont(font);
  // Like the designed labels, one grows to its text (a stand-in font may be wider).
  if (label->sizeHint().width() > width) label->resize(label->sizeHint().width(), height);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  return label;
}

}  // namespace

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("frmAbout"));
  // A frameless window shows no title of its own, so paintEvent draws the same Caption text into
  // the band.
  setWindowTitle(Caption);
  // Not a main window: the program ends when the main window closes.
  setAttribute(Qt::WA_QuitOnClose, false);
  setModal(false);
  // The main window shows it centred over itself.
  setFixedSize(OuterWidth, OuterHeight);
  setFont(DesignFont(QStringLiteral("MS Sans Serif"), 11));
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::black);
  setPalette(palette);
  setAutoFillBackground(true);

  const QFont small = DesignFont(QStringLiteral("Tahoma"), 11);
  lblTitle = PlaceLabel(this, "lblTitle", 53, 8, 158, 19, QStringLiteral("Vexo v1.1"),
                        DesignFont(QStringLiteral("Tahoma"), 16, true), QColor(0x00, 0x80, 0x00));
  lblTitle->setAlignment(Qt::AlignCenter);
  lblAbout = PlaceLabel(this, "lblAbout", 9, 40, 85, 13, QStringLiteral("\u00A9 Vexo authors"), small, Qt::white);
  QFont link = small;
  link.setUnderline(true);
  // The link colour of the desktop's palette, lightened where it would be
  // hard to read on the black ground.
  lblContact = PlaceLabel(this, "lblContact", 8, 56, 115, 13, ContactAddress, link,
                          ReadableOn(QGuiApplication::palette().color(QPalette::Link), Qt::black));
  lblContact->setCursor(Qt::PointingHandCursor);
  lblContact->setToolTip(QStringLiteral("mailto:") + ContactAddress);
  // QLabel has no clicked signal, so the dialog watches the label's events itself.
  lblContact->installEventFilter(this);
  lblFreeware =
      PlaceLabel(this, "lblFreeware", 8, 80, 126, 13, QStringLiteral("This program is freeware !"), small, Qt::white);

  btnClose = new QPushButton(QStringLiteral("&Close"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnClose->setGeometry(ClientLeft + 184, ClientTop + 72, 75, 25);
  // In a QDialog a push button is auto-default unless told otherwise, and Enter could then press
  // it without it having the focus.
  btnClose->setAutoDefault(false);
  btnClose->setFlat(true);
  btnClose->setStyleSheet(QStringLiteral("QPushButton { color: white; background: black; border: 1px solid #808080; }"
                                         "QPushButton:hover { color: yellow; }"
                                         "QPushButton:focus { border: 1px dotted #C0C0C0; }"));
  connect(btnClose, &QPushButton::clicked, this, &TfrmAbout::btnCloseClick);
}

// Hidden, not destroyed: showing the box again brings the same window back.
void TfrmAbout::btnCloseClick() { hide(); }

void TfrmAbout::lblContactClick() { QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + ContactAddress)); }

bool TfrmAbout::eventFilter(QObject* watched, QEvent* event) {
  // A press of whichever mouse button counts. Returning true ends the event here, so it never
  // reaches the label or the drag code.
  if (watched == lblContact && event->type() == QEvent::MouseButtonPress) {
    lblContactClick();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmAbout::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  QPainter painter(this);
  // A grey frame line keeps the black window apart from a dark desktop.
  painter.setPen(QColor(0x80, 0x80, 0x80));
  // A one pixel outline reaches one pixel beyond the rectangle's width and height, so without the
  // adjustment the right and bottom lines would fall outside the window.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  const QRect caption(FrameWidth, FrameWidth, width() - 2 * FrameWidth, CaptionHeight);
  // QRect's bottom is its last row inside: 4 + 19 - 1 = 22, directly above the client area at 23.
  painter.drawLine(caption.bottomLeft(), caption.bottomRight());
  painter.setPen(Qt::white);
  painter.setFont(DesignFont(QStringLiteral("Tahoma"), 11, true));
  painter.drawText(caption, Qt::AlignCenter, Caption);
}

void TfrmAbout::mousePressEvent(QMouseEvent* event) {
  // Set anew on each press, so one below the band or with another button ends dragging.
  dragging_ = event->button() == Qt::LeftButton && event->position().y() < ClientTop;
  // Keeps the pointer's distance from the window's corner: window at (100, 100), press at (150,
  // 110), offset (50, 10). Moving the pointer to (170, 130) then puts the window at (120, 120).
  if (dragging_) dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
  QDialog::mousePressEvent(event);
}

void TfrmAbout::mouseMoveEvent(QMouseEvent* event) {
  // No release handler clears dragging_, so the held left button is checked here as well.
  if (dragging_ && (event->buttons() & Qt::LeftButton)) move(event->globalPosition().toPoint() - dragOffset_);
  QDialog::mouseMoveEvent(event);
}

}  // namespace vexo
