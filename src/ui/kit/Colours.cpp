/*
 * Computes WCAG-style relative luminance from sRGB channels and builds on it the contrast ratio,
 * the choice between black and white text, and a search that shifts a colour's HSL lightness until
 * it reaches ReadableContrast on a background. The same luminance decides whether a palette is
 * dark, and the file also supplies fixed field colours and a dark Fusion palette that useDarkLook
 * installs application-wide.
 */
#include "Colours.h"

#include <QApplication>
#include <QStyleFactory>
#include <QToolTip>
#include <cmath>

namespace kit {

namespace {

// Linearises one sRGB channel in 0..1: the low part of the curve is a straight line, the rest a
// 2.4 power.
double channel(double value)
{
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) +
           0.0722 * channel(rgb.blueF());
}

} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The 0.05 keeps the ratio finite: black on white gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor textOn(const QColor &background)
{
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    // A tie goes to black.
    return contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
}

QColor readableOn(const QColor &colour, const QColor &background)
{
    // Text lightens when white reads better on the background, otherwise darkens.
    const bool lighten = textOn(background) == QColor(Qt::white);
    QColor result = colour.toHsl();
    // Small steps of lightness; black and white end the search and always read.
    for (int step = 0; step < 100 && contrastRatio(result, background) < ReadableContrast; ++step) {
        const int lightness = std::clamp(result.lightness() + (lighten ? 4 : -4), 0, 255);
        result.setHsl(result.hslHue(), result.hslSaturation(), lightness);
    }
    return result.toRgb();
}

bool isDark(const QPalette &palette)
{
    // Dark when the window is less luminous than its text.
    return luminance(palette.color(QPalette::Window)) <
           luminance(palette.color(QPalette::WindowText));
}

QColor requiredFieldColour()
{
    return QColor(Qt::yellow);
}

QColor overLimitColour()
{
    // Pure red under white text falls short of the contrast that text needs.
    return QColor(0xc0, 0x00, 0x00);
}

QPalette darkPalette()
{
    const QColor window(0x35, 0x35, 0x35);
    const QColor base(0x24, 0x24, 0x24);
    const QColor text(0xee, 0xee, 0xee);
    // Greyed, yet still readable on the window and field colours.
    const QColor disabled(0xa0, 0xa0, 0xa0);
    // Bevels, frames and shadows follow from the button colour.
    QPalette palette(window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, QColor(0x2e, 0x2e, 0x2e));
    palette.setColor(QPalette::ToolTipBase, QColor(0x45, 0x45, 0x45));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0x9a));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, QColor(0xff, 0x6b, 0x6b));
    palette.setColor(QPalette::Link, QColor(0x7c, 0xb8, 0xff));
    palette.setColor(QPalette::LinkVisited, QColor(0xc0, 0x9c, 0xff));
    palette.setColor(QPalette::Highlight, QColor(0x1e, 0x6b, 0xc0));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabled);
    // Disabled fields take the window colour, so they read as part of the background.
    palette.setColor(QPalette::Disabled, QPalette::Base, window);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x50, 0x50, 0x50));
    return palette;
}

void useDarkLook()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QPalette palette = darkPalette();
    QApplication::setPalette(palette);
    // Tooltips are given the same palette through QToolTip as well.
    QToolTip::setPalette(palette);
}

} // namespace kit
