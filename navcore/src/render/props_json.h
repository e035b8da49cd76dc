#pragma once
// The conversions of "default.props" values into setting values, written out
// rule by rule (they do not depend on what a jsoncpp version accepts):
//
//   integer  number: truncated toward zero, low 32 bits kept (beyond the
//            64-bit range: failure); true/false: 1/0
//   number   number, rounded to single precision; true/false: 1/0
//   flag     boolean; a number is true when non-zero, a text or a container
//            when not empty
//   text     string; true/false: "true"/"false"; a number or container fails
//   list     array: one entry per element, each converted as a text; an
//            object: one empty entry per member; a number, text or boolean:
//            the empty list
//   pair     elements 0 and 1 as numbers
//   colour   elements 0 to 3 as unsigned 32-bit numbers, low byte kept
//   image    object {"width", "height", "data" (base64)}
//
// A missing element or member reads as null, which converts to 0, false or
// the empty text. An object where an array is expected has only null
// elements. A number, text or boolean where a container is expected, and a
// value that does not convert, throw E_fail naming the key.
#include <json/json.h>

#include <cstdint>

#include "navcore/render/prop_value.h"
#include "navcore/render/rgba_img.h"

namespace navcore::props_json {

// Element i of an array, or null (object, null, or past the end); a scalar
// fails. `what` names the value in the error.
const Json::Value& element(const Json::Value& v, unsigned i, const char* what);
// Elements of an array, members of an object, 0 for null; a scalar fails.
unsigned count(const Json::Value& v, const char* what);
// Member of an object, or null (null value, missing member); anything else
// fails.
const Json::Value& member(const Json::Value& v, const char* key, const char* what);

void convert(const Json::Value& v, int32_t& out, const char* key);
void convert(const Json::Value& v, float& out, const char* key);
void convert(const Json::Value& v, bool& out, const char* key);
void convert(const Json::Value& v, String& out, const char* key);
void convert(const Json::Value& v, String_list& out, const char* key);
void convert(const Json::Value& v, Number_pair& out, const char* key);
void convert(const Json::Value& v, Rgba_colour& out, const char* key);
void convert(const Json::Value& v, Rgba_img& out, const char* key);

}  // namespace navcore::props_json
