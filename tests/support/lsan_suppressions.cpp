// Linked into every test program of the sanitizer build: allocations that system libraries loaded
// by Qt keep for the process's life (font and display caches) are not our leaks. The one list of
// them is tests/third_party_leaks.supp; programs the tests start get it through LSAN_OPTIONS.
// The suppressed leaks are known; listing them after every test only hides real output.
extern "C" const char* __lsan_default_options();
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0:suppressions=" RAVELKO_SOURCE_DIR "/tests/third_party_leaks.supp";
}
