// The pictures the generator makes, grouped by where they go. Each job writes one file.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "canvas.h"

namespace gfx {

struct Job {
  std::string file;  // below the output folder
  std::function<bool(const std::string& path)> make;
};

void addSheet1Jobs(std::vector<Job>& jobs);
void addSheet2Jobs(std::vector<Job>& jobs);
void addPictureJobs(std::vector<Job>& jobs);
void addBackgroundJobs(std::vector<Job>& jobs);
void addThemeJobs(std::vector<Job>& jobs);
// The application icon, icons/hicolor/NxN/apps/<kIconName>.png for each size (the install ships them).
void addIconJobs(std::vector<Job>& jobs);
inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};
inline constexpr const char* kIconName = "net.korvalux.Korvalux";

// A cell face, designs 1..6, light grey artwork on transparent, `size` pixels square.
std::unique_ptr<Canvas> brickFace(int design, int size);
// The soft cell shadow, `size` pixels square.
std::unique_ptr<Canvas> brickShadow(int size);
// Multiplies the colour of every pixel by a tint, as the game does with its tinted images.
void tint(Canvas& c, Rgb color);

// The game's brick colours, for previews.
inline constexpr Rgb kBrickColors[] = {{1, 0.25, 0.25}, {0.25, 1, 0.25}, {0.5, 0.5, 1}, {1, 1, 1},
                                       {0.25, 1, 1},    {1, 0.25, 1},    {1, 1, 0.25},  {1, 0.5, 0}};

}  // namespace gfx
