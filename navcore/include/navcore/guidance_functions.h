#pragma once
// Guidance's functions for Lisp: what the rules call to read the route
// model (key points, headings, places, street names), to mark the map and
// to drive the message sinks. Each works on the environment's Route_nav of
// the calling thread, the guidance thread that runs the rules.
#include <vector>

namespace navcore {

struct Guidance_function {
    const char* name;
    int arguments;
};

// The functions in their order of definition, with their counts of
// arguments.
const std::vector<Guidance_function>& guidance_function_table();

// Interns each name in the current package and defines it, in the table's
// order. On the Lisp thread after the run time booted.
void register_guidance_functions();

}  // namespace navcore
