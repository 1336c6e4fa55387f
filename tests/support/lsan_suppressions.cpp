// Linked into every test program of the sanitizer build: allocations that system libraries loaded
// by Qt keep for the process's life (font and display caches) are not our leaks. Programs the tests
// start get the same list through LSAN_OPTIONS (tests/third_party_leaks.supp).
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libdbus-1.so\n"
         "leak:__argz_add_sep\n";  // glibc 2.36's newlocale keeps the search path made of LOCPATH
}

// The suppressed leaks are known; listing them after every test only hides real output.
extern "C" const char* __lsan_default_options();
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}
