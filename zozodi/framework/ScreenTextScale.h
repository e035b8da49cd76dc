#pragma once
// How much smaller the screens write a text whose size they derive from a
// height, on this screen. The screens' proportions were made for a landscape
// screen, whose height is its shorter side; a portrait screen lays out the
// same fractions over its longer side, so that a text sized by a height
// would grow by the screen's aspect ratio while the width its text must fit
// shrinks by as much, and the texts of one page would come out at wildly
// different sizes (the ones that fit at their full size large, the others
// shrunk to their box). Scaled by this factor, a text is as tall as on the
// landscape screen of the same size.
namespace zozodi {

// The application's screen width over its height when it is taller than
// wide, else 1 (also without an application).
float screen_text_scale();

// The application screen's shorter side in millimetres: the height the
// screens' text sizes are fractions of. `fallback` without an application.
float screen_text_height(float fallback);

}  // namespace zozodi
