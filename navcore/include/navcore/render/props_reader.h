#pragma once
// Reading "default.props" into the product properties.
//
// The file is one JSON record entry: [record object, [child record entries]].
// The record object's members "System", "Layer display settings", "Display
// mode settings" and "Layer settings (non-display)" are group entries:
// [key object of the root, [group entries of its children]], to any depth.
// A key that is missing or null leaves the setting as it was; unknown
// members and keys are ignored.
#include <string>
#include <string_view>

#include "navcore/engine_string.h"
#include "navcore/render/product_props.h"

namespace navcore {

// Reads the file at `path` (a device path) into `props`. On success stores
// the path in `props_path` and returns true; on failure logs why, keeps
// `props_path` and returns false. What was read before a failure stays;
// after a failure to open the file every setting has its default.
bool read_product_props(Product_props& props, const String& path, String& props_path);

// Reads the file into the process-wide product properties and publishes
// their address in the engine environment. A file that cannot be read (or
// converted) gives false with the reader's log lines and leaves the record
// and the environment as they were.
bool install_product_props(const String& path);

// Resets `props`, counts the load and fills the record from the file.
// Throws on failure (E_unable_to_open_file, E_fail for a value that cannot
// be converted or a JSON syntax error, E_assertion_failed for image data
// that does not fit its image); what was read before the failure stays.
void read_json_properties_file(const String& path, Product_props& props);

// Fills an already reset record from the file's text (a UTF-8 byte-order
// mark is skipped). Throws as above; after a syntax error it reads what the
// parser built before throwing.
void read_json_properties_text(std::string_view text, Product_props& props);

// The whole file as bytes. Throws E_unable_to_open_file carrying the path
// when it cannot be opened, sized or read (the text is then empty).
void read_file_to_string(const String& path, std::string& text);

// Strips leading and trailing blanks (space, \t, \n, \v, \f, \r) from every
// entry, logging each entry that changes.
void trim_whitespace(String_list& list);

}  // namespace navcore
