// The wireframe globes: five dotted globes on the 320x200 256-colour screen, and draw_globe itself.
#include <cmath>
#include <vector>

#include "services/numeric.h"
#include "show/error_sites.h"
#include "show/linear_drawing.h"

namespace outro {

namespace {

constexpr float kFirstAngle = 1, kLastAngle = 60;

}  // namespace

void draw_globe(Show& show) {
  ShowVars& v = show.vars;
  const Extended cx = v.centre_x, cy = v.centre_y, r = v.radius;
  const float step = v.step;
  const float down = -step;  // the sign flipped, nothing else
  float angle = 0, factor = 0;
  const auto plot = [&](Extended x, Extended y) {
    v.x = to_int16(x, sites::globe_point_x);
    v.y = to_int16(y, sites::globe_point_y);
    plot_pixel(show);
  };
  // Every sweep runs the same angle loop: its sines and cosines are computed once per globe.
  struct Angle {
    Extended sin, cos;
  };
  std::vector<Angle> angles;
  for_real(angle, kFirstAngle, kLastAngle, step, sites::globe_angle_loop, [&] {
    const Extended a = angle;
    angles.push_back({sine(a), cosine(a)});
  });
  const auto sweep = [&](auto&& point) {
    for (const Angle& a : angles) point(a.sin, a.cos);
  };

  // The outline circle.
  sweep([&](Extended sin_a, Extended cos_a) { plot(cx + r * sin_a, cy + r * cos_a); });
  // Right and left halves of the ellipses through the top and bottom points.
  for_real(factor, 1, 0, down, sites::globe_right_loop, [&] {
    sweep([&](Extended sin_a, Extended cos_a) { plot(cx + r * std::fabs(sin_a * factor), cy + r * cos_a); });
  });
  for_real(factor, 0, 1, step, sites::globe_left_loop, [&] {
    sweep([&](Extended sin_a, Extended cos_a) { plot(cx + (-std::fabs(sin_a * factor)) * r, cy + r * cos_a); });
  });
  // Upper and lower halves of the ellipses through the leftmost and rightmost points.
  for_real(factor, 1, 0, down, sites::globe_upper_loop, [&] {
    sweep([&](Extended sin_a, Extended cos_a) { plot(cx + r * sin_a, cy + (-std::fabs(cos_a * factor)) * r); });
  });
  for_real(factor, 0, 1, step, sites::globe_lower_loop, [&] {
    sweep([&](Extended sin_a, Extended cos_a) { plot(cx + r * sin_a, cy + r * std::fabs(cos_a * factor)); });
  });
}

void scene_globes(Show& show) {
  // The scene sets the mode on the hardware itself; the display services are not told.
  show.video.set_mode(BiosMode::linear320x200);
  for (const Globe& globe : kGlobes) {
    set_globe_arguments(show.vars, globe);
    draw_globe(show);
    show.timing.delay_seconds(0.5f, sites::globe_pause);
  }
}

}  // namespace outro
