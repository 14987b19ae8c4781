#pragma once
// What the process sets up before it creates its QApplication: Qt pixels equal X pixels (no
// high-DPI scaling) and the compiled-in skin resources are registered.

void prepare_ui_runtime();
