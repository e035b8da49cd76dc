#pragma once
// class-census --globals FILE: the global objects a program linked like the
// real one makes before main, compared with the list FILE, and their
// teardown at exit (see global_objects.cpp).
#include <string>

int checkGlobalObjects(const std::string& path);
