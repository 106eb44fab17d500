#include "app/look.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace vexo {

QFont DesignFont(const QString& family, int pixelSize, bool bold) {
  QFont font(family);
  if (!QFontDatabase::hasFamily(family)) {
    // The designed faces have narrow letters: a condensed sans keeps the
    // texts within their designed places.
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    font.setStretch(QFont::Condensed);
  }
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

namespace {

constexpr int PictureSize = 16;

// A transparent square picture drawn by Draw(painter).
template <class Draw>
QIcon Picture(Draw draw) {
  QPixmap pixmap(PictureSize, PictureSize);
  pixmap.fill(Qt::transparent);
  {
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
  }
  return QIcon(pixmap);
}

}  // namespace

// An opened yellow folder.
QIcon OpenFilePicture() {
  return Picture([](QPainter& p) {
    p.setPen(QPen(QColor(0x80, 0x60, 0x00), 1));
    p.setBrush(QColor(0xE8, 0xC0, 0x40));
    p.drawPolygon(QPolygonF({{1.5, 3.5}, {6.5, 3.5}, {7.5, 5.5}, {13.5, 5.5}, {13.5, 13.5}, {1.5, 13.5}}));
    p.setBrush(QColor(0xFF, 0xDC, 0x60));
    p.drawPolygon(QPolygonF({{3.5, 8.5}, {15.5, 8.5}, {13.5, 13.5}, {1.5, 13.5}}));
  });
}

// A floppy disk: the medium the output is written to.
QIcon SaveFilePicture() {
  return Picture([](QPainter& p) {
    p.setPen(QPen(QColor(0x20, 0x30, 0x60), 1));
    p.setBrush(QColor(0x40, 0x60, 0xB0));
    p.drawPolygon(QPolygonF({{1.5, 1.5}, {12.5, 1.5}, {14.5, 3.5}, {14.5, 14.5}, {1.5, 14.5}}));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    p.setBrush(QColor(0xD0, 0xD8, 0xE8));
    p.drawRect(QRectF(3.5, 9.5, 9, 5));
  });
}

// An eye; crossed out while the passphrase is shown, to hide it again.
QIcon RevealPicture(bool revealed) {
  return Picture([revealed](QPainter& p) {
    QPainterPath eye;
    eye.moveTo(1, 8);
    eye.quadTo(8, 1, 15, 8);
    eye.quadTo(8, 15, 1, 8);
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.2));
    p.setBrush(Qt::white);
    p.drawPath(eye);
    p.setBrush(QColor(0x30, 0x30, 0x30));
    p.drawEllipse(QPointF(8, 8), 2.5, 2.5);
    if (revealed) {
      p.setPen(QPen(QColor(0xC0, 0x20, 0x20), 1.6));
      p.drawLine(QPointF(2, 14), QPointF(14, 2));
    }
  });
}

QIcon ProgramIcon() { return QIcon(QStringLiteral(":/vexo/vexo.svg")); }

}  // namespace vexo
