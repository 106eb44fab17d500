// Fonts and pictures shared by the program's windows.
#pragma once

#include <QFont>
#include <QIcon>
#include <QString>

namespace vexo {

// The designed family at a pixel height; where the family is not installed,
// a condensed sans-serif face stands in.
QFont DesignFont(const QString& family, int pixelSize, bool bold = false);

// Pictures of the browse buttons and of the passphrase's reveal toggle.
QIcon OpenFilePicture();
QIcon SaveFilePicture();
QIcon RevealPicture(bool revealed);

// The program's icon (vexo.svg, built in), for the windows' title bars and
// the task bar.
QIcon ProgramIcon();

}  // namespace vexo
