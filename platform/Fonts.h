#pragma once
// The fonts the windows name, mapped to fonts built into the program, so text
// has the same widths and pixels whatever fonts a machine has. Sizes are
// character heights in pixels. Call after the application object exists.
#include <QFont>

namespace platform {

// "Arial": Liberation Sans is metric-compatible, so caption widths hold.
QFont ArialFont(int pixelHeight, bool bold);
// "MS Sans Serif": a plain sans serif (Liberation Sans as well).
QFont SansSerifFont(int pixelHeight, bool bold);
// "Fixedsys": DejaVu Sans Mono, fixed pitch with every Windows-1252 glyph.
QFont FixedFont(int pixelHeight);

} // namespace platform
