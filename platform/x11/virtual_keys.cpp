#include "platform/x11/virtual_keys.h"

#include <X11/keysym.h>

namespace qx::platform::x11 {

namespace {

struct KeyRange {
  unsigned long first_keysym;
  unsigned long last_keysym;
  int first_code;
};

// Runs of keysyms that map onto runs of codes.
constexpr KeyRange kRanges[] = {
    {XK_F1, XK_F24, 112},  {XK_a, XK_z, 65},     {XK_A, XK_Z, 65},
    {XK_0, XK_9, 48},      {XK_KP_0, XK_KP_9, 96},
};

struct KeyPair {
  unsigned long keysym;
  int code;
};

constexpr KeyPair kSingles[] = {
    {XK_BackSpace, 8},     {XK_Tab, 9},          {XK_ISO_Left_Tab, 9}, {XK_Return, 13},       {XK_KP_Enter, 13},
    {XK_Pause, 19},        {XK_Caps_Lock, 20},   {XK_Escape, 27},      {XK_space, 32},        {XK_KP_Space, 32},
    {XK_Prior, 33},        {XK_KP_Prior, 33},    {XK_Next, 34},        {XK_KP_Next, 34},      {XK_End, 35},
    {XK_KP_End, 35},       {XK_Home, 36},        {XK_KP_Home, 36},     {XK_Left, 37},         {XK_KP_Left, 37},
    {XK_Up, 38},           {XK_KP_Up, 38},       {XK_Right, 39},       {XK_KP_Right, 39},     {XK_Down, 40},
    {XK_KP_Down, 40},      {XK_Select, 41},      {XK_Print, 44},       {XK_Insert, 45},       {XK_KP_Insert, 45},
    {XK_Delete, 46},       {XK_KP_Delete, 46},   {XK_Help, 47},        {XK_Super_L, 91},      {XK_Super_R, 92},
    {XK_Menu, 93},         {XK_KP_Begin, 12},    {XK_KP_Multiply, 106}, {XK_KP_Add, 107},     {XK_KP_Separator, 108},
    {XK_KP_Subtract, 109}, {XK_KP_Decimal, 110}, {XK_KP_Divide, 111},  {XK_Num_Lock, 144},    {XK_Scroll_Lock, 145},
    {XK_Shift_L, 160},     {XK_Shift_R, 161},    {XK_Control_L, 162},  {XK_Control_R, 163},   {XK_Alt_L, 164},
    {XK_Alt_R, 165},       {XK_Meta_L, 164},     {XK_Meta_R, 165},     {XK_ISO_Level3_Shift, 165},
    // The punctuation keys of a US layout, plain and shifted.
    {XK_semicolon, 186},   {XK_colon, 186},      {XK_equal, 187},      {XK_plus, 187},        {XK_comma, 188},
    {XK_less, 188},        {XK_minus, 189},      {XK_underscore, 189}, {XK_period, 190},      {XK_greater, 190},
    {XK_slash, 191},       {XK_question, 191},   {XK_grave, 192},      {XK_asciitilde, 192},  {XK_bracketleft, 219},
    {XK_braceleft, 219},   {XK_backslash, 220},  {XK_bar, 220},        {XK_bracketright, 221}, {XK_braceright, 221},
    {XK_apostrophe, 222},  {XK_quotedbl, 222},
    // The digit keys' shifted symbols.
    {XK_parenright, 48},   {XK_exclam, 49},      {XK_at, 50},          {XK_numbersign, 51},   {XK_dollar, 52},
    {XK_percent, 53},      {XK_asciicircum, 54}, {XK_ampersand, 55},   {XK_asterisk, 56},     {XK_parenleft, 57},
};

}  // namespace

int virtual_key_for_keysym(unsigned long keysym) {
  for (const KeyRange& range : kRanges)
    if (keysym >= range.first_keysym && keysym <= range.last_keysym)
      return range.first_code + static_cast<int>(keysym - range.first_keysym);
  for (const KeyPair& pair : kSingles)
    if (pair.keysym == keysym) return pair.code;
  return 0;
}

bool is_modifier_virtual_key(int code) {
  switch (code) {
    case 16: case 17: case 18:  // shift, control, alt without a side
    case 20: case 91: case 92: case 144: case 145:
    case 160: case 161: case 162: case 163: case 164: case 165:
      return true;
    default:
      return false;
  }
}

}  // namespace qx::platform::x11
