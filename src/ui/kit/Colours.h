#pragma once

#include <QColor>
#include <QPalette>

// Colours that stay readable whatever the desktop's palette is: a screen that
// paints a colour of its own (a required field's yellow, a warning's red) takes
// the text colour for it from here instead of assuming black on white.
namespace kit {

// How far apart two colours read, as the accessibility guidelines measure it:
// from 1 (the same) to 21 (black on white). Body text needs 4.5 at least.
double contrastRatio(const QColor &a, const QColor &b);
constexpr double ReadableContrast = 4.5;

// Black or white, whichever reads better on the background.
QColor textOn(const QColor &background);

// The colour made darker (on a light background) or lighter (on a dark one) until
// it reads on the background, keeping its hue: red stays red.
QColor readableOn(const QColor &colour, const QColor &background);

// Whether the palette draws light text on dark windows.
bool isDark(const QPalette &palette);

// The yellow of a field that must be filled in before saving.
QColor requiredFieldColour();
// The red behind an order that is above the user's authorisation level; white text
// reads on it.
QColor overLimitColour();

// The Fusion style's dark palette: what `--dark` and TAVERMOSS_DARK=1 give.
QPalette darkPalette();
// Switches the application to the Fusion style with the dark palette.
void useDarkLook();

} // namespace kit
