#pragma once
// The mouse cursor into 32-bit pixels, and drawn into a grabbed picture.

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "platform/x11/cursor_bitmap.h"

using CursorBitmap = qx::platform::x11::CursorBitmap;
using CursorIconInfo = qx::platform::x11::CursorIconInfo;

// The cursor as width x height BGRA pixels, row after row; empty when the bitmaps cannot be read.
// A colour cursor keeps its alpha unless every alpha byte is 0; then the mask gives it (mask
// bit 0 = opaque). A monochrome cursor is built from its AND and XOR rows: white or black where
// AND is 0, black (an inverting pixel) where both are 1, transparent elsewhere.
std::vector<uint32_t> cursor_to_rgba(const CursorIconInfo& info, int* width, int* height);

// Copies the cursor (CV_8UC4) into the image (CV_8UC4) with its top-left corner at (x, y),
// wherever the cursor's grey value is not 0: pure black leaves the picture as it was. The part
// outside the image is left out. 1; 0 when either picture is missing or not 8-bit BGRA.
int blend_cursor(const cv::Mat* cursor, cv::Mat* image, int x, int y);

// Draws the pointer into a grabbed picture whose top-left corner lies at (origin_x, origin_y) of
// the screen: a showing colour cursor, its picture's corner at the pointer's position, as far as
// it lies inside the picture (a pointer at an edge is drawn in part). True when any of it was.
bool draw_screen_cursor(const CursorIconInfo& info, int origin_x, int origin_y, cv::Mat* image);

// Bit (x, y) of a one-bit bitmap: without the flag 255 when the bit is 0, with it 255 when the
// bit is 1; else 0.
uint8_t mask_bit(const CursorBitmap& bitmap, int x, int y, bool flag);
