#pragma once
// A member of a JSON object read without a check first: a null value when
// the value is no object or has no such member (jsoncpp's operator[] would
// assert on a non-object, or add the member to a non-const one).
#include <json/value.h>

#include <cstring>

namespace zozodi {

inline const Json::Value& jsonMember(const Json::Value& object, const char* key) {
    static const Json::Value null;
    if (!object.isObject()) return null;
    const Json::Value* found = object.find(key, key + std::strlen(key));
    return found ? *found : null;
}

}  // namespace zozodi
