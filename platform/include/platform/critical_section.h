#pragma once
// Critical sections: re-entrant locks. The thread that holds one may enter it
// again and must leave it as often; only the holder may leave it.
namespace platform {

struct Critical_section;

Critical_section* critical_section_create();
// Null is allowed. The section must not be held.
void critical_section_destroy(Critical_section* cs);

void enter_critical_section(Critical_section* cs);
void leave_critical_section(Critical_section* cs);
// True when the section was entered without waiting (always for its holder).
bool try_enter_critical_section(Critical_section* cs);

}  // namespace platform
