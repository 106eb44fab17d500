// Fonts, pictures and colours shared by the program's windows.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QProxyStyle>
#include <QString>

namespace vexo {

// The designed family at a pixel height; where the family is not installed,
// a condensed sans-serif face stands in.
QFont DesignFont(const QString& family, int pixelSize, bool bold = false);

// Pictures of the browse buttons and of the passphrase's reveal toggle. Their
// lines take the palette's text colours, so they show in light and dark
// themes alike; they are drawn again when the palette changes.
QIcon OpenFilePicture(const QPalette& palette);
QIcon SaveFilePicture(const QPalette& palette);
QIcon RevealPicture(bool revealed, const QPalette& palette);

// The program's icon (vexo.svg, built in), for the windows' title bars and
// the task bar.
QIcon ProgramIcon();

// The contrast ratio of two colours by their relative luminance (1 to 21), as
// accessibility guidelines measure it.
double ContrastRatio(const QColor& a, const QColor& b);
// Colour, made lighter or darker as far as needed to reach Ratio against
// Background; its hue is kept.
QColor ReadableOn(const QColor& colour, const QColor& background, double ratio = 4.5);

// The application's style, but radio buttons drawn from the palette: an
// outline between the window's text and background colours, the text colour
// for the mark. Some styles derive the outline from the background alone,
// which all but vanishes in a dark palette.
class TPaletteRadioStyle : public QProxyStyle {
 public:
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};

}  // namespace vexo
