#pragma once
// Style-sheet texts shared by the forms: resource paths of the skin pictures and the three-rule
// sheet of an image button whose picture is a strip of three cells (normal, hover, pressed).

#include <QString>

// ":/Korvel/skin/" followed by the picture's name.
QString skin_path(const QString& picture);

enum class StripCells { Across, Down };

// Rules for "QPushButton#<name>", its ":hover" and its ":pressed" state, each cutting one cell
// of `cell` pixels out of the strip with border-image slices.
QString image_button_style(const QString& name, const QString& picture, StripCells cells, int cell,
                           bool transparent_background = true);
