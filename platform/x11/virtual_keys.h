#pragma once
// X keysyms as the key codes the settings store for hotkeys (F9 = 120, "A" = 65, ...). Upper- and
// lower-case letters, and a key's shifted symbol, give the key's one code.

namespace qx::platform::x11 {

constexpr int kVirtualKeyEscape = 27;

// The code of the key that produced `keysym`; 0 for keysyms without one.
int virtual_key_for_keysym(unsigned long keysym);

// Shift, Control, Alt, the logo keys and the lock keys: keys that only change other keys.
bool is_modifier_virtual_key(int code);

}  // namespace qx::platform::x11
