// Screen helpers every module uses: texts split and formatted, rounding, the documents folder test,
// tearing groups down, centring, the white fades between screens, outlined texts, and on the desktop
// build the screenshot key.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/display.h"

namespace kx {

// The pieces of `text` between occurrences of `separator` (found as plain text), left to right;
// nullopt when the separator is empty.
std::optional<std::vector<std::string>> explode(std::string_view separator, std::string_view text);

// A space between groups of three digits of the leading run of digits: 1234567 → "1 234 567".
std::string separateThousands(const std::string& value);
std::string separateThousands(double value);

// (value × 10^decimals + 0.5) rounded down, divided by 10^decimals: halves go up.
double round(double value, int decimals = 0);

// Whether a file of that name can be read in the documents folder.
bool fileExists(const std::string& name);

// Stops the tweens of each child and removes it, then removes the group. Safe on nullptr.
void delGroup(const GroupPtr& group);

// Moves every child by minus half the group's width and height.
void centerContent(const GroupPtr& group);

// A white additive cover on top of everything fading from startAlpha to 0, then removed.
void fadeOut(double time = 750, double startAlpha = 1);
// Plays "WOOSH1"; a white additive cover fades in over `time`; then onComplete runs and the cover
// is removed. Music on channel 1 fades out over the same time.
void fadeIn(double time = 750, std::function<void()> onComplete = {});

// Whole seconds as "MM:SS" (minutes may exceed two digits).
std::string toMinSec(double seconds);

// Twelve copies of the text in Font1: shadow (or a plain copy), a ten-piece outline, the text.
GroupPtr createOutlinedText(const GroupPtr& parent, const std::string& text, double x, double y, double size,
                            bool noShadow = false, std::optional<Color> color = {});

// Desktop build: releasing "p" saves a screenshot in the documents folder.
void installScreenshotKey();

}  // namespace kx
