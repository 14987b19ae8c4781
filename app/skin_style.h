#pragma once
// Style-sheet texts shared by the forms: resource paths of the skin pictures, the three-rule
// sheet of an image button whose picture is a strip of three cells (normal, hover, pressed), and
// the look of tool tips shown over coloured panels.

#include <QString>

// ":/Korvel/skin/" followed by the picture's name.
QString skin_path(const QString& picture);

enum class StripCells { Across, Down };

// Rules for "QPushButton#<name>", its ":hover" and its ":pressed" state, each cutting one cell
// of `cell` pixels out of the strip with border-image slices.
QString image_button_style(const QString& name, const QString& picture, StripCells cells, int cell,
                           bool transparent_background = true);

// A rule that gives the tool tips of a widget the usual look (dark text on pale yellow, a thin
// border). A tool tip takes the rules of the sheets around the widget it belongs to, so without
// this one it would wear the background and text colour of a coloured panel or field.
QString tool_tip_rule();
