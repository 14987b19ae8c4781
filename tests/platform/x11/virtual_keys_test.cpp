// Keysyms to the stored hotkey codes: the function keys, letters of either case, digits and the
// keypad, the keys people pick most, and the keys that are refused as hotkeys.

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "platform/x11/virtual_keys.h"

namespace qx::platform::x11 {
namespace {

TEST(VirtualKeys, KeysymsGiveTheStoredCodes) {
  struct Case {
    unsigned long keysym;
    int code;
  };
  const Case cases[] = {
      {XK_F1, 112},        {XK_F9, 120},      {XK_F10, 121},      {XK_F11, 122},        {XK_F12, 123},
      {XK_F24, 135},       {XK_a, 65},        {XK_A, 65},         {XK_z, 90},           {XK_Z, 90},
      {XK_0, 48},          {XK_9, 57},        {XK_exclam, 49},    {XK_KP_0, 96},        {XK_KP_1, 97},
      {XK_KP_9, 105},      {XK_KP_End, 35},   {XK_Escape, 27},    {XK_Return, 13},      {XK_KP_Enter, 13},
      {XK_space, 32},      {XK_Tab, 9},       {XK_BackSpace, 8},  {XK_Insert, 45},      {XK_Delete, 46},
      {XK_Home, 36},       {XK_End, 35},      {XK_Prior, 33},     {XK_Next, 34},        {XK_Left, 37},
      {XK_Up, 38},         {XK_Right, 39},    {XK_Down, 40},      {XK_Pause, 19},       {XK_Print, 44},
      {XK_Scroll_Lock, 145}, {XK_Num_Lock, 144}, {XK_Caps_Lock, 20}, {XK_Shift_L, 160},  {XK_Control_R, 163},
      {XK_Alt_L, 164},     {XK_Super_L, 91},  {XK_Menu, 93},      {XK_KP_Add, 107},     {XK_KP_Divide, 111},
      {XK_semicolon, 186}, {XK_colon, 186},   {XK_minus, 189},    {XK_bracketleft, 219}, {XK_apostrophe, 222},
      {XK_eacute, 0},      {0x1000041, 0},    {0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(virtual_key_for_keysym(c.keysym), c.code) << std::hex << c.keysym;
}

TEST(VirtualKeys, OnlyKeysThatChangeOtherKeysAreModifiers) {
  for (unsigned long keysym : {XK_Shift_L, XK_Shift_R, XK_Control_L, XK_Control_R, XK_Alt_L, XK_Alt_R, XK_Super_L,
                               XK_Super_R, XK_Caps_Lock, XK_Num_Lock})
    EXPECT_TRUE(is_modifier_virtual_key(virtual_key_for_keysym(keysym))) << std::hex << keysym;
  for (unsigned long keysym : {XK_F9, XK_a, XK_Escape, XK_space, XK_KP_1, XK_Menu})
    EXPECT_FALSE(is_modifier_virtual_key(virtual_key_for_keysym(keysym))) << std::hex << keysym;
}

}  // namespace
}  // namespace qx::platform::x11
