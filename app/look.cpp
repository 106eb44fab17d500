#include "app/look.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyleOption>
#include <algorithm>
#include <cmath>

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

// A transparent square picture drawn by Draw(painter), sharp on screens of
// any scale.
template <class Draw>
QIcon Picture(Draw draw) {
  QIcon icon;
  for (const qreal scale : {1.0, 2.0}) {
    QPixmap pixmap(QSize(PictureSize, PictureSize) * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    {
      QPainter painter(&pixmap);
      painter.setRenderHint(QPainter::Antialiasing);
      draw(painter);
    }
    icon.addPixmap(pixmap);
  }
  return icon;
}

// A mix of two colours, Share of the first.
QColor Mix(const QColor& a, const QColor& b, double share) {
  const auto blend = [share](double x, double y) { return static_cast<int>(std::lround(x * share + y * (1 - share))); };
  return QColor(blend(a.red(), b.red()), blend(a.green(), b.green()), blend(a.blue(), b.blue()));
}

// The outlines of the pictures on the buttons: close to the buttons' text
// colour, a little softened towards their background.
QColor LineColour(const QPalette& palette) {
  return Mix(palette.color(QPalette::ButtonText), palette.color(QPalette::Button), 0.85);
}

double Luminance(const QColor& colour) {
  const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

}  // namespace

// An opened yellow folder.
QIcon OpenFilePicture(const QPalette& palette) {
  const QColor line = LineColour(palette);
  return Picture([line](QPainter& p) {
    p.setPen(QPen(line, 1));
    p.setBrush(QColor(0xE8, 0xC0, 0x40));
    p.drawPolygon(QPolygonF({{1.5, 3.5}, {6.5, 3.5}, {7.5, 5.5}, {13.5, 5.5}, {13.5, 13.5}, {1.5, 13.5}}));
    p.setBrush(QColor(0xFF, 0xDC, 0x60));
    p.drawPolygon(QPolygonF({{3.5, 8.5}, {15.5, 8.5}, {13.5, 13.5}, {1.5, 13.5}}));
  });
}

// A floppy disk: the medium the output is written to.
QIcon SaveFilePicture(const QPalette& palette) {
  const QColor line = LineColour(palette);
  return Picture([line](QPainter& p) {
    p.setPen(QPen(line, 1));
    p.setBrush(QColor(0x40, 0x60, 0xB0));
    p.drawPolygon(QPolygonF({{1.5, 1.5}, {12.5, 1.5}, {14.5, 3.5}, {14.5, 14.5}, {1.5, 14.5}}));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    p.setBrush(QColor(0xD0, 0xD8, 0xE8));
    p.drawRect(QRectF(3.5, 9.5, 9, 5));
  });
}

// An eye in the edit's text colour; crossed out while the passphrase is
// shown, to hide it again.
QIcon RevealPicture(bool revealed, const QPalette& palette) {
  const QColor ink = palette.color(QPalette::Text);
  const QColor ground = palette.color(QPalette::Base);
  return Picture([revealed, ink, ground](QPainter& p) {
    QPainterPath eye;
    eye.moveTo(1, 8);
    eye.quadTo(8, 1, 15, 8);
    eye.quadTo(8, 15, 1, 8);
    p.setPen(QPen(ink, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(eye);
    p.setBrush(ink);
    p.drawEllipse(QPointF(8, 8), 2.5, 2.5);
    if (revealed) {
      // A gap in the background colour keeps the stroke apart from the eye.
      p.setPen(QPen(ground, 3.2, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(2, 14), QPointF(14, 2));
      p.setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(2, 14), QPointF(14, 2));
    }
  });
}

QIcon ProgramIcon() { return QIcon(QStringLiteral(":/vexo/vexo.svg")); }

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& colour, const QColor& background, double ratio) {
  // Away from the background: lighter on a dark one, darker on a light one.
  const bool lighten = Luminance(background) < 0.18;
  QColor shade = colour.toHsl();
  for (int step = 0; step < 100 && ContrastRatio(shade, background) < ratio; ++step) {
    const int lightness = std::clamp(shade.lightness() + (lighten ? 5 : -5), 0, 255);
    shade.setHsl(shade.hslHue(), shade.hslSaturation(), lightness);
  }
  return shade.toRgb();
}

void TPaletteRadioStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                       const QWidget* widget) const {
  if (element != PE_IndicatorRadioButton) return QProxyStyle::drawPrimitive(element, option, painter, widget);
  const QPalette& palette = option->palette;
  const bool enabled = option->state & State_Enabled;
  const QColor text = palette.color(QPalette::WindowText), window = palette.color(QPalette::Window);
  const QColor outline = Mix(text, window, enabled ? 0.6 : 0.35);
  const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal side = std::min(box.width(), box.height());
  const QRectF circle(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(QPen(outline, 1));
  painter->setBrush(palette.color(QPalette::Base));
  painter->drawEllipse(circle);
  if (option->state & (State_On | State_Sunken)) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(enabled ? palette.color(QPalette::Text) : outline);
    const qreal mark = side * 0.22;
    painter->drawEllipse(circle.center(), mark, mark);
  }
  painter->restore();
}

}  // namespace vexo
