#pragma once
// The legend placement at the end of a frame: legends of higher rank first,
// line legends repeated along their paths at even spacing, point legends on
// the first free candidate centre line; no label may cross the outline of
// a label placed before it. The result is a list of glyphs in the render
// target's frame for the glyph renderer.
#include <cstdint>
#include <string_view>
#include <vector>

#include "navcore/legendmgr/legend_analyzer.h"
#include "navcore/legendmgr/placed_glyph.h"
#include "navcore/shared_ptr.h"

namespace navcore {

struct Text_context;

// Analyze strategies: how line labels follow their lines.
enum Analyze_strategy { analyze_geographic = 0, analyze_city = 1 };

// "geographic" 0, "city" 1, exact; anything else 0 with a log line.
int32_t get_AnalyzeStrategy(std::string_view text);

// Places the context's analyzer's legends (the analyzer must exist) and
// returns one list of all their glyphs, y turned to the target's rows and
// angles to radians. Range errors of the geographic fit pass to the caller.
Shared_ptr<Placed_glyph_lists> calculate_legend_placement(Text_context& context, int32_t strategy);

// Whether a text of width `width` fits on a path read in the direction of
// the screen angle, and the score of the best window (the largest; the
// earliest on ties).
struct Text_fit {
    bool fits = false;
    int32_t score = 0;
};
Text_fit fit_text(const Label_path& path, int32_t width, float angle);
// A label laid along a path, not yet placed: its glyphs, its outline, and
// how well it reads (the sum over the glyphs of the cosine of their lean
// against the reading direction; `rise` the sum of the sines).
struct Laid_label {
    bool ok = false;
    std::vector<Glyph_record> records;
    Label_outline outline;
    double score = 0.0;
    double rise = 0.0;
};
// The text as one run in the middle of the path, every glyph at its
// advance along it and turned to its chord. Not laid (ok false) when the
// path is shorter than the text, when two neighbouring glyphs turn by
// more than a third of a right angle or so, when the path folds back
// under a glyph, or when a glyph would lean past upright: such a text
// would be read in pieces or upside down.
Laid_label lay_out_text(const Legend& legend, const Label_path& path);
// The better of the path read either way (a path running right to left is
// read from its end); not laid when neither way reads.
Laid_label lay_out_readable(const Legend& legend, const Label_path& candidate);
void commit_label(Legend& legend, Laid_label&& laid);
// Lays the legend's glyphs along the path; on success their records and
// the label's outline are added to the legend. The segment index is kept
// for callers and has no effect: the run stands in the path's middle.
bool lay_out_glyphs(Legend& legend, const Label_path& path, size_t i0);
// Lays the text on the path or its reverse, whichever reads.
bool place_on_path(Legend& legend, const Label_path& candidate);
// Every legend's labels along its candidate paths, in the analyzer's order;
// a label whose outline meets a reserved box (an earlier label or an icon
// other than its own point's) is not placed there. `first`/`end` limit the
// run to a range of the list (end past the list: to its end).
void place_legends(Legend_analyzer& analyzer, size_t first = 0, size_t end = SIZE_MAX);
// The glyph records of all legends, in the analyzer's order.
void collect_placed_glyphs(Legend_analyzer& analyzer);

}  // namespace navcore
