#pragma once
// The engine's exceptions. Every engine failure is thrown as one of these;
// thread bodies, command handlers and the engine host catch std::exception,
// log what() and turn it into a result code.
//
// what() reads "<kind>: <message> (<code>[, <system text>])", where the kind
// tag is derived from the type name (see kind_tag).
//
// The system error code is non-zero only for failed system calls, which pass
// the errno of the failing call explicitly; every other exception carries 0,
// so a stale errno left by some earlier call never shows up in a message.
#include <exception>
#include <string_view>

#include "navcore/engine_string.h"

namespace navcore {

class E_base_mixin : public std::exception {
public:
    E_base_mixin(std::string_view type_name, std::string_view message, int code = 0);
    ~E_base_mixin() override;

    const char* what() const noexcept override { return text_.c_str(); }
    int code() const noexcept { return code_; }

    // Drops an "E_" prefix, turns underscores into hyphens and appends
    // "-error" unless the name already ends in it: "E_assertion_failed" ->
    // "assertion-failed-error", "E_store_db_error" -> "store-db-error",
    // "Failure" -> "Failure-error".
    static String kind_tag(std::string_view type_name);

private:
    int code_;
    String text_;
};

#define NAVCORE_DECLARE_ERROR(Name)                                              \
    class Name : public E_base_mixin {                                           \
    public:                                                                      \
        explicit Name(std::string_view message) : E_base_mixin(#Name, message) {} \
    }

NAVCORE_DECLARE_ERROR(E_assertion_failed);
NAVCORE_DECLARE_ERROR(E_txn_aborted);
NAVCORE_DECLARE_ERROR(E_fail);
NAVCORE_DECLARE_ERROR(E_bocu1_error);
NAVCORE_DECLARE_ERROR(E_unable_to_open_file);
NAVCORE_DECLARE_ERROR(E_libpng_error);
NAVCORE_DECLARE_ERROR(E_ecl_abort);
NAVCORE_DECLARE_ERROR(E_incompatible_store_db_version);

#undef NAVCORE_DECLARE_ERROR

// A failed system call: carries the call's errno (or the error number a
// pthread-style call returned) and its system text.
class E_failed_winapi_call : public E_base_mixin {
public:
    E_failed_winapi_call(std::string_view message, int code) : E_base_mixin("E_failed_winapi_call", message, code) {}
};

// A map database that cannot be read as it should: keeps the database path
// and the reason apart from the text, for the "map database is corrupt"
// report.
class E_store_db_error : public E_base_mixin {
public:
    E_store_db_error(std::string_view message, std::string_view db_path, std::string_view reason);
    ~E_store_db_error() override;

    const String& db_path() const noexcept { return db_path_; }
    const String& reason() const noexcept { return reason_; }

private:
    String db_path_;
    String reason_;
};

}  // namespace navcore
